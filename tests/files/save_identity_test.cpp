// A save keeps c5ee.ini the file it was: its ACL and extended attributes, its links, owner, group
// and set-id bits, in a directory that takes no new file too; and it refuses what it cannot
// inspect or read, and links that another user planted. Run as root and as an unprivileged user.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "files/file_system.h"
#include "profile/profile.h"
#include "profile/profile_path.h"
#include "support/fault_plan.h"
#include "support/run_as_user.h"
#include "support/save_scenarios.h"
#include "support/scratch_directory.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using testing::kNobody;
using testing::kNoGroup;
using testing::ListDirectory;
using testing::ReadBytes;
using testing::RunAs;
using testing::ScratchDirectory;
using testing::WriteBytes;

constexpr gid_t kUsers = 100;
constexpr uid_t kDaemon = 1;

const std::string kOld =
    "[Fieldbox]\r\nxpos=1\r\nypos=2\r\nwidth=3\r\nheight=4\r\n[Other]\r\na=b\r\n";
const std::string kNew =
    "[Fieldbox]\r\nxpos=-10\r\nypos=20\r\nwidth=300\r\nheight=400\r\n[Other]\r\na=b\r\n";

std::string Save() {
    const WriteResult result = PositionStore::Write(testing::kSavedValues);
    return result.ok ? "saved" : result.reason;
}

// The standard output of a shell command.
std::string Output(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    char chunk[512];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
    ::pclose(pipe);
    return out;
}

struct stat Status(const fs::path& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st;
}

// The user a case runs as: root, or nobody with the groups the case gives.
struct User {
    const char* name;
    uid_t uid;
    gid_t gid;
};
const User kUsersToRunAs[] = {{"root", 0, 0}, {"nobody", kNobody, kNoGroup}};

// Saves as the user, with a state directory of the user's own.
std::string SaveAs(const User& user, std::vector<gid_t> groups = {}) {
    const fs::path state = fs::path(std::getenv("XDG_STATE_HOME")).parent_path() / user.name;
    fs::create_directories(state);
    if (::chown(state.c_str(), user.uid, user.gid) != 0) return "no state directory";
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    if (user.uid == 0) return Save();
    groups.push_back(user.gid);
    return RunAs(user.uid, user.gid, groups, Save);
}

class SaveIdentity : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "setting up other users' files takes root";
        // Every user reaches the scratch directory; each case says who may write in it.
        fs::permissions(dir.path().parent_path(), fs::perms::all);
        fs::permissions(state, fs::perms::all);
        setenv("XDG_STATE_HOME", (state / "root").c_str(), 1);
    }
    // The journals left in every user's state directory.
    std::string Journals() const {
        std::string all;
        for (const User& user : kUsersToRunAs) {
            std::error_code ec;
            if (fs::exists(state / user.name / "morvane", ec))
                all += ListDirectory(state / user.name / "morvane");
        }
        return all;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(state, ec);
    }
    void OwnWorkDirectory(uid_t uid, gid_t gid) { ASSERT_EQ(::chown(".", uid, gid), 0); }
    void CreateIdeFile(uid_t uid, gid_t gid, mode_t mode) {
        WriteBytes("c5ee.ini", kOld);
        ASSERT_EQ(::chown("c5ee.ini", uid, gid), 0);
        ASSERT_EQ(::chmod("c5ee.ini", mode), 0);
    }
    ScratchDirectory dir;
    const fs::path state = [] {
        const fs::path path =
            fs::temp_directory_path() / ("morvane-state-" + std::to_string(::getpid()));
        fs::create_directories(path);
        return path;
    }();
};

TEST_F(SaveIdentity, AnAclAndExtendedAttributesAreKeptExactly) {
    for (const User& user : kUsersToRunAs) {
        OwnWorkDirectory(user.uid, user.gid);
        CreateIdeFile(user.uid, user.gid, 0640);
        ASSERT_EQ(std::system("setfacl -m u:daemon:rw,g:users:r c5ee.ini && "
                              "setfattr -n user.origin -v clarion c5ee.ini && "
                              "setfattr -n user.empty c5ee.ini"),
                  0);
        const std::string acl = Output("getfacl -p c5ee.ini");
        const std::string attributes = Output("getfattr -d -m - c5ee.ini");
        const ino_t before = Status("c5ee.ini").st_ino;
        EXPECT_EQ(SaveAs(user), "saved") << user.name;
        EXPECT_EQ(ReadBytes("c5ee.ini"), kNew);
        EXPECT_EQ(Output("getfacl -p c5ee.ini"), acl) << user.name;
        EXPECT_EQ(Output("getfattr -d -m - c5ee.ini"), attributes) << user.name;
        EXPECT_NE(Status("c5ee.ini").st_ino, before) << "replaced, with everything it had";
        EXPECT_EQ(Status("c5ee.ini").st_uid, user.uid);
        EXPECT_EQ(ListDirectory("."), "c5ee.ini");
        fs::remove("c5ee.ini");
    }
}

