// vorn-iconprint: lines, messages and exit statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fingerprint.h"
#include "icon_drawing.h"
#include "icon_fixtures.h"
#include "icon_list.h"
#include "icon_prints.h"
#include "icon_samples.h"
#include "iconprint.h"
#include "size_figures.h"
#include "test_env.h"

namespace vorn::test {
namespace {

class IconPrintTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_dir = NewScratchDir();
        WriteBytes(m_dir / "document.ico", icon::DocumentIco());
        WriteBytes(m_dir / "folder.ico", icon::FolderIco());
        WriteBytes(m_dir / "document-icon.exe", icon::DocumentIconExecutable());
        WriteBytes(m_dir / "notes.txt", "text\n");
        // A theme's icon, a PNG file a size, drawn anew for 16 pixels.
        WriteBytes(m_dir / "folder-16.png", Png(icon::Draw(icon::Drawing::kSmallFolder, 16)).bytes);
        WriteBytes(m_dir / "folder-48.png", Png(icon::Draw(icon::Drawing::kFolder, 48)).bytes);
    }

    int Run(const std::vector<std::string>& names) {
        std::vector<fs::path> arguments;
        for (const std::string& name : names) {
            // Options, the text of --label and the folder and name of
            // --theme as they are, files in the scratch folder.
            const size_t n = arguments.size();
            const bool asIs = name.empty() || name[0] == '-' ||
                              (n >= 1 && arguments[n - 1] == "--label") ||
                              (n >= 1 && arguments[n - 1] == "--theme") ||
                              (n >= 2 && arguments[n - 2] == "--theme");
            arguments.push_back(asIs ? fs::path(name) : m_dir / name);
        }
        m_out.str("");
        m_err.str("");
        return iconprint::Run(arguments, m_out, m_err);
    }

    // The lines of a file's images, as the tool labels them.
    static std::string Lines(const std::string& file, const std::string& name, bool mirrored) {
        std::string lines;
        for (const icon::ImagePrint& image : icon::FileImagePrints(View(file))) {
            const std::string label =
                name + " " + std::to_string(image.width) + "x" + std::to_string(image.height);
            lines += icon::FormatIconListLine(image.fingerprint, label);
            // The mirrored line follows directly after the line of its own image, not after all
            // the plain ones.
            if (mirrored) {
                lines += icon::FormatIconListLine(image.mirrored, label + " mirrored");
            }
        }
        return lines;
    }

    fs::path m_dir;
    std::ostringstream m_out;
    std::ostringstream m_err;
};

TEST_F(IconPrintTest, PrintsALineForEveryImage) {
    EXPECT_EQ(Run({"document.ico", "folder.ico", "document-icon.exe"}), iconprint::kAllPrinted);
    const std::string expected = "fingerprint-scheme 2\n" +
                                 Lines(icon::DocumentIco(), "document.ico", false) +
                                 Lines(icon::FolderIco(), "folder.ico", false) +
                                 Lines(icon::DocumentIconExecutable(), "document-icon.exe", false);
    EXPECT_EQ(m_out.str(), expected);
    EXPECT_EQ(m_err.str(), "");
    // Four images in each .ico file, three in the executable's icon, and
    // what it prints the icon module's list reads.
    const icon::IconList list = icon::IconList::Parse(m_out.str());
    // 4 + 4 + 3 images; the scheme line is no entry.
    EXPECT_EQ(list.Entries().size(), 11u);
    EXPECT_EQ(list.RejectedLines(), 0u);
    EXPECT_NE(m_out.str().find(" document.ico 16x16\n"), std::string::npos);
    EXPECT_NE(m_out.str().find(" document-icon.exe 48x48\n"), std::string::npos);
}

