// vorn-iconprint: lines, messages and exit statuses.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "fingerprint.h"
#include "icon_drawing.h"
#include "icon_list.h"
#include "icon_samples.h"
#include "iconprint.h"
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
    }

    int Run(const std::vector<std::string>& names) {
        std::vector<fs::path> arguments;
        for (const std::string& name : names) {
            arguments.push_back(name.empty() || name[0] == '-' ? fs::path(name) : m_dir / name);
        }
        m_out.str("");
        m_err.str("");
        return iconprint::Run(arguments, m_out, m_err);
    }

    static std::string Line(icon::Image (*draw)(uint32_t), const char* label) {
        return icon::FormatIconListLine(icon::IconFingerprint(draw(48)), label);
    }

    fs::path m_dir;
    std::ostringstream m_out;
    std::ostringstream m_err;
};

TEST_F(IconPrintTest, PrintsTheListLineOfIcoFilesAndExecutables) {
    EXPECT_EQ(Run({"document.ico", "folder.ico", "document-icon.exe"}), iconprint::kAllPrinted);
    EXPECT_EQ(m_out.str(), Line(&icon::DrawDocumentIcon, "document.ico") +
                               Line(&icon::DrawFolderIcon, "folder.ico") +
                               Line(&icon::DrawDocumentIcon, "document-icon.exe"));
    EXPECT_EQ(m_err.str(), "");
    // What it prints, the icon module's list reads.
    EXPECT_EQ(icon::IconList::Parse(m_out.str()).Entries().size(), 3u);
}

TEST_F(IconPrintTest, FileWithoutAnIconFailsButTheOthersArePrinted) {
    EXPECT_EQ(Run({"notes.txt", "folder.ico", "missing.ico"}), iconprint::kSomeWithoutIcon);
    EXPECT_EQ(m_out.str(), Line(&icon::DrawFolderIcon, "folder.ico"));
    EXPECT_NE(m_err.str().find("notes.txt: no icon found"), std::string::npos) << m_err.str();
    EXPECT_NE(m_err.str().find("missing.ico: cannot be read"), std::string::npos) << m_err.str();
}

TEST_F(IconPrintTest, UsageErrors) {
    EXPECT_EQ(Run({}), iconprint::kUsage);
    EXPECT_NE(m_err.str().find("usage: vorn-iconprint FILE..."), std::string::npos);
    EXPECT_EQ(Run({"--bogus", "folder.ico"}), iconprint::kUsage);
    EXPECT_EQ(m_out.str(), "");
    EXPECT_EQ(Run({"--help"}), iconprint::kAllPrinted);
    EXPECT_NE(m_out.str().find("usage:"), std::string::npos);
}

}  // namespace
}  // namespace vorn::test
