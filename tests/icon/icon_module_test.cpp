// The built icon module, loaded as the detector loads it and called through
// the detector's view of its interface.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "checks/icon_detector.h"
#include "companion_module.h"
#include "fingerprint.h"
#include "icon_drawing.h"
#include "icon_list.h"
#include "icon_samples.h"
#include "test_env.h"

namespace vorn::test {
namespace {

class IconModuleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_scratch = NewScratchDir();
        m_pim = m_scratch / "pim";
        fs::create_directories(m_pim);
        fs::copy_file(ProgramDir() / "VornDetectIcon.dll", m_pim / "VornDetectIcon.dll");
        WriteBytes(m_scratch / "document-icon.exe", icon::DocumentIconExecutable());
        WriteBytes(m_scratch / "application-icon.exe", icon::ApplicationIconExecutable());
        WriteBytes(m_scratch / "document.ico", icon::DocumentIco());
        WriteBytes(m_scratch / "notes.txt", "Nothing but text.\n");
    }

    void WriteList(const std::string& text) { WriteBytes(m_pim / "iconlist.dat", text); }

    IIconDetector* Load() {
        m_module.emplace(m_pim / "VornDetectIcon.dll");
        const auto create = m_module->Function<PFN_ICON_CREATE_OBJECT>("CreateObject");
        IIconDetector* detector = nullptr;
        EXPECT_NE(create(&detector), 0);
        EXPECT_NE(detector, nullptr);
        return detector;
    }

    uint8_t Ask(IIconDetector* detector, const char* name) {
        const std::u16string path = ProductPath(m_scratch / name);
        return detector->CheckIcon(path.c_str());
    }

    fs::path m_scratch;
    fs::path m_pim;
    std::optional<CompanionModule> m_module;
};

TEST_F(IconModuleTest, FlagsTheDocumentIconOnly) {
    WriteList(icon::IconListText());
    IIconDetector* detector = Load();
    ASSERT_NE(detector, nullptr);
    EXPECT_EQ(Ask(detector, "document-icon.exe"), 1);
    EXPECT_EQ(Ask(detector, "application-icon.exe"), 0);
    // Not executables, or not there.
    EXPECT_EQ(Ask(detector, "document.ico"), 0);
    EXPECT_EQ(Ask(detector, "notes.txt"), 0);
    EXPECT_EQ(Ask(detector, "missing.exe"), 0);
    EXPECT_EQ(Ask(detector, ""), 0);
    EXPECT_EQ(detector->CheckIcon(nullptr), 0);
    // Slot 0 is harmless.
    detector->Reserved0();
    EXPECT_EQ(Ask(detector, "document-icon.exe"), 1);
}

// The list is the one beside the module: listing the application icon
// flags that executable instead.
TEST_F(IconModuleTest, AnswersFromTheListBesideTheModule) {
    const uint64_t application = icon::IconFingerprint(icon::DrawApplicationIcon(48));
    WriteList("# only the application\n" + icon::FormatIconListLine(application, "application"));
    IIconDetector* detector = Load();
    EXPECT_EQ(Ask(detector, "document-icon.exe"), 0);
    EXPECT_EQ(Ask(detector, "application-icon.exe"), 1);
}

TEST_F(IconModuleTest, WithoutAListNothingIsFlagged) {
    IIconDetector* detector = Load();
    EXPECT_EQ(Ask(detector, "document-icon.exe"), 0);
}

// Read once, on the first question: a list removed afterwards still counts.
TEST_F(IconModuleTest, ListIsReadOnce) {
    WriteList(icon::IconListText());
    IIconDetector* detector = Load();
    EXPECT_EQ(Ask(detector, "document-icon.exe"), 1);
    fs::remove(m_pim / "iconlist.dat");
    EXPECT_EQ(Ask(detector, "document-icon.exe"), 1);
}

TEST_F(IconModuleTest, FactoryHandsOutOneObjectAndRefusesNull) {
    IIconDetector* first = Load();
    const auto create = m_module->Function<PFN_ICON_CREATE_OBJECT>("CreateObject");
    IIconDetector* second = nullptr;
    EXPECT_EQ(create(&second), 1);
    EXPECT_EQ(second, first);
    EXPECT_EQ(create(nullptr), 0);
}

}  // namespace
}  // namespace vorn::test