TEST_F(IconPrintTest, MirroredAddsEachImageMirrored) {
    EXPECT_EQ(Run({"--mirrored", "document.ico"}), iconprint::kAllPrinted);
    EXPECT_EQ(m_out.str(),
              "fingerprint-scheme 2\n" + Lines(icon::DocumentIco(), "document.ico", true));
    // Four images, each printed plain and mirrored.
    EXPECT_EQ(icon::IconList::Parse(m_out.str()).Entries().size(), 8u);
    EXPECT_NE(m_out.str().find(" document.ico 256x256 mirrored\n"), std::string::npos);
}

// Lists printed one after another make one list.
TEST_F(IconPrintTest, OutputsConcatenateIntoOneList) {
    Run({"document.ico"});
    std::string list = m_out.str();
    Run({"folder.ico"});
    // The joined text now has a second scheme line in the middle. It repeats scheme 2, so it is
    // neither an entry nor a rejected line, and 4 + 4 entries remain.
    list += m_out.str();
    const icon::IconList parsed = icon::IconList::Parse(list);
    EXPECT_EQ(parsed.Entries().size(), 8u);
    EXPECT_EQ(parsed.RejectedLines(), 0u);
}

// The file that can be printed stands between two that cannot, so a run that stopped at the first
// failure would lose its lines.
TEST_F(IconPrintTest, FileWithoutAnIconFailsButTheOthersArePrinted) {
    EXPECT_EQ(Run({"notes.txt", "folder.ico", "missing.ico"}), iconprint::kSomeWithoutIcon);
    EXPECT_EQ(m_out.str(),
              "fingerprint-scheme 2\n" + Lines(icon::FolderIco(), "folder.ico", false));
    // A file that was read but holds no icon and a file that could not be read get different
    // messages, though the exit status is the same.
    EXPECT_NE(m_err.str().find("notes.txt: no icon found"), std::string::npos) << m_err.str();
    EXPECT_NE(m_err.str().find("missing.ico: cannot be read"), std::string::npos) << m_err.str();
}

// Every size of a theme's icon, one PNG file each, under one label.
TEST_F(IconPrintTest, PngFilesOfEverySizeUnderOneLabel) {
    EXPECT_EQ(Run({"--label", "folder (theme)", "folder-16.png", "folder-48.png"}),
              iconprint::kAllPrinted);
    EXPECT_EQ(m_out.str(), "fingerprint-scheme 2\n" +
                               icon::FormatIconListLine(
                                   icon::FingerprintOf(icon::Draw(icon::Drawing::kSmallFolder, 16)),
                                   "folder (theme) 16x16") +
                               icon::FormatIconListLine(
                                   icon::FingerprintOf(icon::Draw(icon::Drawing::kFolder, 48)),
                                   "folder (theme) 48x48"));
    EXPECT_EQ(m_err.str(), "");
    // Without --label each is named by its file.
    EXPECT_EQ(Run({"folder-48.png"}), iconprint::kAllPrinted);
    EXPECT_NE(m_out.str().find(" folder-48.png 48x48\n"), std::string::npos);
}

