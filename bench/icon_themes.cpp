// vorn-icon-themes [--list ico|largest|all] [--held-out NAME,...] [--misses] [--alarms]
//                  [--figures] [--keep-all-sizes] [--same-figure SHAPE COLOUR] THEME...:
// how the icon module does on real icon themes (folders of PNG icons, as
// /usr/share/icons/<theme> holds them), the figures tools/vorn-icon/README.md
// records.
//
// Each THEME's document and folder icons are its list (at the sizes --list
// names: an .ico's 16, 32, 48 and the largest up to 256, the largest alone,
// or every size), but for a size the theme draws as another figure than the
// icon's own (SizeFigures over every size it draws of the name, within the
// shape and colour of --same-figure; --keep-all-sizes keeps it), which is
// neither listed nor rendered. Each listed icon is rendered again as a theme
// or a disguised program would ("easy": resized, through 24-, 8- and 4-bit
// bitmaps, hue turned a little, lighter or darker, the theme's own colour
// variants of a folder, the whole icon turned to another hue or to grey, on
// an opaque white, black or coloured square; "hard": shifted by up to 2
// pixels on a canvas with room for it and on its own canvas (its edge cut
// off), padded by up to 4, zoomed by up to 10 %, the theme's own drawings at
// the sizes the list does not hold), built into an executable and given to
// the module's own search. The application icons (apps/) of every THEME, each
// built into an executable of the classic nine images (16, 32 and 48 pixels
// at 4, 8 and 32 bits) and its largest image, are the false alarms: one is an
// application icon that any list flags.
//
// Printed per list theme and for the themes tuned on and held out
// (--held-out): the renderings the module matches; per kind the shape
// distance to the icon's own nearest listed image (whose colour the module
// accepts) at several thresholds; the nearest application icons; the module's
// cost per application file. --misses names each rendering not matched,
// --alarms every size of each false alarm and the listed images it matches,
// --figures the distances between the sizes of every listed name.
// --old-icons builds the application icons as old programs ship theirs:
// 16, 32 and 48 pixels at 4 bits alone, so that each of their images is
// fingerprinted (not passed over as a true-colour image's quantized copy).
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "checks/byte_view.h"
#include "fingerprint.h"
#include "icon_check.h"
#include "icon_encoding.h"
#include "icon_list.h"
#include "icon_prints.h"
#include "icon_transforms.h"
#include "plate.h"
#include "resource_section.h"
#include "size_figures.h"

