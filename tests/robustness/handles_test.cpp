// Many Detect calls over files that take every failure path (missing, empty,
// a folder, too short for its headers, headers or a section table past the
// end, nothing after the section table; on Windows also held open without
// read sharing or for writing) leave the process's handle count (Windows) or
// its open descriptors (natively) as they were, whatever the state of the
// icon module and of the list file.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../checks/held_open.h"
#include "../companions/icon_control.h"
#include "install_tree.h"
#include "module_host.h"
#include "open_handles.h"
#include "pe_builder.h"

namespace vorn::test {
namespace {

using vorn::pe::PeBuilder;

const VornChar* Arg(const std::u16string& path) {
    return reinterpret_cast<const VornChar*>(path.c_str());
}

enum class ListFile { kAbsent, kPresent, kFolder };

struct Setting {
    const char* name;
    IconKind icon;  // kNone and kNoFactory make every Detect load the module again
    ListFile list;  // a folder makes every extension check fail to open it
};

void PrintTo(const Setting& s, std::ostream* os) {
    *os << s.name;
}

class HandlesTest : public ::testing::TestWithParam<Setting> {
  protected:
    // The examined files, one for each way a check can fail, and one every
    // check reads to its end.
    std::vector<std::u16string> Files() {
        const auto plain = [] { return PeBuilder::Image32().Section(0x1000, 0x10); };
        std::vector<std::u16string> files = {
            ProductPath(m_tree.Scratch() / "files" / "missing.doc.exe"),
            m_tree.WriteFile("empty.doc.exe", ""),
            m_tree.WriteFile("short.doc.exe", "MZ\x90\0\3\0\0\0"),
            m_tree.WriteFile("lfanew-past-end.exe",
                             PeBuilder::Image32().PokeLfaNew(0x7FFFFFF0).Build()),
            m_tree.WriteFile("table-past-end.exe", plain().PokeNumberOfSections(0xFFFF).Build()),
            m_tree.WriteFile("ends-at-table.exe",
                             PeBuilder::Image32().Section(0x1000, 0x10).Build()),
            m_tree.WriteFile("bound.pdf.exe", plain().AppendImage(plain()).Build()),
        };
        const fs::path folder = m_tree.Scratch() / "files" / "folder.doc.exe";
        fs::create_directories(folder);
        files.push_back(ProductPath(folder));
#if defined(_WIN32)
        for (const Holder& holder : kHolders) {
            const std::u16string path =
                m_tree.WriteFile(std::string("held-") + holder.name + ".exe", plain().Build());
            m_held.push_back(std::make_unique<HeldOpen>(path, holder.access, holder.share));
            EXPECT_TRUE(m_held.back()->IsOpen());
            files.push_back(path);
        }
#endif
        return files;
    }

    InstallTree m_tree;
    ModuleHost m_host;
#if defined(_WIN32)
    std::vector<std::unique_ptr<HeldOpen>> m_held;
#endif
};

TEST_P(HandlesTest, FailingDetectCallsLeaveNothingOpen) {
    const Setting& s = GetParam();
    m_tree.InstallIconModule(s.icon);
    if (s.icon == IconKind::kScriptable) {
        m_tree.Icon().Configure(ICON_GRANT, 0);
    }
    if (s.list == ListFile::kPresent) {
        WriteBytes(m_tree.PimDir() / "extlist.dat", ".doc\r\n.pdf\r\n");
    } else if (s.list == ListFile::kFolder) {
        fs::create_directories(m_tree.PimDir() / "extlist.dat");
    }
    const std::vector<std::u16string> files = Files();
    IDetectFaker* detector = m_host.NewDetector();
    // One round first: what the process keeps for good (modules, the log
    // client) is in place before counting.
    for (const std::u16string& file : files) {
        detector->Detect(Arg(file), DF_ALL);
    }
    const long handles = OpenHandleCount();
    ASSERT_GT(handles, 0);

    for (int round = 0; round < 50; ++round) {
        for (const std::u16string& file : files) {
            detector->Detect(Arg(file), DF_ALL);
        }
        ASSERT_EQ(OpenHandleCount(), handles) << "after round " << round;
    }
    EXPECT_EQ(m_host.release(detector), 1);
    EXPECT_EQ(OpenHandleCount(), handles);
    // The log lines went somewhere: the checks really ran.
    EXPECT_GT(m_tree.Recorder().Lines().size(), 50 * files.size());
}

INSTANTIATE_TEST_SUITE_P(
    Settings, HandlesTest,
    ::testing::Values(Setting{"IconModuleAndListFile", IconKind::kScriptable, ListFile::kPresent},
                      Setting{"NoIconModuleNoListFile", IconKind::kNone, ListFile::kAbsent},
                      Setting{"IconModuleWithoutFactoryListFolder", IconKind::kNoFactory,
                              ListFile::kFolder}),
    [](const ::testing::TestParamInfo<Setting>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorn::test