// The new file is made in the directory, so it takes the directory's default ACL: a file that had
// no ACL must not come out of the save with one.
TEST_F(SaveIdentity, ADirectorysDefaultAclIsNotGivenToAFileWithout) {
    for (const User& user : kUsersToRunAs) {
        OwnWorkDirectory(user.uid, user.gid);
        ASSERT_EQ(std::system("setfacl -d -m u:daemon:rwx,g:users:rwx ."), 0);
        CreateIdeFile(user.uid, user.gid, 0644);
        ASSERT_EQ(std::system("setfacl -b c5ee.ini"), 0);
        const std::string acl = Output("getfacl -p c5ee.ini");
        const std::string attributes = Output("getfattr -d -m - c5ee.ini");
        EXPECT_EQ(SaveAs(user), "saved") << user.name;
        EXPECT_EQ(ReadBytes("c5ee.ini"), kNew);
        EXPECT_EQ(Output("getfacl -p c5ee.ini"), acl) << user.name;
        EXPECT_EQ(Output("getfattr -d -m - c5ee.ini"), attributes) << user.name;
        EXPECT_EQ(Status("c5ee.ini").st_mode & 07777, 0644u) << user.name;
        EXPECT_EQ(ListDirectory("."), "c5ee.ini");
        fs::remove("c5ee.ini");
        ASSERT_EQ(std::system("setfacl -k ."), 0);
    }
}

// A file that a save creates gets the mode that the user's umask leaves, as any new file does.
TEST_F(SaveIdentity, ANewFileGetsTheModeTheUmaskLeaves) {
    for (const mode_t mask : {022, 027, 077}) {
        fs::remove("c5ee.ini");
        const mode_t was = ::umask(mask);
        const std::string saved = Save();
        ::umask(was);
        EXPECT_EQ(saved, "saved") << std::oct << mask;
        EXPECT_EQ(Status("c5ee.ini").st_mode & 07777, 0666 & ~mask) << std::oct << mask;
    }
}

TEST_F(SaveIdentity, BothHardLinksSeeTheNewBytes) {
    for (const User& user : kUsersToRunAs) {
        OwnWorkDirectory(user.uid, user.gid);
        CreateIdeFile(user.uid, user.gid, 0644);
        fs::create_hard_link("c5ee.ini", "backup.ini");
        EXPECT_EQ(SaveAs(user), "saved") << user.name;
        EXPECT_EQ(ReadBytes("c5ee.ini"), kNew);
        EXPECT_EQ(ReadBytes("backup.ini"), kNew) << user.name;
        EXPECT_EQ(Status("c5ee.ini").st_nlink, 2u);
        EXPECT_EQ(ListDirectory("."), "backup.ini c5ee.ini");
        fs::remove("c5ee.ini");
        fs::remove("backup.ini");
    }
    EXPECT_EQ(Journals(), "");
}