// --theme finds every size of a theme's icon below its folder, one file a
// size, smallest first (a folder of scaled copies, "16x16@2x", left out),
// labelled with the icon's and the theme's name or with --label's text.
TEST_F(IconPrintTest, ThemePrintsEverySizeOfAnIcon) {
    const fs::path theme = m_dir / "Mytheme";
    const std::pair<const char*, icon::Image> sizes[] = {
        {"48x48/places", icon::Draw(icon::Drawing::kFolder, 48)},
        {"16x16/places", icon::Draw(icon::Drawing::kSmallFolder, 16)},
        {"32x32/places", icon::Draw(icon::Drawing::kFolder, 32)},
        {"16x16@2x/places", icon::Draw(icon::Drawing::kDocument, 32)},
    };
    for (const auto& [folder, image] : sizes) {
        fs::create_directories(theme / folder);
        WriteBytes(theme / folder / "folder.png", Png(image).bytes);
    }
    WriteBytes(theme / "32x32/places/folder-documents.png",
               Png(icon::Draw(icon::Drawing::kDocument, 32)).bytes);
    const auto line = [](icon::Drawing drawing, uint32_t size, const std::string& label) {
        return icon::FormatIconListLine(
            icon::FingerprintOf(icon::Draw(drawing, size)),
            label + " " + std::to_string(size) + "x" + std::to_string(size));
    };
    EXPECT_EQ(Run({"--theme", (theme / "").string(), "folder"}), iconprint::kAllPrinted);
    EXPECT_EQ(m_out.str(), "fingerprint-scheme 2\n" +
                               line(icon::Drawing::kSmallFolder, 16, "folder (Mytheme)") +
                               line(icon::Drawing::kFolder, 32, "folder (Mytheme)") +
                               line(icon::Drawing::kFolder, 48, "folder (Mytheme)"));
    EXPECT_EQ(m_err.str(), "");
    EXPECT_EQ(Run({"--label", "my folder", "--theme", theme.string(), "folder", "folder.ico"}),
              iconprint::kAllPrinted);
    EXPECT_EQ(m_out.str(), "fingerprint-scheme 2\n" +
                               line(icon::Drawing::kSmallFolder, 16, "my folder") +
                               line(icon::Drawing::kFolder, 32, "my folder") +
                               line(icon::Drawing::kFolder, 48, "my folder") +
                               Lines(icon::FolderIco(), "my folder", false));
    // A name the theme does not have fails; the rest is printed.
    EXPECT_EQ(Run({"--theme", theme.string(), "text-x-generic", "folder.ico"}),
              iconprint::kSomeWithoutIcon);
    EXPECT_EQ(m_out.str(),
              "fingerprint-scheme 2\n" + Lines(icon::FolderIco(), "folder.ico", false));
    EXPECT_NE(m_err.str().find(": no text-x-generic.png below it"), std::string::npos)
        << m_err.str();
    EXPECT_EQ(Run({"--theme", theme.string()}), iconprint::kUsage);
    EXPECT_NE(m_err.str().find("--theme needs a folder and an icon's name"), std::string::npos);
}

