// The folder members are laid out in is the current user's alone, and
// goes with everything in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "examine/member_folder.h"
#include "run/scratch_workers.h"
#include "system/names.h"

#if defined(_WIN32)
#include <aclapi.h>
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace vorn::scan {
namespace {

namespace fs = std::filesystem;

#if defined(_WIN32)
// The DACL of `path` grants the process's user alone, and is protected from
// its parent's entries. Wine keeps no DACL of a file: it gives one derived
// from the Unix mode (the owner's entry, and LocalSystem's beside it on
// every file), where only the owner's bits say the folder is private.
void ExpectPrivate(const NativePath& path) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, &dacl, nullptr, &descriptor),
              ERROR_SUCCESS);
    const bool wine = WinePathsAvailable();
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    if (!wine) {
        EXPECT_NE(control & SE_DACL_PROTECTED, 0);
    }
    HANDLE token = nullptr;
    ASSERT_NE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token), 0);
    std::vector<char> user(256);
    DWORD size = 0;
    ASSERT_NE(GetTokenInformation(token, TokenUser, user.data(), 256, &size), 0);
    CloseHandle(token);
    const PSID self = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID system = nullptr;
    ASSERT_NE(
        AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system),
        0);
    ASSERT_NE(dacl, nullptr);
    bool granted = false;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        ASSERT_NE(GetAce(dacl, i, &ace), 0);
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        ASSERT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        if (EqualSid(&allowed->SidStart, self) != 0) {
            granted = true;
        } else {
            EXPECT_TRUE(wine && EqualSid(&allowed->SidStart, system) != 0)
                << "an entry for another user or group";
        }
    }
    EXPECT_TRUE(granted);
    EXPECT_EQ(dacl->AceCount, wine ? 2u : 1u);
    FreeSid(system);
    LocalFree(descriptor);
}
#else
void ExpectPrivate(const NativePath& path) {
    struct stat status = {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}
#endif

TEST(MemberFolder, IsTheCurrentUsersAloneAndGoesWithItsMembers) {
    ScanScratch scratch;
    std::string error;
    ASSERT_TRUE(scratch.Create(error)) << error;
    ExpectPrivate(scratch.Path());
    NativePath worker = fs::path(scratch.Path()) / "w1";
    ASSERT_TRUE(MakePrivateFolder(worker, false, error)) << error;
    EXPECT_FALSE(MakePrivateFolder(worker, false, error));
    EXPECT_TRUE(MakePrivateFolder(worker, true, error)) << error;
    ExpectPrivate(worker);
    NativePath laidOut;
    {
        MemberFolder folder;
        ASSERT_TRUE(folder.Create(worker, "c0", error)) << error;
        ExpectPrivate(folder.Path());
        NativePath path;
        MemberFile file = folder.CreateMember({"docs", "invoice.pdf.exe"}, path, error);
        ASSERT_TRUE(file.IsOpen()) << error;
        EXPECT_TRUE(file.Write("MZ", 2));
        file.Close();
        EXPECT_EQ(fs::path(path), fs::path(folder.Path()) / "docs" / "invoice.pdf.exe");
        // A second member of the same name goes aside, never over the first.
        NativePath again;
        MemberFile second = folder.CreateMember({"docs", "invoice.pdf.exe"}, again, error);
        ASSERT_TRUE(second.IsOpen()) << error;
        EXPECT_EQ(fs::path(again), fs::path(folder.Path()) / "_1" / "invoice.pdf.exe");
        EXPECT_EQ(fs::file_size(path), 2u);
        laidOut = folder.Path();
    }
    EXPECT_FALSE(fs::exists(laidOut));
    RemoveFolderTree(worker);
    EXPECT_FALSE(fs::exists(worker));
}

}  // namespace
}  // namespace vorn::scan