// A value that grows or shrinks near the start of a large file moves every later byte over bytes
// still to be written, and two values of one save, one shrinking and one growing, move the bytes
// between them one way and those after them the other.
TEST_F(SaveIdentity, AnUpdateInPlaceOfALargeFileMovesItsTailIntact) {
    std::string half;
    for (int i = 0; half.size() < (1u << 19); ++i) half += "key" + std::to_string(i) + "=v\r\n";
    const auto file = [&](std::string_view x, std::string_view y) {
        return "[Fieldbox]\r\nxpos=" + std::string(x) + "\r\n" + half + "ypos=" + std::string(y) +
               "\r\n" + half;
    };
    const struct {
        const char* x;
        const char* y;
        bool failsAtTheEnd;
    } cases[] = {{"1234567890", "12345", false},
                 {"7", "12345", false},
                 {"7", "1234567890", false},
                 {"7", "1234567890", true}};
    for (const auto& c : cases) {
        const std::string name = std::string("xpos=") + c.x + " ypos=" + c.y +
                                 (c.failsAtTheEnd ? ", the flush failing" : "");
        WriteBytes("c5ee.ini", file("12345", "12345"));
        fs::create_hard_link("c5ee.ini", "backup.ini");
        // Once the whole new tail is written: the old bytes go back, from the journal alone.
        if (c.failsAtTheEnd) files::fault::FailNext(files::fault::Operation::FlushInPlace, EIO);
        const profile::KeyValue values[] = {{"xpos", c.x}, {"ypos", c.y}};
        const WriteResult result = profile::WriteStrings("Fieldbox", values, ".\\c5ee.ini");
        EXPECT_EQ(static_cast<bool>(result), !c.failsAtTheEnd) << name << ": " << result.reason;
        const std::string expected = c.failsAtTheEnd ? file("12345", "12345") : file(c.x, c.y);
        EXPECT_TRUE(ReadBytes("backup.ini") == expected) << name;
        EXPECT_FALSE(fs::exists(".c5ee.ini.morvane-journal")) << name;
        files::fault::Reset();
        fs::remove("c5ee.ini");
        fs::remove("backup.ini");
    }
}

TEST_F(SaveIdentity, AFileOfAnotherOwnerSavedByAGroupMemberKeepsItsOwner) {
    OwnWorkDirectory(kNobody, kNoGroup);
    CreateIdeFile(kDaemon, kUsers, 0664);
    EXPECT_EQ(SaveAs(kUsersToRunAs[1], {kUsers}), "saved");
    EXPECT_EQ(ReadBytes("c5ee.ini"), kNew);
    const struct stat after = Status("c5ee.ini");
    EXPECT_EQ(after.st_uid, kDaemon);
    EXPECT_EQ(after.st_gid, kUsers);
    EXPECT_EQ(after.st_mode & 07777, 0664u);
    EXPECT_EQ(ListDirectory("."), "c5ee.ini");
}

TEST_F(SaveIdentity, SetIdBitsAndTheOwnerAreKeptByRootsSave) {
    CreateIdeFile(kNobody, kNoGroup, 06754);
    const ino_t before = Status("c5ee.ini").st_ino;
    EXPECT_EQ(Save(), "saved");
    const struct stat after = Status("c5ee.ini");
    EXPECT_EQ(after.st_mode & 07777, 06754u);
    EXPECT_EQ(after.st_uid, kNobody);
    EXPECT_EQ(after.st_gid, kNoGroup);
    EXPECT_NE(after.st_ino, before);
}

// The system clears set-id bits (for a writer without CAP_FSETID) and file capabilities (for every
// writer) when a file is written: the new file must get them once its bytes are written.
TEST_F(SaveIdentity, SetIdBitsAndCapabilitiesOutliveTheWriteOfTheNewBytes) {
    for (const User& user : kUsersToRunAs) {
        OwnWorkDirectory(user.uid, user.gid);
        CreateIdeFile(user.uid, user.gid, 06775);
        // Only root may give the new file a capability; nobody's file keeps its set-id bits alone.
        if (user.uid == 0) {
            ASSERT_EQ(std::system("setcap cap_net_raw+ep c5ee.ini"), 0);
        }
        const std::string capabilities = Output("getcap c5ee.ini");
        const ino_t before = Status("c5ee.ini").st_ino;
        EXPECT_EQ(SaveAs(user), "saved") << user.name;
        EXPECT_EQ(ReadBytes("c5ee.ini"), kNew);
        EXPECT_NE(Status("c5ee.ini").st_ino, before) << user.name;
        EXPECT_EQ(Status("c5ee.ini").st_mode & 07777, 06775u) << user.name;
        EXPECT_EQ(Output("getcap c5ee.ini"), capabilities) << user.name;
        fs::remove("c5ee.ini");
    }
}

TEST_F(SaveIdentity, AWritableFileInADirectoryWithoutWritePermissionIsSavedInPlace) {
    // For nobody the directory refuses a new file; for root its mode grants nobody write.
    for (const User& user : kUsersToRunAs) {
        CreateIdeFile(user.uid, user.gid, 0644);
        ASSERT_EQ(::chmod(".", 0555), 0);
        const ino_t before = Status("c5ee.ini").st_ino;
        EXPECT_EQ(SaveAs(user), "saved") << user.name;
        ASSERT_EQ(::chmod(".", 0755), 0);
        EXPECT_EQ(ReadBytes("c5ee.ini"), kNew);
        EXPECT_EQ(Status("c5ee.ini").st_ino, before);
        EXPECT_EQ(ListDirectory("."), "c5ee.ini");
        EXPECT_EQ(Journals(), "");
        fs::remove("c5ee.ini");
    }
}

