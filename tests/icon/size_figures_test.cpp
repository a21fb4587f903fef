// The sizes of a theme's icon drawn as another figure: apart from the
// icon's figure both in shape and in colour, in a group of fewer sizes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "fingerprint.h"
#include "icon_drawing.h"
#include "size_figures.h"

namespace vorn::test {
namespace {

// A fingerprint whose distances are known: every coefficient strong and
// positive but the lowest `negative` ones (each 2 of shape from one with
// none) and the highest `weak` ones (each 1), and every quadrant of
// chroma (cb, 0). Two of them lie 2 |negative| + |weak| apart in shape
// and |cb| apart in colour.
struct Size {
    int negative = 0;
    int weak = 0;
    int cb = 0;
};

icon::Fingerprint PrintOf(const Size& size) {
    icon::Fingerprint print;
    const uint64_t all = (uint64_t{1} << 63) - 1;
    print.strong = all & ~(((uint64_t{1} << size.weak) - 1) << (63 - size.weak));
    print.signs = print.strong & ~((uint64_t{1} << size.negative) - 1);
    for (int q = 0; q < 4; ++q) {
        print.colour |= uint64_t(size.cb + 128) << (16 * q);
        print.colour |= uint64_t{128} << (16 * q + 8);
    }
    return print;
}

struct FiguresCase {
    const char* name;
    std::vector<Size> sizes;
    std::vector<bool> other;  // drawn as another figure, one for each size
};

void PrintTo(const FiguresCase& figures, std::ostream* out) {
    *out << figures.name;
}

// The cases at the bounds below are written for these.
static_assert(icon::kSameFigureShape == 17 && icon::kSameFigureColour == 30,
              "the bound cases lie at shape 17 and colour 30");

class SizeFiguresCaseTest : public ::testing::TestWithParam<FiguresCase> {};

TEST_P(SizeFiguresCaseTest, LeavesOutTheSizesOfAnotherFigure) {
    std::vector<icon::Fingerprint> prints;
    for (const Size& size : GetParam().sizes) {
        prints.push_back(PrintOf(size));
    }
    const std::vector<icon::SizeFigure> figures = icon::SizeFigures(prints);
    ASSERT_EQ(figures.size(), prints.size());
    for (size_t i = 0; i < figures.size(); ++i) {
        EXPECT_EQ(figures[i].otherFigure, GetParam().other[i]) << "size " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SizeFiguresCaseTest,
    ::testing::Values(
        FiguresCase{"OneFigure", {{0, 0, 0}, {5, 0, 2}, {9, 0, 4}, {9, 2, 1}}, {0, 0, 0, 0}},
        // A green disc among yellow folders.
        FiguresCase{"ApartInShapeAndColour", {{0, 0, 0}, {5, 0, 2}, {30, 0, 60}}, {0, 0, 1}},
        // A size drawn anew in the icon's colours, however far its shape
        // moves, and a detail that changes a size's colours, not its shape.
        FiguresCase{"FarInShapeInTheIconsColours", {{0, 0, 0}, {5, 0, 2}, {27, 0, 10}}, {0, 0, 0}},
        FiguresCase{"OtherColoursInTheIconsShape", {{0, 0, 0}, {5, 0, 2}, {2, 0, 90}}, {0, 0, 0}},
        // The bounds: within kSameFigureShape or kSameFigureColour is one
        // figure.
        FiguresCase{"ShapeAtItsBound", {{0, 0, 0}, {0, 0, 0}, {8, 1, 31}}, {0, 0, 0}},
        FiguresCase{"ColourAtItsBound", {{0, 0, 0}, {0, 0, 0}, {9, 0, 30}}, {0, 0, 0}},
        FiguresCase{"JustPastBoth", {{0, 0, 0}, {0, 0, 0}, {9, 0, 31}}, {0, 0, 1}},
        // Sizes each of one figure with the next are one group, however far
        // the ends lie apart.
        FiguresCase{
            "AChainJoins", {{0, 0, 0}, {8, 0, 40}, {16, 0, 80}, {40, 0, -60}}, {0, 0, 0, 1}},
        // Three small sizes of a disc against five of a folder.
        FiguresCase{"TheSmallerGroup",
                    {{30, 0, 60},
                     {32, 0, 62},
                     {31, 0, 58},
                     {0, 0, 0},
                     {2, 0, 1},
                     {4, 0, 2},
                     {3, 0, 0},
                     {1, 0, 1}},
                    {1, 1, 1, 0, 0, 0, 0, 0}},
        // No group larger than every other: the figure cannot be told.
        FiguresCase{"TwoSizesApart", {{0, 0, 0}, {30, 0, 60}}, {0, 0}},
        FiguresCase{
            "TwoGroupsOfTwo", {{0, 0, 0}, {1, 0, 0}, {30, 0, 60}, {31, 0, 61}}, {0, 0, 0, 0}},
        FiguresCase{"NoTwoAlike", {{0, 0, 0}, {15, 0, 40}, {30, 0, 80}}, {0, 0, 0}},
        FiguresCase{"OneSize", {{0, 0, 0}}, {0}}, FiguresCase{"None", {}, {}}),
    [](const ::testing::TestParamInfo<FiguresCase>& info) { return info.param.name; });

// The distances it gives: to the sizes of the icon's figure, for a size of
// another figure (not to its own group's), and to every other size where
// the figure cannot be told.
TEST(SizeFiguresTest, TellsTheDistancesToTheIconsFigure) {
    const std::vector<icon::SizeFigure> figures =
        icon::SizeFigures({PrintOf({30, 0, 60}), PrintOf({31, 0, 61}), PrintOf({0, 0, 0}),
                           PrintOf({4, 0, 10}), PrintOf({6, 0, 3})});
    EXPECT_TRUE(figures[0].otherFigure);
    EXPECT_EQ(figures[0].shape, 2 * (30 - 6));
    EXPECT_EQ(figures[0].colour, 50);
    EXPECT_EQ(figures[1].shape, 2 * (31 - 6));
    EXPECT_EQ(figures[1].colour, 51);
    EXPECT_FALSE(figures[2].otherFigure);
    EXPECT_EQ(figures[2].shape, 8);
    EXPECT_EQ(figures[2].colour, 3);

    const std::vector<icon::SizeFigure> apart =
        icon::SizeFigures({PrintOf({0, 0, 0}), PrintOf({30, 0, 60})});
    EXPECT_EQ(apart[0].shape, 60);
    EXPECT_EQ(apart[1].colour, 60);
    const std::vector<icon::SizeFigure> one = icon::SizeFigures({PrintOf({0, 0, 0})});
    EXPECT_EQ(one[0].shape, icon::kFarShape);
    EXPECT_EQ(one[0].colour, 510);
}

// On the build's own drawings: the folder drawn anew for 16 pixels is the
// folder's figure; a page among folders is another.
TEST(SizeFiguresTest, OnTheDrawings) {
    using icon::Drawing;
    const auto print = [](Drawing drawing, uint32_t size) {
        return icon::FingerprintOf(icon::Draw(drawing, size));
    };
    const std::vector<icon::SizeFigure> folder =
        icon::SizeFigures({print(Drawing::kSmallFolder, 16), print(Drawing::kFolder, 32),
                           print(Drawing::kFolder, 48), print(Drawing::kFolder, 256)});
    for (const icon::SizeFigure& size : folder) {
        EXPECT_FALSE(size.otherFigure);
    }
    const std::vector<icon::SizeFigure> mixed =
        icon::SizeFigures({print(Drawing::kSmallDocument, 16), print(Drawing::kFolder, 32),
                           print(Drawing::kFolder, 48), print(Drawing::kFolder, 256)});
    EXPECT_TRUE(mixed[0].otherFigure);
    EXPECT_GT(mixed[0].shape, icon::kSameFigureShape);
    EXPECT_GT(mixed[0].colour, icon::kSameFigureColour);
    EXPECT_FALSE(mixed[1].otherFigure);
}

}  // namespace
}  // namespace vorn::test
