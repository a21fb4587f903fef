// When the PE checks write their lines, relative to closing the examined
// file: a mapping failure is written while the file is still open, before
// anything is closed; the scan's lines while the view is mapped; the result
// lines once everything is closed. The recording logging DLL notes at each
// line whether the file is held open.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "checks/pe_checks.h"
#include "expected_lines.h"
#include "install_tree.h"
#include "pe_builder.h"

namespace vorn::test {
namespace {

using pe::PeBuilder;

constexpr FileState kHeld = FileState::kHeld;
constexpr FileState kClosed = FileState::kNotHeld;

struct OpenAtLinesCase {
    const char* name;
    std::function<std::string()> file;
    std::function<bool(const char16_t*)> check;
    const ExpectedLines* lines;
    std::vector<FileState> states;  // one per line
};

void PrintTo(const OpenAtLinesCase& c, std::ostream* os) {
    *os << c.name;
}

PeBuilder Plain32() {
    return PeBuilder::Image32().Section(0x1000, 0x200, std::string(0x180, '\x90'));
}

const OpenAtLinesCase kCases[] = {
    // An empty file cannot be mapped.
    {"EntryPointOfAnEmptyFile",
     [] { return std::string(); },
     CheckEntryPoint,
     &entry_point_lines::kEmptyFile,
     {kHeld, kClosed, kClosed}},
    {"BindOfAnEmptyFile",
     [] { return std::string(); },
     CheckBindReported,
     &bind_lines::kEmptyFile,
     {kHeld, kClosed}},
    {"EntryPointOfAnImage",
     [] { return Plain32().EntryPoint(0x1010).Build(); },
     CheckEntryPoint,
     &entry_point_lines::kNormal,
     {kClosed, kClosed, kClosed}},
    {"EntryPointOfUnreadableHeaders",
     [] { return std::string(200, 'x'); },
     CheckEntryPoint,
     &entry_point_lines::kHeadersUnreadable,
     {kClosed, kClosed}},
    {"BindOfAnImageWithAnother",
     [] { return Plain32().AppendImage(Plain32()).Build(); },
     CheckBindReported,
     &bind_lines::kFound,
     {kHeld, kClosed, kClosed}},
    {"BindOfAnImageEndingAtItsTable",
     [] { return PeBuilder::Image32().Build(); },
     CheckBindReported,
     &bind_lines::kEmptyRegion,
     {kHeld, kClosed, kClosed}},
};

class FileOpenAtLinesTest : public ::testing::TestWithParam<OpenAtLinesCase> {};

TEST_P(FileOpenAtLinesTest, LinesComeBeforeOrAfterTheCloseAsTheyShould) {
    const OpenAtLinesCase& c = GetParam();
    InstallTree tree;
    const std::u16string path = tree.WriteFile("image.exe", c.file());
    tree.Recorder().WatchFile(tree.Scratch() / "files" / "image.exe");

    c.check(path.c_str());

    EXPECT_EQ(tree.Recorder().Lines(), WithPath(*c.lines, path));
    EXPECT_EQ(tree.Recorder().FileStates(), c.states);
}

INSTANTIATE_TEST_SUITE_P(Checks, FileOpenAtLinesTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorn::test
