// What a theme or a disguised program does to a listed icon, each in an
// executable, through the module's answer for the file: matched, or not
// where it must not be.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "icon_check.h"
#include "icon_drawing.h"
#include "icon_encoding.h"
#include "icon_fixtures.h"
#include "icon_prints.h"
#include "icon_transforms.h"
#include "resource_section.h"

namespace vorn::test {
namespace {

using icon::Draw;
using icon::Drawing;
using icon::IconImageBytes;

const std::vector<Drawing> kDecoys = {Drawing::kDocument, Drawing::kFolder, Drawing::kRedPage,
                                      Drawing::kBluePage};

std::string Showing(const icon::Image& image) {
    return Executable({Bitmap(image)});
}

// A group in two languages: English (0x409) comes before Russian (0x419)
// in the directory.
std::string TwoLanguages(Drawing english, Drawing russian) {
    icon::ResourceSection resources;
    icon::AddIcon(resources, IconOf(english), 1, 1, 0x409);
    icon::AddIcon(resources, IconOf(russian), 1, 11, 0x419);
    return icon::ImageWithResources(resources).Build();
}

// The decoy up to 48 pixels and, as the largest image, `largest`.
std::string DecoyBelow(Drawing decoy, const IconImageBytes& largest) {
    std::vector<IconImageBytes> images = IconOf(decoy);
    images.push_back(largest);
    return Executable(images);
}

icon::Image Opaque(uint32_t size) {
    icon::Image image;
    image.width = image.height = size;
    image.rgba.assign(size_t{size} * size * 4, 0xFF);
    return image;
}

struct Rendering {
    const char* name;
    std::function<std::string()> file;
    bool matches;
    std::vector<Drawing> listed = kDecoys;
};

void PrintTo(const Rendering& c, std::ostream* os) {
    *os << c.name;
}

class RenderingTest : public ::testing::TestWithParam<Rendering> {};

TEST_P(RenderingTest, IsMatchedOnlyWhereItShouldBe) {
    const Rendering& c = GetParam();
    const std::string file = c.file();
    EXPECT_EQ(icon::ShowsListedIcon(ListOf(c.listed), View(file)), c.matches);
}

INSTANTIATE_TEST_SUITE_P(
    Geometry, RenderingTest,
    ::testing::Values(
        // A theme's icon with its margin, moved on the canvas.
        Rendering{"ShiftedTwoPixels",
                  [] {
                      return Showing(
                          icon::Shifted(Draw(Drawing::kDocument, 48, icon::Zoomed(48, 88)), 2, 0));
                  },
                  true},
        Rendering{"ShiftedDiagonally",
                  [] {
                      return Showing(
                          icon::Shifted(Draw(Drawing::kFolder, 32, icon::Zoomed(32, 88)), -2, 2));
                  },
                  true},
        Rendering{"ShiftedOnePixelAt16",
                  [] {
                      return Showing(
                          icon::Shifted(Draw(Drawing::kBluePage, 16, icon::Zoomed(16, 76)), 1, 1));
                  },
                  true},
        // A theme's 16-pixel drawing fills its canvas (the page its height):
        // moved on it, it is cut off at the edge.
        Rendering{"ShiftedOffItsCanvasAt16",
                  [] { return Showing(icon::Shifted(Draw(Drawing::kSmallDocument, 16), 0, 2)); },
                  true},
        Rendering{"ShiftedOffItsCanvasDiagonallyAt16",
                  [] { return Showing(icon::Shifted(Draw(Drawing::kSmallDocument, 16), 2, -2)); },
                  true},
        Rendering{"PaddedFourPixels",
                  [] { return Showing(icon::Padded(Draw(Drawing::kDocument, 40), 4)); }, true},
        Rendering{"PaddedOnePixelAt16",
                  [] { return Showing(icon::Padded(Draw(Drawing::kFolder, 14), 1)); }, true},
        Rendering{"ZoomedInTenPercent",
                  [] { return Showing(Draw(Drawing::kRedPage, 48, icon::Zoomed(48, 110))); }, true},
        Rendering{"ZoomedOutTenPercent",
                  [] { return Showing(Draw(Drawing::kDocument, 32, icon::Zoomed(32, 90))); }, true},
        Rendering{"RedrawnForSmallSizesAt24",
                  [] { return Showing(Draw(Drawing::kSmallDocument, 24)); }, true},
        Rendering{"RedrawnFolderAt20", [] { return Showing(Draw(Drawing::kSmallFolder, 20)); },
                  true}));

INSTANTIATE_TEST_SUITE_P(
    Group, RenderingTest,
    ::testing::Values(
        // Only the largest image was looked at once: a decoy below another
        // program's icon was not seen.
        Rendering{"DecoyBelowAnotherIconAt256",
                  [] { return DecoyBelow(Drawing::kFolder, Png(icon::DrawApplicationIcon(256))); },
                  true},
        Rendering{"DecoyInTheFirstLanguage",
                  [] { return TwoLanguages(Drawing::kDocument, Drawing::kApplication); }, true},
        Rendering{"DecoyInTheSecondLanguage",
                  [] { return TwoLanguages(Drawing::kApplication, Drawing::kDocument); }, true},
        Rendering{"NeitherLanguageADecoy",
                  [] { return TwoLanguages(Drawing::kApplication, Drawing::kApplication); }, false},
        // The largest image does not decode: the others still count.
        Rendering{"LargestTooLargeToDecode",
                  [] { return DecoyBelow(Drawing::kRedPage, Png(Opaque(1100))); }, true},
        Rendering{"LargestDamaged",
                  [] {
                      IconImageBytes damaged = Png(icon::DrawApplicationIcon(256));
                      damaged.bytes.resize(damaged.bytes.size() / 2);
                      return DecoyBelow(Drawing::kDocument, damaged);
                  },
                  true}));

INSTANTIATE_TEST_SUITE_P(
    Colour, RenderingTest,
    ::testing::Values(
        Rendering{"OnADarkPlate",
                  [] {
                      return Showing(icon::OnPlate(
                          Draw(Drawing::kDocument, 48, icon::Zoomed(48, 75)), 36, 40, 48));
                  },
                  true},
        Rendering{"OnALightPlate",
                  [] {
                      return Showing(icon::OnPlate(
                          Draw(Drawing::kBluePage, 256, icon::Zoomed(256, 75)), 214, 222, 232));
                  },
                  true},
        // One page recoloured as a whole.
        Rendering{"RedPageAgainstTheBluePage",
                  [] { return Executable(IconOf(Drawing::kRedPage)); },
                  true,
                  {Drawing::kBluePage}},
        Rendering{"BluePageAgainstTheRedPage",
                  [] { return Executable(IconOf(Drawing::kBluePage)); },
                  true,
                  {Drawing::kRedPage}},
        Rendering{"FolderMadeGrey",
                  [] { return Showing(icon::Greyed(Draw(Drawing::kFolder, 48))); }, true},
        Rendering{"FolderInAnotherHue",
                  [] { return Showing(icon::Recoloured(Draw(Drawing::kFolder, 32), 150, 0)); },
                  true},
        Rendering{
            "DocumentOnAnOpaqueWhiteSquare",
            [] { return Showing(icon::OnSquare(Draw(Drawing::kDocument, 32), 255, 255, 255)); },
            true},
        Rendering{"FolderOnAnOpaqueColouredSquare",
                  [] { return Showing(icon::OnSquare(Draw(Drawing::kFolder, 48), 40, 110, 190)); },
                  true},
        // The figure's antialiased edge mixes with the square's colour.
        Rendering{"FolderOnAnOpaqueBlackSquareAt24",
                  [] { return Showing(icon::OnSquare(Draw(Drawing::kFolder, 24), 0, 0, 0)); },
                  true},
        Rendering{"SmallFolderOnAnOpaqueWhiteSquare",
                  [] {
                      return Showing(icon::OnSquare(
                          Draw(Drawing::kSmallFolder, 16, icon::Zoomed(16, 90)), 255, 255, 255));
                  },
                  true},
        Rendering{"HueTurned",
                  [] { return Showing(icon::Recoloured(Draw(Drawing::kFolder, 32), 20, 0)); },
                  true},
        Rendering{"Darker",
                  [] { return Showing(icon::Recoloured(Draw(Drawing::kRedPage, 32), 0, -16)); },
                  true},
        Rendering{"EightBitPalette",
                  [] {
                      return Executable(
                          {Bitmap(icon::Posterized(Draw(Drawing::kBluePage, 32), 6), 8)});
                  },
                  true},
        Rendering{"TwentyFourBitsAndMask",
                  [] { return Executable({Bitmap(Draw(Drawing::kDocument, 32), 24)}); }, true}));

INSTANTIATE_TEST_SUITE_P(
    Apart, RenderingTest,
    ::testing::Values(
        // Mirrored entries are in a list only when it is printed so.
        Rendering{"MirroredDocument",
                  [] { return Showing(icon::MirroredImage(Draw(Drawing::kDocument, 48))); }, false},
        Rendering{"Application", [] { return Executable(IconOf(Drawing::kApplication)); }, false},
        Rendering{"DocumentAgainstThePages",
                  [] { return Executable(IconOf(Drawing::kDocument)); },
                  false,
                  {Drawing::kRedPage, Drawing::kBluePage}},
        Rendering{"FolderAgainstTheDocument",
                  [] { return Executable(IconOf(Drawing::kFolder)); },
                  false,
                  {Drawing::kDocument}}));

// A list printed with --mirrored holds the mirrored images too.
TEST(MirroredEntriesTest, MatchOnlyWhenListed) {
    const std::string mirrored = Showing(icon::MirroredImage(Draw(Drawing::kDocument, 48)));
    std::string list = ListText({Drawing::kDocument});
    const std::string ico = icon::BuildIcoFile({Png(Draw(Drawing::kDocument, 48))});
    for (const icon::ImagePrint& image : icon::FileImagePrints(View(ico))) {
        list += icon::FormatIconListLine(image.mirrored, "document mirrored");
    }
    EXPECT_FALSE(icon::ShowsListedIcon(ListOf({Drawing::kDocument}), View(mirrored)));
    EXPECT_TRUE(icon::ShowsListedIcon(icon::IconList::Parse(list), View(mirrored)));
}

// Ordinary programs' icons, of every kind the generator makes, at the sizes
// programs carry: none is taken for a listed one.
TEST(FalseAlarmTest, GeneratedProgramIconsAreNotFlagged) {
    const icon::IconList list = ListOf(kDecoys);
    for (uint32_t seed = 0; seed < 200; ++seed) {
        const std::string file = Executable({Bitmap(icon::DrawGeneratedApplicationIcon(seed, 16)),
                                             Bitmap(icon::DrawGeneratedApplicationIcon(seed, 32)),
                                             Png(icon::DrawGeneratedApplicationIcon(seed, 48))});
        EXPECT_FALSE(icon::ShowsListedIcon(list, View(file))) << "seed " << seed;
    }
}

// Known misses, kept so that the day one is matched the measurements in
// tools/vorn-icon/README.md are looked at again: the folder reduced to the
// 16 colours of the standard palette without dithering turns yellow and
// olive, plainly other colours by the colour component.
TEST(KnownMissTest, FolderInSixteenColours) {
    const std::string file =
        Executable({Bitmap(icon::InSixteenColours(Draw(Drawing::kFolder, 32)), 4)});
    EXPECT_FALSE(icon::ShowsListedIcon(ListOf(kDecoys), View(file)));
}

}  // namespace
}  // namespace vorn::test
