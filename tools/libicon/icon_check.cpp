#include "icon_check.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "icon_image.h"
#include "main_icon.h"
#include "plate.h"
#include "same_picture.h"

namespace vorn::icon {

namespace {

// The first match of one image: as it is, relit (a theme's colour variant),
// with the part cut off at its canvas's edge guessed, without its plate,
// or, an opaque image's figure, with the background it encloses taken away
// too (PlateSearch::Opened).
std::optional<IconMatch> MatchOfImage(const IconList& list, const ImageView& image, int colourBound,
                                      PlateSearch& plates) {
    const Cells cells = CellsOf(image);
    const CellFrequencies frequencies = LowFrequenciesOf(cells);
    if (std::optional<IconMatch> match = list.FirstMatch(cells, frequencies, colourBound)) {
        return match;
    }
    // An image of a few colours shows no colour variant's colours
    // (kCoarseColourMatchDistance), nor can a relit probe be told by them.
    if (colourBound <= kColourMatchDistance) {
        if (std::optional<IconMatch> match = list.FirstRelitMatch(cells, frequencies)) {
            return match;
        }
    }
    const CutOffSquares cut = EdgeCutSquares(image);
    for (size_t i = 0; i < cut.count; ++i) {
        if (std::optional<IconMatch> match =
                list.FirstMatch(CellsOf(image, cut.squares[i]), colourBound)) {
            return match;
        }
    }
    const std::optional<ImageView> drawing = plates.Without(image);
    if (!drawing) {
        return std::nullopt;
    }
    if (std::optional<IconMatch> match = list.FirstMatch(CellsOf(*drawing), colourBound)) {
        return match;
    }
    const std::optional<ImageView> opened = plates.Opened();
    if (!opened) {
        return std::nullopt;
    }
    return list.FirstMatch(CellsOf(*opened), colourBound);
}

bool Holds(const std::vector<uint32_t>& sides, uint32_t side) {
    return std::find(sides.begin(), sides.end(), side) != sides.end();
}

bool IsPaletteImage(const ImageSize& stated) {
    return stated.bitCount != 0 && stated.bitCount <= 8;
}

bool IsTrueColourImage(const ImageSize& stated) {
    return stated.bitCount == 0 || stated.bitCount > 8;
}

int ColourBound(const ImageSize& stated) {
    const bool coarse = stated.bitCount != 0 && stated.bitCount <= kCoarseColourBits;
    return coarse ? kCoarseColourMatchDistance : kColourMatchDistance;
}

// The true-colour image of the palette image `palette`'s size: the one
// `held` when it is of that size, or the first.
std::optional<size_t> TrueColourOfSize(const std::vector<StatedImage>& images, size_t palette,
                                       std::optional<size_t> held) {
    auto sameSize = [&](size_t j) {
        const ImageSize& stated = images[j].size;
        return IsTrueColourImage(stated) && stated.width == images[palette].size.width &&
               stated.height == images[palette].size.height;
    };
    if (held && sameSize(*held)) {
        return held;
    }
    for (size_t j = 0; j < images.size(); ++j) {
        if (sameSize(j)) {
            return j;
        }
    }
    return std::nullopt;
}

// The true-colour image last decoded, in memory of its own, so that the
// palette images of its size can be compared with it, before its turn or
// after; its match is worked out once, when it is first asked for.
class TrueColourImage {
  public:
    // Decodes image `index` unless it is the one held.
    const std::optional<ImageView>& Load(size_t index, const vorn::checks::ByteView& bytes) {
        if (!m_index || *m_index != index) {
            m_index = index;
            m_image = m_pixels.Decode(bytes);
            m_matched = false;
            m_match.reset();
        }
        return m_image;
    }
    std::optional<size_t> Held() const { return m_index; }
    const std::optional<IconMatch>& Match(const IconList& list, int colourBound,
                                          PlateSearch& plates) {
        if (!m_matched) {
            m_match = MatchOfImage(list, *m_image, colourBound, plates);
            m_matched = true;
        }
        return m_match;
    }