namespace {

using namespace vorn::icon;
namespace fs = std::filesystem;

// The icons a decoy puts on: folders and the pages of documents.
const char* const kListedNames[] = {
    "folder",          "folder-documents",  "folder-download",      "folder-music",
    "folder-pictures", "folder-videos",     "folder-templates",     "folder-remote",
    "text-x-generic",  "x-office-document", "x-office-spreadsheet", "x-office-presentation",
    "application-pdf", "image-x-generic",   "audio-x-generic",      "video-x-generic",
    "text-html",       "package-x-generic",
};
const char* const kFolderColours[] = {"red",    "green", "grey",  "blue", "orange",  "yellow",
                                      "violet", "brown", "black", "cyan", "magenta", "pink"};

struct ThemeIcon {
    std::string name;
    bool application = false;
    std::map<uint32_t, Image> sizes;  // square images by side, up to 256
};

struct Theme {
    std::string name;
    std::map<std::string, ThemeIcon> icons;  // by name, places and mimetypes
    std::vector<ThemeIcon> applications;
};

std::optional<Image> ReadPng(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return DecodeIconImage(
        vorn::checks::ByteView(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// The size a folder of the theme names ("48x48" or "48"); 0 for another.
uint32_t SizeOf(const std::string& part) {
    const size_t x = part.find('x');
    const std::string digits = part.substr(0, x);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
        return 0;
    }
    if (x != std::string::npos && part.substr(x + 1) != digits) {
        return 0;
    }
    return static_cast<uint32_t>(std::stoul(digits));
}

Theme LoadTheme(const fs::path& root) {
    Theme theme;
    theme.name = root.filename().string();
    std::map<std::string, ThemeIcon> applications;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const fs::path& path = entry.path();
        if (!entry.is_regular_file() || path.extension() != ".png") {
            continue;
        }
        const std::string name = path.stem().string();
        if (name.find("symbolic") != std::string::npos) {
            continue;
        }
        uint32_t size = 0;
        std::string context;
        for (const fs::path& part : fs::relative(path, root).parent_path()) {
            const std::string text = part.string();
            if (text.find('@') != std::string::npos) {
                size = 0;
                break;
            }
            if (SizeOf(text) != 0) {
                size = SizeOf(text);
            } else {
                context = text;
            }
        }
        const bool application = context == "apps";
        if (size == 0 || size > 256 ||
            (!application && context != "places" && context != "mimetypes" && context != "mimes")) {
            continue;
        }
        std::optional<Image> image = ReadPng(path);
        if (!image || image->width != size || image->height != size) {
            continue;
        }
        ThemeIcon& icon = application ? applications[name] : theme.icons[name];
        icon.name = name;
        icon.application = application;
        icon.sizes[size] = std::move(*image);
    }
    for (auto& [name, icon] : applications) {
        theme.applications.push_back(std::move(icon));
    }
    return theme;
}

// Premultiplied area reduction or enlargement to a square of `size`, in
// integers: each source pixel weighted by its overlap with the target pixel.
Image Resized(const Image& image, uint32_t size) {
    Image out;
    out.width = out.height = size;
    out.rgba.assign(size_t{size} * size * 4, 0);
    const uint64_t w = image.width;
    for (uint32_t ty = 0; ty < size; ++ty) {
        for (uint32_t tx = 0; tx < size; ++tx) {
            // The target pixel spans [tx * w, (tx + 1) * w) in units of 1/size.
            uint64_t sum[4] = {0, 0, 0, 0};
            uint64_t area = 0;
            const uint64_t x0 = tx * w, x1 = (tx + 1) * w, y0 = ty * w, y1 = (ty + 1) * w;
            for (uint64_t sy = y0 / size; sy * size < y1 && sy < w; ++sy) {
                const uint64_t oy = std::min(y1, (sy + 1) * size) - std::max(y0, sy * size);
                for (uint64_t sx = x0 / size; sx * size < x1 && sx < w; ++sx) {
                    const uint64_t ox = std::min(x1, (sx + 1) * size) - std::max(x0, sx * size);
                    const uint8_t* p = &image.rgba[(sy * w + sx) * 4];
                    const uint64_t weight = ox * oy;
                    for (int c = 0; c < 3; ++c) {
                        sum[c] += weight * p[c] * p[3];
                    }
                    sum[3] += weight * p[3];
                    area += weight;
                }
            }
            uint8_t* q = &out.rgba[(size_t{ty} * size + tx) * 4];
            q[3] = static_cast<uint8_t>((sum[3] + area / 2) / area);
            for (int c = 0; c < 3; ++c) {
                q[c] = static_cast<uint8_t>(sum[3] == 0 ? 0 : (sum[c] + sum[3] / 2) / sum[3]);
            }
        }
    }
    return out;
}

// The image centred on a transparent canvas of `size` (cut off where larger).
Image Centred(const Image& image, uint32_t size) {
    Image out;
    out.width = out.height = size;
    out.rgba.assign(size_t{size} * size * 4, 0);
    const int64_t offset = (int64_t{size} - image.width) / 2;
    for (int64_t y = 0; y < size; ++y) {
        for (int64_t x = 0; x < size; ++x) {
            const int64_t sx = x - offset, sy = y - offset;
            if (sx >= 0 && sy >= 0 && sx < image.width && sy < image.height) {
                std::copy_n(&image.rgba[static_cast<size_t>(sy * image.width + sx) * 4], 4,
                            &out.rgba[static_cast<size_t>(y * size + x) * 4]);
            }
        }
    }
    return out;
}

Image ThroughBitmap(const Image& image, uint16_t bits) {
    const std::optional<IconImageBytes> bytes = EncodeBitmapIconImage(image, bits);
    if (!bytes) {
        return image;
    }
    return *DecodeIconImage(vorn::checks::ByteView(
        reinterpret_cast<const uint8_t*>(bytes->bytes.data()), bytes->bytes.size()));
}

IconImageBytes Stored(const Image& image) {
    return image.width > 64 ? EncodePngIconImage(image) : *EncodeBitmapIconImage(image, 32);
}

std::string Executable(const std::vector<IconImageBytes>& images) {
    return ImageWithResources(IconResources(images)).Build();
}

vorn::checks::ByteView View(const std::string& bytes) {
    return vorn::checks::ByteView(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

const Image& Largest(const ThemeIcon& icon) {
    return icon.sizes.rbegin()->second;
}

// The theme's own drawing at `size`, or the largest resized to it.
Image At(const ThemeIcon& icon, uint32_t size) {
    const auto found = icon.sizes.find(size);
    return found != icon.sizes.end() ? found->second : Resized(Largest(icon), size);
}

Image AsItIs(const Image& image) {
    return image;
}

// An icon as a program's classic icon stores it: 16, 32 and 48 pixels at 4,
// 8 and 32 bits and its largest image, each size in `form` (the theme's own
// drawing at that size, or its largest resized); with `oldIcons`, 16, 32
// and 48 pixels at 4 bits alone, as old programs ship theirs.
std::vector<IconImageBytes> ClassicImages(const ThemeIcon& icon,
                                          const std::function<Image(const Image&)>& form,
                                          bool oldIcons = false) {
    std::vector<IconImageBytes> stored;
    for (uint32_t size : {16u, 32u, 48u}) {
        const Image image = form(At(icon, size));
        stored.push_back(*EncodeBitmapIconImage(InSixteenColours(image), 4));
        if (!oldIcons) {
            stored.push_back(*EncodeBitmapIconImage(Posterized(image, 6), 8));
            stored.push_back(*EncodeBitmapIconImage(image, 32));
        }
    }
    if (Largest(icon).width > 48 && !oldIcons) {
        stored.push_back(Stored(form(Largest(icon))));
    }
    return stored;
}

enum class ListSizes { kIco, kLargest, kAll };

struct Listed {
    Fingerprint print;
    std::string icon;
    uint32_t size;
};

std::vector<uint32_t> ListedSizes(const ThemeIcon& icon, ListSizes which) {
    std::vector<uint32_t> sizes;
    for (const auto& [size, image] : icon.sizes) {
        if (which == ListSizes::kAll ||
            (which == ListSizes::kIco && (size == 16 || size == 32 || size == 48))) {
            sizes.push_back(size);
        }
    }
    if (which != ListSizes::kAll && (sizes.empty() || sizes.back() != icon.sizes.rbegin()->first)) {
        sizes.push_back(icon.sizes.rbegin()->first);
    }
    return sizes;
}

// The sizes of a theme's icon that show its own figure: SizeFigures over
// every size the theme draws of it (as vorn-iconprint --theme sees them),
// the others left out of its list and of its renderings.
struct KeptSizes {
    ThemeIcon icon;  // the sizes kept
    std::set<uint32_t> leftOut;
    std::vector<std::pair<uint32_t, SizeFigure>> figures;  // of every size, smallest first
    std::vector<Fingerprint> prints;                       // of every size, smallest first
};

KeptSizes KeepOwnFigure(const ThemeIcon& icon, bool keepAll, int sameShape, int sameColour) {
    KeptSizes kept{icon, {}, {}, {}};
    for (const auto& [size, image] : icon.sizes) {
        kept.prints.push_back(FingerprintOf(image));
    }
    const std::vector<SizeFigure> figures = SizeFigures(kept.prints, sameShape, sameColour);
    size_t i = 0;
    for (const auto& [size, image] : icon.sizes) {
        kept.figures.emplace_back(size, figures[i]);
        if (figures[i++].otherFigure && !keepAll) {
            kept.leftOut.insert(size);
            kept.icon.sizes.erase(size);
        }
    }
    return kept;
}

// The shape and colour distances between every two sizes of the icon, and
// the sizes SizeFigures takes for another figure (marked "*").
void PrintFigures(const std::string& theme, const ThemeIcon& icon, const KeptSizes& kept) {
    const std::vector<Fingerprint>& prints = kept.prints;
    std::printf("  sizes: %s's %s (shape/colour):", theme.c_str(), icon.name.c_str());
    for (size_t i = 0; i < prints.size(); ++i) {
        std::printf(" %u%s (", kept.figures[i].first,
                    kept.figures[i].second.otherFigure ? "*" : "");
        const char* separator = "";
        for (size_t j = 0; j < prints.size(); ++j) {
            if (j != i) {
                std::printf("%s%u: %d/%d", separator, kept.figures[j].first,
                            ShapeDistance(prints[i], prints[j]),
                            ColourDistance(prints[i], prints[j]));
                separator = ", ";
            }
        }
        std::printf(")");
    }
    std::printf("\n");
}

struct Rendering {
    std::string kind;
    bool hard;
    std::string icon;
    Image image;
    // The bitmap depth it is stored at, as a disguised program would; 0 for
    // Stored's (a 32-bit bitmap, a PNG above 64 pixels).
    uint16_t bits = 0;
};

// `icon` holds the sizes kept (SizeFigures); a size whose drawing was left
// out as another figure (`leftOut`) is rendered neither as it is nor from
// the largest resized: nothing of it is counted.
void AddRenderings(const Theme& theme, const ThemeIcon& icon, const std::vector<uint32_t>& listed,
                   const std::set<uint32_t>& leftOut, std::vector<Rendering>& out) {
    auto add = [&](const std::string& kind, bool hard, Image image, uint16_t bits = 0) {
        out.push_back({kind, hard, icon.name, std::move(image), bits});
    };
    for (uint32_t size : {20u, 40u, 64u, 96u}) {
        if (size < Largest(icon).width) {
            add("other size (the largest resized)", false, Resized(Largest(icon), size));
        }
    }
    for (uint32_t size : {16u, 32u, 48u}) {
        if (leftOut.count(size) != 0) {
            continue;
        }
        const Image image = At(icon, size);
        add("24 bits and mask", false, ThroughBitmap(image, 24), 24);
        add("8-bit palette", false, ThroughBitmap(Posterized(image, 6), 8), 8);
        add("4-bit palette", false, ThroughBitmap(InSixteenColours(image), 4), 4);
    }
    for (uint32_t size : {32u, 48u}) {
        if (leftOut.count(size) != 0) {
            continue;
        }
        const Image image = At(icon, size);
        for (int32_t degrees : {-20, -10, 10, 20}) {
            add("hue turned by 10 or 20 degrees", false, Recoloured(image, degrees, 0));
        }
        for (int32_t lightness : {-16, 16}) {
            add("lighter or darker", false, Recoloured(image, 0, lightness));
        }
        for (int32_t degrees : {60, 120, 180, 240, 300}) {
            add("whole icon in another hue (60 to 300 degrees) or grey", false,
                Recoloured(image, degrees, 0));
        }
        add("whole icon in another hue (60 to 300 degrees) or grey", false, Greyed(image));
    }
    for (uint32_t size : {32u, 48u, 256u}) {
        if (size > Largest(icon).width || leftOut.count(size) != 0) {
            continue;
        }
        const Image image = At(icon, size);
        add("on an opaque white square", false, OnSquare(image, 255, 255, 255));
        add("on an opaque black or coloured square", false, OnSquare(image, 0, 0, 0));
        add("on an opaque black or coloured square", false, OnSquare(image, 40, 110, 190));
    }
    if (icon.name == "folder") {
        for (const char* colour : kFolderColours) {
            const auto variant = theme.icons.find(std::string("folder-") + colour);
            if (variant == theme.icons.end()) {
                continue;
            }
            for (uint32_t size : listed) {
                const auto image = variant->second.sizes.find(size);
                if (image != variant->second.sizes.end()) {
                    add("the theme's own colour variants of the folder", false, image->second);
                }
            }
        }
    }
    const int32_t shifts[][2] = {{1, 0}, {0, 1},   {2, 0},  {0, 2},
                                 {2, 2}, {-2, -1}, {-1, 2}, {-2, 2}};
    for (uint32_t size : {16u, 32u, 48u}) {
        if (leftOut.count(size) != 0) {
            continue;
        }
        const Image image = At(icon, size);
        for (const auto& shift : shifts) {
            // On a canvas 2 pixels wider on each side, so that nothing of
            // the drawing leaves it; and on its own canvas, its edge cut off.
            add("shift <= 2 px", true, Shifted(Padded(image, 2), shift[0], shift[1]));
            add("shift <= 2 px, the edge cut off", true, Shifted(image, shift[0], shift[1]));
        }
    }
    for (uint32_t size : {24u, 32u, 48u}) {
        for (uint32_t pad = 1; pad <= 4; ++pad) {
            add("padding <= 4 px", true, Padded(Resized(Largest(icon), size - 2 * pad), pad));
        }
    }
    for (uint32_t size : {32u, 48u}) {
        for (uint32_t percent : {90u, 95u, 105u, 110u}) {
            add("zoom <= 10 %", true,
                Centred(Resized(Largest(icon), (size * percent + 50) / 100), size));
        }
    }
    for (const auto& [size, image] : icon.sizes) {
        if (std::find(listed.begin(), listed.end(), size) == listed.end() && size <= 128) {
            add("the theme's own drawing at " + std::string(size < 10 ? "0" : "") +
                    std::to_string(size) + " px",
                true, image);
        }
    }
}

// The shape distance to the nearest listed image of `icon` whose colour the
// module accepts, over the image and its drawing without a plate; kFarShape
// when none has near colours.
int Nearest(const std::vector<Listed>& list, const Image& image, const std::string* icon) {
    std::vector<Fingerprint> prints;
    for (const Listed& entry : list) {
        if (!icon || entry.icon == *icon) {
            prints.push_back(entry.print);
        }
    }
    return NearestMatchingShape(prints, ProbesOf(image));
}

// The colour distance after a recolouring (RecolourDistance) to the nearest
// listed image by shape alone.
int ColourOfNearestShape(const std::vector<Listed>& list, const Image& image,
                         const std::string* icon, int* shape) {
    int bestShape = 127, colour = 510;
    for (const Probe& probe : ProbesOf(image)) {
        for (const Listed& entry : list) {
            if (icon && entry.icon != *icon) {
                continue;
            }
            const int s = ShapeDistance(entry.print, probe);
            const int c = RecolourDistance(entry.print, probe.print);
            if (s < bestShape || (s == bestShape && c < colour)) {
                bestShape = s;
                colour = c;
            }
        }
    }
    *shape = bestShape;
    return colour;
}

const int kThresholds[] = {12, 16, 20, 24, 28};

struct Tally {
    std::map<std::string, std::pair<size_t, size_t>> matched;  // kind: of, matched
    std::map<std::string, std::map<int, size_t>> curves;       // kind: threshold: count
    size_t easy = 0, easyMatched = 0, hard = 0, hardMatched = 0;
    // Of the hard renderings, those whose drawing is cut off at the edge.
    size_t cut = 0, cutMatched = 0;
    // Of the renderings within the shape threshold of their own icon, by the
    // colour distance to the nearest of its images in shape.
    std::map<int, size_t> colours;
};

void Count(Tally& tally, const Rendering& rendering, bool matched, int distance, int colour) {
    if (colour >= 0) {
        ++tally.colours[std::min(colour, 100) / 10 * 10];
    }
    const std::string kind = (rendering.hard ? "hard: " : "easy: ") + rendering.kind;
    tally.matched[kind].first += 1;
    tally.matched[kind].second += matched ? 1 : 0;
    for (int t : kThresholds) {
        tally.curves[kind][t] += distance <= t ? 1 : 0;
    }
    if (rendering.kind.find("cut off") != std::string::npos) {
        ++tally.cut;
        tally.cutMatched += matched ? 1 : 0;
    }
    (rendering.hard ? tally.hard : tally.easy) += 1;
    (rendering.hard ? tally.hardMatched : tally.easyMatched) += matched ? 1 : 0;
}

double Percent(size_t part, size_t whole) {
    return 100.0 * static_cast<double>(part) / static_cast<double>(std::max<size_t>(whole, 1));
}

void Print(const char* title, const Tally& tally) {
    std::printf("\n%s: easy %zu of %zu (%.1f %%), hard %zu of %zu (%.1f %%)\n\n", title,
                tally.easyMatched, tally.easy, Percent(tally.easyMatched, tally.easy),
                tally.hardMatched, tally.hard, Percent(tally.hardMatched, tally.hard));
    const size_t whole = tally.hard - tally.cut;
    const size_t wholeMatched = tally.hardMatched - tally.cutMatched;
    std::printf("hard without the drawings cut off at the edge: %zu of %zu (%.1f %%)\n\n",
                wholeMatched, whole, Percent(wholeMatched, whole));
    std::printf("| rendering | n | matched |");
    for (int t : kThresholds) {
        std::printf(" own <= %d |", t);
    }
    std::printf("\n|---|---|---|---|---|---|---|---|\n");
    std::printf("renderings within the shape threshold, by colour distance:");
    for (const auto& [bin, count] : tally.colours) {
        std::printf(" %d-%d: %zu;", bin, bin + 9, count);
    }
    std::printf("\n\n");
    for (const auto& [kind, counts] : tally.matched) {
        std::printf("| %s | %zu | %zu |", kind.c_str(), counts.first, counts.second);
        for (int t : kThresholds) {
            std::printf(" %zu |", tally.curves.at(kind).at(t));
        }
        std::printf("\n");
    }
}

std::string ListText(const std::vector<Listed>& list) {
    std::string text = FormatIconListHeader();
    for (const Listed& entry : list) {
        text += FormatIconListLine(entry.print, entry.icon + " " + std::to_string(entry.size));
    }
    return text;
}

// An application icon built as an executable of nine images and its largest.
struct Application {
    std::string label;
    std::string file;
    std::vector<Image> images;
    std::vector<IconImageBytes> stored;  // the file's images, smallest first
};

// For a false alarm: every size of the application icon, whether that size
// alone is flagged by the list (the module's own search on an executable of
// that size's images, and the first listed image it matched), and every
// listed image one of its images (4, 8 or 32 bits, or the largest's PNG)
// matches: the shape distance, the colour distance and the colour distance
// after the recolouring of the probe (as it is, a cut-off square, without
// its plate) nearest in shape that matches. A palette image's match counts
// in the module only where the true-colour image of its size matches too
// (or it shows another picture, same_picture.h).
void PrintAlarm(const Application& app, const IconList& parsed, const std::vector<Listed>& list) {
    std::map<uint32_t, std::vector<const IconImageBytes*>> bySize;
    for (const IconImageBytes& image : app.stored) {
        bySize[image.width].push_back(&image);
    }
    for (const auto& [size, images] : bySize) {
        std::vector<IconImageBytes> own;
        std::vector<std::vector<Probe>> probes;
        std::vector<RelitProbes> relit;
        for (const IconImageBytes* image : images) {
            own.push_back(*image);
            const Image decoded = *DecodeIconImage(View(image->bytes));
            probes.push_back(ProbesOf(decoded));
            relit.push_back(RelitProbesOf(CellsOf(decoded)));
        }
        const std::optional<IconMatch> first = FindListedIcon(parsed, View(Executable(own)));
        std::printf("    %u px: %s", size,
                    first ? ("flagged, first " + parsed.Entries()[first->entry].label).c_str()
                          : "not flagged");
        size_t matched = 0;
        for (const Listed& entry : list) {
            std::string depths;
            for (size_t i = 0; i < images.size(); ++i) {
                const uint16_t bits = images[i]->bitCount;
                const int bound = bits != 0 && bits <= kCoarseColourBits
                                      ? kCoarseColourMatchDistance
                                      : kColourMatchDistance;
                int shape = kFarShape;
                const Probe* best = nullptr;
                for (const Probe& probe : probes[i]) {
                    const int s = ShapeDistance(entry.print, probe);
                    if (s < shape && MatchesInShape(entry.print, probe, s, bound)) {
                        shape = s;
                        best = &probe;
                    }
                }
                if (best) {
                    depths += std::string(depths.empty() ? "" : "; ") + std::to_string(bits) +
                              " bits: shape " + std::to_string(shape) + ", colour " +
                              std::to_string(ColourDistance(entry.print, best->print)) +
                              ", recoloured " +
                              std::to_string(RecolourDistance(entry.print, best->print));
                    continue;
                }
                // Matched relit only (never an image of a few colours).
                int relitShape = kFarShape;
                for (size_t p = 0; p < relit[i].count && bound == kColourMatchDistance; ++p) {
                    const int s = ShapeDistance(entry.print, relit[i].probes[p]);
                    if (s < relitShape && MatchesRelit(entry.print, relit[i].probes[p], s)) {
                        relitShape = s;
                    }
                }
                if (relitShape != kFarShape) {
                    depths += std::string(depths.empty() ? "" : "; ") + std::to_string(bits) +
                              " bits: relit, shape " + std::to_string(relitShape);
                }
            }
            if (!depths.empty()) {
                std::printf("%s %s %u (%s)", matched++ == 0 ? "; matches" : ",", entry.icon.c_str(),
                            entry.size, depths.c_str());
            }
        }
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    ListSizes which = ListSizes::kIco;
    bool misses = false;
    bool alarmDetails = false;
    bool figures = false;
    bool keepAll = false;
    bool oldIcons = false;
    int sameShape = kSameFigureShape;
    int sameColour = kSameFigureColour;
    std::set<std::string> heldOut;
    std::vector<fs::path> roots;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--list" && i + 1 < argc) {
            const std::string value = argv[++i];
            which = value == "all"       ? ListSizes::kAll
                    : value == "largest" ? ListSizes::kLargest
                                         : ListSizes::kIco;
        } else if (arg == "--misses") {
            misses = true;
        } else if (arg == "--alarms") {
            alarmDetails = true;
        } else if (arg == "--figures") {
            figures = true;
        } else if (arg == "--keep-all-sizes") {
            keepAll = true;
        } else if (arg == "--old-icons") {
            oldIcons = true;
        } else if (arg == "--same-figure" && i + 2 < argc) {
            sameShape = std::atoi(argv[++i]);
            sameColour = std::atoi(argv[++i]);
        } else if (arg == "--held-out" && i + 1 < argc) {
            std::string names = argv[++i];
            for (size_t start = 0; start <= names.size();) {
                const size_t comma = std::min(names.find(',', start), names.size());
                heldOut.insert(names.substr(start, comma - start));
                start = comma + 1;
            }
        } else {
            roots.emplace_back(arg);
        }
    }
    std::vector<Theme> themes;
    for (const fs::path& root : roots) {
        themes.push_back(LoadTheme(root));
        std::fprintf(stderr, "%s: %zu icons, %zu application icons\n", themes.back().name.c_str(),
                     themes.back().icons.size(), themes.back().applications.size());
    }
    std::printf("Fingerprint scheme %u, match: shape <= %d and colour <= %d; list: %s\n",
                kFingerprintScheme, kShapeMatchDistance, kColourMatchDistance,
                which == ListSizes::kAll       ? "every size"
                : which == ListSizes::kLargest ? "the largest image"
                                               : "16, 32, 48, largest");
    if (keepAll) {
        std::printf("every size of an icon listed, also one drawn as another figure\n");
    } else {
        std::printf(
            "a size drawn as another figure (neither within shape %d nor within colour "
            "%d of a size of its icon's figure, SizeFigures) left out\n",
            sameShape, sameColour);
    }

    // The application icons of every theme, as executables of nine images
    // and the largest.
    std::vector<Application> applications;
    // Names that link to one drawing, and themes that share drawings, count
    // it once.
    std::set<std::vector<uint8_t>> seen;
    for (const Theme& theme : themes) {
        for (const ThemeIcon& icon : theme.applications) {
            std::vector<uint8_t> key = At(icon, 32).rgba;
            key.insert(key.end(), Largest(icon).rgba.begin(), Largest(icon).rgba.end());
            if (!seen.insert(std::move(key)).second) {
                continue;
            }
            Application app{theme.name + "/" + icon.name, {}, {}, {}};
            for (uint32_t size : {16u, 32u, 48u}) {
                app.images.push_back(oldIcons ? InSixteenColours(At(icon, size)) : At(icon, size));
            }
            if (Largest(icon).width > 48 && !oldIcons) {
                app.images.push_back(Largest(icon));
            }
            app.stored = ClassicImages(icon, AsItIs, oldIcons);
            app.file = Executable(app.stored);
            applications.push_back(std::move(app));
        }
    }

    Tally tuned, held, all;
    // Per form of a decoy of several sizes, tuned on [0] and held out [1]:
    // how many, how many flagged.
    std::map<std::string, std::array<std::pair<size_t, size_t>, 2>> decoyTally;
    size_t leftOutCount = 0, leftOutListed = 0;
    std::vector<Listed> everyList;
    std::vector<int> alarmsOfList;
    std::vector<bool> alarmed(applications.size(), false);
    std::vector<bool> alarmedByTuned(applications.size(), false);
    std::vector<bool> alarmedByHeld(applications.size(), false);
    for (const Theme& theme : themes) {
        std::vector<Listed> list;
        std::vector<Rendering> renderings;
        std::vector<ThemeIcon> listedIcons;
        for (const char* name : kListedNames) {
            const auto found = theme.icons.find(name);
            if (found == theme.icons.end() || Largest(found->second).width < 32) {
                continue;
            }
            const KeptSizes kept = KeepOwnFigure(found->second, keepAll, sameShape, sameColour);
            if (figures) {
                PrintFigures(theme.name, found->second, kept);
            }
            const std::vector<uint32_t> sizes = ListedSizes(kept.icon, which);
            const std::vector<uint32_t> before = ListedSizes(found->second, which);
            for (uint32_t size : sizes) {
                list.push_back({FingerprintOf(kept.icon.sizes.at(size)), name, size});
            }
            for (uint32_t size : kept.leftOut) {
                const auto figure = std::find_if(
                    kept.figures.begin(), kept.figures.end(),
                    [size](const std::pair<uint32_t, SizeFigure>& f) { return f.first == size; });
                const bool listed = std::count(before.begin(), before.end(), size) != 0;
                std::printf(
                    "  left out: %s's %s %u%s, another figure (shape %d and colour %d from "
                    "the sizes of its icon's figure)\n",
                    theme.name.c_str(), name, size, listed ? " (a listed size)" : "",
                    figure->second.shape, figure->second.colour);
                ++leftOutCount;
                leftOutListed += listed ? 1 : 0;
            }
            AddRenderings(theme, kept.icon, sizes, kept.leftOut, renderings);
            listedIcons.push_back(found->second);
        }
        if (list.empty()) {
            continue;
        }
        everyList.insert(everyList.end(), list.begin(), list.end());
        const IconList parsed = IconList::Parse(ListText(list));
        Tally mine;
        for (const Rendering& rendering : renderings) {
            const IconImageBytes stored =
                rendering.bits != 0 ? *EncodeBitmapIconImage(rendering.image, rendering.bits)
                                    : Stored(rendering.image);
            const bool matched = ShowsListedIcon(parsed, View(Executable({stored})));
            const int distance = Nearest(list, rendering.image, &rendering.icon);
            int shape = 0;
            int colour = ColourOfNearestShape(list, rendering.image, &rendering.icon, &shape);
            colour = shape <= kShapeMatchDistance ? colour : -1;
            if (misses && !matched) {
                std::printf("  missed: %s's %s at %u px, %s (nearest in shape %d, its colour %d)\n",
                            theme.name.c_str(), rendering.icon.c_str(), rendering.image.width,
                            rendering.kind.c_str(), shape, colour);
            }
            Count(mine, rendering, matched, distance, colour);
            Count(heldOut.count(theme.name) ? held : tuned, rendering, matched, distance, colour);
            Count(all, rendering, matched, distance, colour);
        }
        for (const ThemeIcon& icon : listedIcons) {
            std::vector<std::pair<std::string, std::string>> decoys = {
                {"as it is", Executable(ClassicImages(icon, AsItIs))},
                {"in another hue (120 degrees)",
                 Executable(ClassicImages(
                     icon, [](const Image& image) { return Recoloured(image, 120, 0); }))},
                {"on an opaque white square",
                 Executable(ClassicImages(
                     icon, [](const Image& image) { return OnSquare(image, 255, 255, 255); }))}};
            if (icon.name == "folder") {
                for (const char* colour : kFolderColours) {
                    const auto variant = theme.icons.find(std::string("folder-") + colour);
                    if (variant != theme.icons.end() && Largest(variant->second).width >= 32) {
                        decoys.push_back({"the theme's own colour variants of the folder",
                                          Executable(ClassicImages(variant->second, AsItIs))});
                    }
                }
            }
            for (const auto& [form, file] : decoys) {
                const bool flagged = ShowsListedIcon(parsed, View(file));
                if (misses && !flagged) {
                    std::printf("  missed: %s's %s as a classic icon of its sizes, %s\n",
                                theme.name.c_str(), icon.name.c_str(), form.c_str());
                }
                std::pair<size_t, size_t>& tally =
                    decoyTally[form][heldOut.count(theme.name) ? 1 : 0];
                ++tally.first;
                tally.second += flagged ? 1 : 0;
            }
        }
        size_t alarms = 0;
        for (size_t a = 0; a < applications.size(); ++a) {
            if (const std::optional<IconMatch> match =
                    FindListedIcon(parsed, View(applications[a].file))) {
                ++alarms;
                alarmed[a] = true;
                (heldOut.count(theme.name) ? alarmedByHeld : alarmedByTuned)[a] = true;
                std::printf("  false alarm: %s against %s's %s (distance %d)\n",
                            applications[a].label.c_str(), theme.name.c_str(),
                            parsed.Entries()[match->entry].label.c_str(), match->distance);
                if (alarmDetails) {
                    PrintAlarm(applications[a], parsed, list);
                }
            }
        }
        std::printf("\n### %s%s: %zu listed images, %zu renderings; false alarms %zu of %zu\n",
                    theme.name.c_str(), heldOut.count(theme.name) ? " (held out)" : "", list.size(),
                    renderings.size(), alarms, applications.size());
        Print(theme.name.c_str(), mine);
    }
    Print("tuned on", tuned);
    Print("held out", held);
    Print("all", all);
    std::printf(
        "\ndecoys of several sizes (each listed icon's own drawings at 16, 32 and 48 px at 4, 8 "
        "and 32 bits and its largest), flagged by its theme's list:\n");
    for (const auto& [form, tally] : decoyTally) {
        std::printf("  %s: tuned on %zu of %zu, held out %zu of %zu\n", form.c_str(),
                    tally[0].second, tally[0].first, tally[1].second, tally[1].first);
    }
    const size_t alarmCount = static_cast<size_t>(std::count(alarmed.begin(), alarmed.end(), true));
    std::printf("\nsizes left out as another figure: %zu, of them of the sizes listed: %zu\n",
                leftOutCount, leftOutListed);
    std::printf("\nfalse alarms over every list: %zu of %zu application icons\n", alarmCount,
                applications.size());
    std::printf("false alarms over the lists tuned on: %zu, over the lists held out: %zu\n",
                static_cast<size_t>(std::count(alarmedByTuned.begin(), alarmedByTuned.end(), true)),
                static_cast<size_t>(std::count(alarmedByHeld.begin(), alarmedByHeld.end(), true)));

    // The nearest application icons to any list, by shape (colour accepted),
    // and the colour of the near-shape ones.
    std::map<int, size_t> nearest;
    std::map<int, size_t> colourOfNear;
    for (const Application& app : applications) {
        int best = 127;
        int bestColour = 510;
        for (const Image& image : app.images) {
            best = std::min(best, Nearest(everyList, image, nullptr));
            int shape = 0;
            const int colour = ColourOfNearestShape(everyList, image, nullptr, &shape);
            if (shape <= 24) {
                bestColour = std::min(bestColour, colour);
            }
        }
        ++nearest[std::min(best, 40) / 4 * 4];
        if (bestColour < 510) {
            ++colourOfNear[std::min(bestColour, 120) / 10 * 10];
        }
    }
    std::printf(
        "\napplication icons by shape distance to the nearest listed image of near colour:");
    for (const auto& [bin, count] : nearest) {
        std::printf(" %d-%d: %zu;", bin, bin + 3, count);
    }
    std::printf("\napplication icons within shape 24 of a listed image, by colour distance:");
    for (const auto& [bin, count] : colourOfNear) {
        std::printf(" %d-%d: %zu;", bin, bin + 9, count);
    }
    std::printf("\n");

    // The module's cost per application file against every list at once.
    const IconList parsed = IconList::Parse(ListText(everyList));
    size_t flagged = 0;
    double best = 1e30;
    for (int repeat = 0; repeat < 3; ++repeat) {
        const auto start = std::chrono::steady_clock::now();
        for (const Application& app : applications) {
            flagged += ShowsListedIcon(parsed, View(app.file)) ? 1u : 0u;
        }
        const std::chrono::duration<double, std::micro> took =
            std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count() / static_cast<double>(applications.size()));
    }
    std::printf("cost per application file (10 images), %zu listed images: %.1f us (flagged %zu)\n",
                everyList.size(), best, flagged / 3);
    return 0;
}
