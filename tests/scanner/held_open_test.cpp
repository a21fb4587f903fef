// While the scanner holds the file it examines, the module and its icon
// module read the file held under that path, not what the name leads to by
// the time they open it (on Windows once their opens are routed).
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <string>

#include "examine/held_open.h"
#include "icon_list.h"
#include "icon_samples.h"
#include "install_tree.h"
#include "module_host.h"
#include "pe_builder.h"
#include "vorn/detect_faker.h"

namespace vorn::test {
namespace {

using scan::HeldOpenScope;
using vorn::pe::PeBuilder;

class HeldOpenTest : public ::testing::Test {
  protected:
    HeldOpenTest() : m_tree(LoggerKind::kNone) {
        InstallTree::CopyCompanion("VornDetectIcon.dll", m_tree.PimDir() / "VornDetectIcon.dll");
        WriteBytes(m_tree.PimDir() / "iconlist.dat", icon::IconListText());
    }
    ~HeldOpenTest() override {
        for (const intptr_t held : m_open) {
#if defined(_WIN32)
            CloseHandle(reinterpret_cast<HANDLE>(held));
#else
            close(static_cast<int>(held));
#endif
        }
    }

    // A descriptor or handle of a file written with `bytes`, as the scanner
    // holds it.
    intptr_t Held(const std::string& name, const std::string& bytes) {
        m_tree.WriteFile(name, bytes);
        const auto path = m_tree.Scratch() / "files" / name;
#if defined(_WIN32)
        const auto held = reinterpret_cast<intptr_t>(CreateFileW(
            path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        EXPECT_NE(held, reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE));
#else
        const intptr_t held = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(held, 0);
#endif
        m_open.push_back(held);
        return held;
    }

    InstallTree m_tree;
    std::vector<intptr_t> m_open;
};

TEST_F(HeldOpenTest, TheModuleReadsTheFileHeldWhateverItsNameLeadsToNow) {
    const std::string plain = PeBuilder::Image32().Section(0x1000, 0x10, "\xC3").Build();
    const std::u16string named = m_tree.WriteFile("named.exe", plain);
    const std::u16string other = m_tree.WriteFile("other.exe", plain);
    const int bound = Held("bound.exe", PeBuilder::Image32()
                                            .Section(0x1000, 0x10, "\xC3")
                                            .AppendImage(PeBuilder::Image32().Section(0x1000, 0x10))
                                            .Build());
    const int document = Held("document.exe", icon::DocumentIconExecutable());
    const auto* path = reinterpret_cast<const VornChar*>(named.c_str());

    ModuleHost host;
    IDetectFaker* detector = host.NewDetector();
#if defined(_WIN32)
    // This program, the module and the icon module.
    ASSERT_GE(scan::RouteHeldOpens(), 3);
    EXPECT_GE(scan::RouteHeldOpens(), 3) << "routed again, they stay routed";
#endif
    ASSERT_EQ(detector->Detect(path, DF_ICON | DF_BIND), 0) << "the name leads to a plain file";
    {
        const HeldOpenScope scope(named, bound);
        EXPECT_EQ(detector->Detect(path, DF_ICON | DF_ENTRYPOINT | DF_BIND), DF_BIND);
    }
    {
        // The icon module, a module of its own, reads the held file too.
        const HeldOpenScope scope(named, document);
        EXPECT_EQ(detector->Detect(path, DF_ICON | DF_BIND), DF_ICON);
    }
    {
        // Another path is opened by its name.
        const HeldOpenScope scope(other, bound);
        EXPECT_EQ(detector->Detect(path, DF_ICON | DF_BIND), 0);
    }
    EXPECT_EQ(detector->Detect(path, DF_ICON | DF_BIND), 0) << "the scope has ended";
    host.release(detector);
}

}  // namespace
}  // namespace vorn::test