// A theme that draws a size of an icon as another figure (a page among
// folders: far in shape and in colour from each of them) has it left out of
// what --theme prints, with a message naming it and how far it lies;
// --all-sizes keeps it. A size drawn anew in the icon's colours, however
// far its shape moved, is the icon's figure; so is every size where no
// figure is drawn at more sizes than another.
TEST_F(IconPrintTest, ThemeLeavesOutASizeDrawnAsAnotherFigure) {
    const fs::path theme = m_dir / "Glyphs";
    const auto put = [&theme](const std::string& name, uint32_t size, icon::Drawing drawing) {
        const fs::path folder = theme / (std::to_string(size) + "x" + std::to_string(size));
        fs::create_directories(folder);
        WriteBytes(folder / (name + ".png"), Png(icon::Draw(drawing, size)).bytes);
    };
    put("folder-download", 16, icon::Drawing::kSmallDocument);
    put("folder-download", 24, icon::Drawing::kSmallFolder);
    put("folder-download", 32, icon::Drawing::kFolder);
    put("folder-download", 48, icon::Drawing::kFolder);
    const auto line = [](icon::Drawing drawing, uint32_t size, const std::string& label) {
        return icon::FormatIconListLine(
            icon::FingerprintOf(icon::Draw(drawing, size)),
            label + " " + std::to_string(size) + "x" + std::to_string(size));
    };
    const std::string label = "folder-download (Glyphs)";
    const std::string folders = line(icon::Drawing::kSmallFolder, 24, label) +
                                line(icon::Drawing::kFolder, 32, label) +
                                line(icon::Drawing::kFolder, 48, label);
    const icon::Fingerprint page =
        icon::FingerprintOf(icon::Draw(icon::Drawing::kSmallDocument, 16));
    int shape = icon::kFarShape, colour = 510;
    for (const auto& [drawing, size] : {std::pair{icon::Drawing::kSmallFolder, 24u},
                                        {icon::Drawing::kFolder, 32u},
                                        {icon::Drawing::kFolder, 48u}}) {
        const icon::Fingerprint folder = icon::FingerprintOf(icon::Draw(drawing, size));
        shape = std::min(shape, icon::ShapeDistance(page, folder));
        colour = std::min(colour, icon::ColourDistance(page, folder));
    }
    ASSERT_GT(shape, icon::kSameFigureShape);
    ASSERT_GT(colour, icon::kSameFigureColour);

    EXPECT_EQ(Run({"--theme", theme.string(), "folder-download"}), iconprint::kAllPrinted);
    EXPECT_EQ(m_out.str(), "fingerprint-scheme 2\n" + folders);
    EXPECT_EQ(m_err.str(), "vorn-iconprint: " + (theme / "16x16" / "folder-download.png").string() +
                               ": left out, drawn as another figure than the other sizes of " +
                               label + " (shape distance " + std::to_string(shape) +
                               " and colour distance " + std::to_string(colour) +
                               " or more from each of them); --all-sizes keeps it\n");
    EXPECT_EQ(Run({"--theme", theme.string(), "folder-download", "--all-sizes"}),
              iconprint::kAllPrinted);
    EXPECT_EQ(m_out.str(),
              "fingerprint-scheme 2\n" + line(icon::Drawing::kSmallDocument, 16, label) + folders);
    EXPECT_EQ(m_err.str(), "");

    // The blue page drawn for 16 pixels among white pages: its shape lies
    // far from theirs, its colours near.
    put("x-office-document", 16, icon::Drawing::kBluePage);
    put("x-office-document", 32, icon::Drawing::kDocument);
    put("x-office-document", 48, icon::Drawing::kDocument);
    const icon::Fingerprint blue = icon::FingerprintOf(icon::Draw(icon::Drawing::kBluePage, 16));
    const icon::Fingerprint white = icon::FingerprintOf(icon::Draw(icon::Drawing::kDocument, 32));
    ASSERT_GT(icon::ShapeDistance(blue, white), icon::kSameFigureShape);
    ASSERT_LE(icon::ColourDistance(blue, white), icon::kSameFigureColour);
    EXPECT_EQ(Run({"--theme", theme.string(), "x-office-document"}), iconprint::kAllPrinted);
    EXPECT_EQ(icon::IconList::Parse(m_out.str()).Entries().size(), 3u);
    EXPECT_EQ(m_err.str(), "");

    // A page and a folder, one size each: neither is the icon's figure more
    // than the other.
    put("folder-music", 16, icon::Drawing::kSmallDocument);
    put("folder-music", 32, icon::Drawing::kFolder);
    EXPECT_EQ(Run({"--theme", theme.string(), "folder-music"}), iconprint::kAllPrinted);
    EXPECT_EQ(icon::IconList::Parse(m_out.str()).Entries().size(), 2u);
    EXPECT_EQ(m_err.str(), "");
}

TEST_F(IconPrintTest, UsageErrors) {
    EXPECT_EQ(Run({}), iconprint::kUsage);
    EXPECT_NE(m_err.str().find("usage: vorn-iconprint [--mirrored] [--label TEXT] FILE..."),
              std::string::npos);
    EXPECT_EQ(Run({"folder.ico", "--label"}), iconprint::kUsage);
    EXPECT_NE(m_err.str().find("--label needs a text"), std::string::npos);
    EXPECT_EQ(Run({"--bogus", "folder.ico"}), iconprint::kUsage);
    EXPECT_EQ(m_out.str(), "");
    EXPECT_EQ(Run({"--help"}), iconprint::kAllPrinted);
    EXPECT_NE(m_out.str().find("usage:"), std::string::npos);
}

}  // namespace
}  // namespace vorn::test