  private:
    std::optional<size_t> m_index;
    DecodedPixels m_pixels;
    std::optional<ImageView> m_image;
    bool m_matched = false;
    std::optional<IconMatch> m_match;
};

// The sizes an icon's images state, each with how many of its images are
// still to be looked at: with the sizes matched so far and those that
// decoded, it tells when the images left can no longer get the icon
// flagged, and the rest need not be decoded. For most icons, which are no
// decoy, that spares the largest images, the dearest ones.
class SizesAhead {
  public:
    explicit SizesAhead(const std::vector<StatedImage>& images) {
        for (const StatedImage& image : images) {
            const uint32_t side = SideOf(image);
            auto it = std::find_if(m_sizes.begin(), m_sizes.end(),
                                   [&](const Ahead& size) { return size.side == side; });
            if (it == m_sizes.end()) {
                m_sizes.push_back({side, 1});
            } else {
                ++it->images;
            }
        }
    }
    void Pass(const StatedImage& image) {
        const uint32_t side = SideOf(image);
        for (Ahead& size : m_sizes) {
            if (size.side == side) {
                --size.images;
            }
        }
    }
    // Can the images not yet passed still give kAgreeingSizes matched
    // sizes, or a match of every size that decodes? Fewer sizes than that
    // are matched while the check goes on, so each call takes a step for
    // each size: at most kMaxImages of them.
    bool CanStillFlag(const std::vector<uint32_t>& decoded,
                      const std::vector<uint32_t>& matched) const {
        size_t open = 0;
        for (const Ahead& size : m_sizes) {
            if (size.images > 0 && !Holds(matched, size.side)) {
                ++open;
            }
        }
        if (matched.size() + open >= kAgreeingSizes) {
            return true;
        }
        for (uint32_t side : decoded) {
            if (!Holds(matched, side) && ImagesAhead(side) == 0) {
                return false;
            }
        }
        return true;
    }

  private:
    struct Ahead {
        uint32_t side;
        size_t images;
    };
    // An image decodes at the size its header states, or not at all.
    static uint32_t SideOf(const StatedImage& image) {
        return std::max(image.size.width, image.size.height);
    }
    size_t ImagesAhead(uint32_t side) const {
        for (const Ahead& size : m_sizes) {
            if (size.side == side) {
                return size.images;
            }
        }
        return 0;
    }
    std::vector<Ahead> m_sizes;
};

}  // namespace

std::optional<IconMatch> FindListedIcon(const IconList& list, const vorn::checks::ByteView& file) {
    if (list.Empty()) {
        return std::nullopt;
    }
    const std::vector<StatedImage> images = MainIconStatedImages(file);
    if (images.empty()) {
        return std::nullopt;
    }
    // The images one after another in the same memory.
    DecodedPixels decoded;
    PlateSearch plates;
    TrueColourImage reference;
    std::optional<IconMatch> first;
    std::vector<uint32_t> sides;    // of the images that decode
    std::vector<uint32_t> matched;  // of the images that match
    SizesAhead ahead(images);
    for (size_t i = 0; i < images.size(); ++i) {
        if (!ahead.CanStillFlag(sides, matched)) {
            return std::nullopt;
        }
        ahead.Pass(images[i]);
        const bool trueColour = IsTrueColourImage(images[i].size);
        const std::optional<ImageView> image =
            trueColour ? reference.Load(i, images[i].bytes) : decoded.Decode(images[i].bytes);
        if (!image) {
            continue;
        }
        const uint32_t side = std::max(image->width, image->height);
        if (!Holds(sides, side)) {
            sides.push_back(side);
        }
        // One match a size is enough: the others of that size (its other
        // depths) are the same drawing.
        if (Holds(matched, side)) {
            continue;
        }
        if (IsPaletteImage(images[i].size)) {
            // A palette image that is the true-colour image of its size
            // quantized shows that image's picture: when that one does not
            // match, neither does it, and its fingerprints are spared. When
            // that one matches, it is matched itself, so that the first
            // match stays the one of the images' order.
            const std::optional<size_t> j = TrueColourOfSize(images, i, reference.Held());
            if (j) {
                const std::optional<ImageView>& other = reference.Load(*j, images[*j].bytes);
                if (other && !reference.Match(list, ColourBound(images[*j].size), plates) &&
                    ShowsQuantizedPicture(*image, decoded.Palette(), decoded.PaletteEntries(),
                                          *other)) {
                    continue;
                }
            }
        }
        const std::optional<IconMatch> match =
            trueColour ? reference.Match(list, ColourBound(images[i].size), plates)
                       : MatchOfImage(list, *image, ColourBound(images[i].size), plates);
        if (!match) {
            continue;
        }
        matched.push_back(side);
        if (!first) {
            first = match;
        }
        if (matched.size() >= kAgreeingSizes) {
            return first;
        }
    }
    // An icon of fewer sizes than must agree is flagged when every size
    // matches.
    if (first && matched.size() == sides.size()) {
        return first;
    }
    return std::nullopt;
}

bool ShowsListedIcon(const IconList& list, const vorn::checks::ByteView& file) {
    return FindListedIcon(list, file).has_value();
}

}  // namespace vorn::icon