// A user with no home at all (no $HOME, no entry in the password database) saving in place a file
// whose directory takes no journal: the state directory cannot be made, and the reason names it.
TEST_F(SaveIdentity, WithoutAHomeASaveInPlaceNamesTheStateDirectoryItCannotMake) {
    constexpr uid_t kNoEntry = 54321;
    ASSERT_EQ(::getpwuid(kNoEntry), nullptr);
    CreateIdeFile(kNoEntry, kNoEntry, 0644);
    ASSERT_EQ(::chmod(".", 0555), 0);
    const std::string saved = RunAs(kNoEntry, kNoEntry, {kNoEntry}, [] {
        ::unsetenv("HOME");
        ::unsetenv("XDG_STATE_HOME");
        return Save();
    });
    ASSERT_EQ(::chmod(".", 0755), 0);
    EXPECT_EQ(saved,
              "Morvane's state directory, /nonexistent/.local/state/morvane, where the journal of "
              "a save in place goes, cannot be made: " +
                  std::string("access is denied"));
    EXPECT_EQ(ReadBytes("c5ee.ini"), kOld);
    EXPECT_EQ(ListDirectory("."), "c5ee.ini");
}

TEST_F(SaveIdentity, WhatCannotBeInspectedOrReadIsRefusedAndUnchanged) {
    const User& nobody = kUsersToRunAs[1];
    OwnWorkDirectory(kNobody, kNoGroup);
    // A directory nobody may not search: the file's status is unknown, not missing.
    fs::create_directory("closed");
    WriteBytes("closed/c5ee.ini", kOld);
    ASSERT_EQ(::chmod("closed", 0700), 0);
    const auto saveClosed = [] {
        const profile::KeyValue kv{"xpos", "5"};
        const WriteResult result =
            profile::WriteStrings("Fieldbox", std::span(&kv, 1), "closed/c5ee.ini");
        return result.ok ? "saved" : result.reason;
    };
    EXPECT_EQ(RunAs(kNobody, kNoGroup, {kNoGroup}, saveClosed),
              std::string("the file cannot be read: access is denied"));
    EXPECT_EQ(ReadBytes("closed/c5ee.ini"), kOld);
    EXPECT_EQ(ListDirectory("closed"), "c5ee.ini");

    // A file that nobody may write but not read: written over, it would lose its other lines.
    CreateIdeFile(kNobody, kNoGroup, 0200);
    const std::string reason = SaveAs(nobody);
    EXPECT_NE(reason, "saved");
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(ReadBytes("c5ee.ini"), kOld);
    EXPECT_EQ(ListDirectory("."), "c5ee.ini closed");
}

