#include "main_icon.h"

#include "fingerprint.h"
#include "icon_directory.h"
#include "icon_image.h"
#include "pe_resources.h"

namespace vorn::icon {

namespace {

std::optional<uint64_t> FingerprintOf(const std::optional<ByteView>& imageBytes) {
    if (!imageBytes) {
        return std::nullopt;
    }
    const std::optional<Image> image = DecodeIconImage(*imageBytes);
    if (!image) {
        return std::nullopt;
    }
    return IconFingerprint(*image);
}

bool StartsWithMz(const ByteView& file) {
    return file.ReadU8(0) == 'M' && file.ReadU8(1) == 'Z';
}

}  // namespace

std::optional<ByteView> PeMainIconImage(const ByteView& file) {
    const std::optional<PeResources> resources = PeResources::Open(file);
    if (!resources) {
        return std::nullopt;
    }
    const std::optional<ByteView> group = resources->First(kRtGroupIcon);
    if (!group) {
        return std::nullopt;
    }
    const std::optional<std::vector<IconDirectoryEntry>> entries = ReadGroupIcon(*group);
    if (!entries) {
        return std::nullopt;
    }
    const IconDirectoryEntry& chosen = (*entries)[LargestImage(*entries)];
    return resources->ById(kRtIcon, chosen.resourceId);
}

std::optional<ByteView> IcoLargestImage(const ByteView& file) {
    const std::optional<std::vector<IconDirectoryEntry>> entries = ReadIcoDirectory(file);
    if (!entries) {
        return std::nullopt;
    }
    const IconDirectoryEntry& chosen = (*entries)[LargestImage(*entries)];
    return file.Sub(chosen.imageOffset, chosen.imageSize);
}

std::optional<uint64_t> PeIconFingerprint(const ByteView& file) {
    return FingerprintOf(PeMainIconImage(file));
}

std::optional<uint64_t> FileIconFingerprint(const ByteView& file) {
    if (StartsWithMz(file)) {
        return PeIconFingerprint(file);
    }
    return FingerprintOf(IcoLargestImage(file));
}

}  // namespace vorn::icon
