// The images an icon shows: those of an executable's main icon, in every
// language it carries, or those of an .ico file.
//
// The main icon is what Explorer shows for the file: the first
// RT_GROUP_ICON resource in the resource directory's order (named entries
// first, then by number). The shell takes the group's language entry, and
// each image's, by the user's interface language (the thread's, neutral,
// the default, the first), so which one a person sees depends on the machine
// it is opened on. For a detector every language entry counts: a decoy in
// any of them shows on some machine. Every image any of them lists is
// looked at, whatever its size or depth, since the shell shows a different
// one at each size and view.
//
// Hostile files can list images without end, so what is looked at is
// bounded: at most kMaxLanguages entries of a resource (pe_resources.h), at
// most kMaxImages distinct images (the same bytes listed twice count once),
// and, smallest first, no more than kMaxPixels pixels in all. An image whose
// header cannot be read is left out (it would not decode).
#pragma once

#include <cstdint>
#include <vector>

#include "checks/byte_view.h"
#include "icon_image.h"

namespace vorn::icon {

using ByteView = vorn::checks::ByteView;

constexpr size_t kMaxImages = 256;
constexpr uint64_t kMaxPixels = uint64_t{4} << 20;

// The bytes of the images of a PE image's main icon, smallest first (by the
// size its header states; the first found of equals first). None for a file
// that is no PE image or has no icon.
std::vector<ByteView> MainIconImages(const ByteView& file);
// The same with the size each one's header states (PeekIconImage), read once.
struct StatedImage {
    ByteView bytes;
    ImageSize size;
};
std::vector<StatedImage> MainIconStatedImages(const ByteView& file);
// The bytes of the images of an .ico file, in the same order.
std::vector<ByteView> IcoImages(const ByteView& file);
// A PE image's main icon or an .ico file's images ("MZ" at the start
// decides which the file is taken for), or a PNG file (a theme's icon at
// one size) as its one image.
std::vector<ByteView> FileIconImages(const ByteView& file);

}  // namespace vorn::icon