// A link in any component of the path, or in what a link leads to, is followed only where the
// protected-symlinks rule lets the user: "shared" is sticky and world-writable like /tmp, and every
// link aims at real/c5ee.ini, nobody's, so that what nobody may follow, nobody can save.
TEST_F(SaveIdentity, ALinkPlantedInASharedStickyDirectoryIsNotFollowed) {
    ASSERT_EQ(::chmod(".", 0755), 0);
    fs::create_directory("shared");
    ASSERT_EQ(::chmod("shared", 01777), 0);
    fs::create_directory("real");
    ASSERT_EQ(::chown("real", kNobody, kNoGroup), 0);
    const std::string realDir = fs::absolute("real").string();
    const std::string savedText =
        "[Fieldbox]\r\nxpos=-10\r\nypos=2\r\nwidth=3\r\nheight=4\r\n[Other]\r\na=b\r\n";
    struct Link {
        std::string at;
        std::string target;
        uid_t owner;
    };
    const std::string saved = "saved";
    const std::string planted =
        "it is a symbolic link that another user planted in a shared directory";
    // A loop is given up, here by the read that goes before the save.
    const std::string loop = "the file cannot be read: too many levels of symbolic links";
    const struct {
        const char* name;
        std::vector<Link> links;
        const char* file;
        const std::string& byRoot;
        const std::string& byNobody;
    } cases[] = {
        {"the file, nobody's",
         {{"shared/c5ee.ini", "../real/c5ee.ini", kNobody}},
         "shared/c5ee.ini",
         planted,
         saved},
        {"the file, a third user's",
         {{"shared/c5ee.ini", "../real/c5ee.ini", kDaemon}},
         "shared/c5ee.ini",
         planted,
         planted},
        {"a directory, nobody's",
         {{"shared/proj", "../real", kNobody}},
         "shared/proj/c5ee.ini",
         planted,
         saved},
        {"a directory, a third user's",
         {{"shared/proj", realDir, kDaemon}},
         "shared/proj/c5ee.ini",
         planted,
         planted},
        {"an allowed link that leads through a planted one",
         {{"lead", "shared/proj/c5ee.ini", 0}, {"shared/proj", "../real", kDaemon}},
         "./lead",
         planted,
         planted},
        {"root's, in the shared directory",
         {{"shared/proj", "../real", 0}},
         "shared/proj/c5ee.ini",
         saved,
         saved},
        // ".." after a link is the parent of where the link leads, not of the link.
        {"root's, then back out of it",
         {{"lead", "shared/proj/../real/c5ee.ini", 0}, {"shared/proj", "../real", 0}},
         "./lead",
         saved,
         saved},
        {"a third user's, in a directory not shared",
         {{"lead", realDir, kDaemon}},
         "./lead/c5ee.ini",
         saved,
         saved},
        {"a directory that leads to itself",
         {{"shared/proj", "proj", 0}},
         "shared/proj/c5ee.ini",
         loop,
         loop},
    };
    for (const User& user : kUsersToRunAs) {
        for (const auto& c : cases) {
            WriteBytes("real/c5ee.ini", kOld);
            ASSERT_EQ(::chown("real/c5ee.ini", kNobody, kNoGroup), 0);
            for (const Link& link : c.links) {
                fs::create_symlink(link.target, link.at);
                ASSERT_EQ(::lchown(link.at.c_str(), link.owner, kNoGroup), 0);
            }
            const std::string file = c.file;
            const auto save = [file] {
                const profile::KeyValue kv{"xpos", "-10"};
                const WriteResult result =
                    profile::WriteStrings("Fieldbox", std::span(&kv, 1), file);
                return result.ok ? std::string("saved") : result.reason;
            };
            const std::string result =
                user.uid == 0 ? save() : RunAs(user.uid, user.gid, {user.gid}, save);
            const std::string what = std::string(c.name) + ", saved by " + user.name;
            const std::string& expected = user.uid == 0 ? c.byRoot : c.byNobody;
            EXPECT_EQ(result, expected) << what;
            EXPECT_EQ(ReadBytes("real/c5ee.ini"), expected == saved ? savedText : kOld) << what;
            EXPECT_EQ(ListDirectory("real"), "c5ee.ini") << what;
            for (const Link& link : c.links) {
                EXPECT_TRUE(fs::is_symlink(link.at)) << what;
                fs::remove(link.at);
            }
            EXPECT_EQ(ListDirectory("shared"), "") << what;
        }
    }
}

TEST_F(SaveIdentity, WithoutHomeTheOwnSettingsComeFromThePasswordDatabasesHome) {
    OwnWorkDirectory(kNobody, kNoGroup);
    const auto resolveWithoutHome = [] {
        ::unsetenv("HOME");
        ::unsetenv("XDG_CONFIG_HOME");
        return profile::ResolveProfilePath("morvane.INI").path.utf8();
    };
    EXPECT_EQ(RunAs(0, 0, {0}, resolveWithoutHome),
              (fs::path(::getpwuid(0)->pw_dir) / ".config" / "morvane.INI").string());
    // nobody's home does not exist: the save fails, and nothing lands in the current directory.
    const auto saveWithoutHome = [] {
        ::unsetenv("HOME");
        ::unsetenv("XDG_CONFIG_HOME");
        const profile::KeyValue kv{"Sectors", "0"};
        const WriteResult result =
            profile::WriteStrings("__Dont_Touch_Me__", std::span(&kv, 1), "morvane.INI");
        return (result.ok ? "saved " : "refused ") +
               profile::ResolveProfilePath("morvane.INI").path.utf8();
    };
    EXPECT_EQ(RunAs(kNobody, kNoGroup, {kNoGroup}, saveWithoutHome),
              "refused /nonexistent/.config/morvane.INI");
    EXPECT_EQ(ListDirectory("."), "");
}

}  // namespace
}  // namespace morvane
