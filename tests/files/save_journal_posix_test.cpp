// The journal of a save in place as POSIX keeps it, against other users and across what only
// POSIX does to a file: a journal that is not this user's own is never honoured, set-id bits and
// capabilities are given back, and a journal is about its file's inode whatever the device number.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "files/save_journal.h"
#include "files/save_names.h"
#include "profile/profile.h"
#include "support/fault_plan.h"
#include "support/journal_cases.h"
#include "support/run_as_user.h"
#include "support/scratch_directory.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
namespace fault = files::fault;
using fault::Operation;
using testing::Encoded;
using testing::kNew;
using testing::kNobody;
using testing::kNoGroup;
using testing::kOld;
using testing::ReadBytes;
using testing::WriteBytes;

using testing::JournalOfTheSave;
using testing::kEvil;

const std::string kJournal = ".c5ee.ini.morvane-journal";

bool Exists(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

class SaveJournalPosix : public ::testing::Test {
protected:
    void SetUp() override {
        fault::Reset();
        setenv("XDG_STATE_HOME", (dir.path() / "state").c_str(), 1);
        WriteBytes("c5ee.ini", kOld);
    }
    void TearDown() override { fault::Reset(); }

    static std::string File() { return fs::absolute("c5ee.ini").string(); }
    // A save in place behind a journal beside the file: its replacement could not keep an
    // attribute.
    static WriteResult Save(const char* xpos = "22") {
        fault::FailNext(Operation::CopyAttributes, EPERM);
        const profile::KeyValue value{"xpos", xpos};
        return profile::WriteStrings("Fieldbox", std::span(&value, 1), File());
    }
    // What a read does first: puts right what an interrupted save left.
    static void Read() { profile::ReadString("Fieldbox", "xpos", "", File()); }
    // A save in place as the user, stopped as by a crash after it wrote the new tail and before it
    // cut the file to its new length: with a shorter value the file is left torn, with a longer
    // one holding the whole new text, but not yet given back what the writes took.
    static void CrashedSave(uid_t user, gid_t group, const char* xpos) {
        testing::RunAs(user, group, {group}, [xpos] {
            fault::RunBefore(Operation::Truncate, [] { ::_exit(0); });
            Save(xpos);
            return std::string();
        });
    }

    testing::ScratchDirectory dir;
};

// Journals that are not the user's own, each left as it is and never replayed; the user's own is,
// and so is one of another user who may write the file anyway: a member of its group where it is
// group-writable, anyone where it is writable by all.
TEST_F(SaveJournalPosix, OnlyTheUsersOwnJournalIsHonoured) {
    if (::geteuid() != 0) GTEST_SKIP() << "setting up other users' files takes root";
    fs::permissions(dir.path().parent_path(), fs::perms::all);
    // A journal elsewhere, for a link to aim at.
    WriteBytes("elsewhere", testing::ForgedJournal());
    // The user "daemon" and the group of that name, of which it is the only member.
    constexpr uid_t kDaemon = 1;
    const struct {
        const char* name;
        uid_t journalOwner;  // kNobody stands for the user who reads
        mode_t mode;
        const char* secondLink;
        const char* linkTo;
        gid_t fileGroup;  // kNoGroup stands for the group of the user who reads
        mode_t fileMode;
        bool honoured;
    } cases[] = {
        {"the user's own", kNobody, 0600, nullptr, nullptr, kNoGroup, 0644, true},
        {"another user's", kDaemon, 0644, nullptr, nullptr, kNoGroup, 0644, false},
        {"group-writable", kNobody, 0620, nullptr, nullptr, kNoGroup, 0644, false},
        {"writable by all", kNobody, 0666, nullptr, nullptr, kNoGroup, 0644, false},
        {"with a second link", kNobody, 0600, "copy", nullptr, kNoGroup, 0644, false},
        {"a symbolic link to a journal", kNobody, 0600, nullptr, "elsewhere", kNoGroup, 0644,
         false},
        {"a group member's, of a group-writable file", kDaemon, 0644, nullptr, nullptr, kDaemon,
         0664, true},
        {"a member's, of a file that only its owner may write", kDaemon, 0644, nullptr, nullptr,
         kDaemon, 0644, false},
        {"a non-member's, of a group-writable file", kDaemon, 0644, nullptr, nullptr, kNoGroup,
         0664, false},
        {"anyone's, of a file writable by all", kDaemon, 0644, nullptr, nullptr, kNoGroup, 0666,
         true},
        {"a member's, group-writable itself", kDaemon, 0664, nullptr, nullptr, kDaemon, 0664,
         false},
    };
    for (const bool asNobody : {false, true}) {
        const uid_t user = asNobody ? kNobody : 0;
        for (const auto& c : cases) {
            const std::string name = std::string(c.name) + (asNobody ? ", as nobody" : ", as root");
            fs::remove(kJournal);
            fs::remove("copy");
            WriteBytes("c5ee.ini", kOld);
            ASSERT_EQ(::chown(".", user, user), 0);
            ASSERT_EQ(::chown("c5ee.ini", user, c.fileGroup == kNoGroup ? user : c.fileGroup), 0);
            ASSERT_EQ(::chmod("c5ee.ini", c.fileMode), 0);
            const uid_t owner = c.journalOwner == kNobody ? user : c.journalOwner;
            if (c.linkTo) {
                ASSERT_EQ(::chown(c.linkTo, owner, owner), 0);
                fs::create_symlink(c.linkTo, kJournal);
                ASSERT_EQ(::lchown(kJournal.c_str(), owner, owner), 0);
            } else {
                WriteBytes(kJournal, testing::ForgedJournal());
                ASSERT_EQ(::chown(kJournal.c_str(), owner, owner), 0);
                ASSERT_EQ(::chmod(kJournal.c_str(), c.mode), 0);
                if (c.secondLink) fs::create_hard_link(kJournal, c.secondLink);
            }
            if (asNobody) {
                testing::RunAs(kNobody, kNoGroup, {kNoGroup}, [] {
                    Read();
                    return std::string();
                });
            } else {
                Read();
            }
            EXPECT_EQ(ReadBytes("c5ee.ini"), c.honoured ? kEvil : kOld) << name;
            EXPECT_EQ(Exists(kJournal), !c.honoured) << name;
        }
    }
}

// Something of another's, or not a file at all, under the journal's name beside the file: the
// save goes on with its journal in the state directory.
TEST_F(SaveJournalPosix, ANameTakenByAnotherSendsTheJournalToTheStateDirectory) {
    const struct {
        const char* name;
        void (*plant)();
    } cases[] = {
        {"a directory", [] { fs::create_directory(kJournal); }},
        {"a dangling symbolic link", [] { fs::create_symlink("/nonexistent/x", kJournal); }},
        {"a file writable by all",
         [] {
             WriteBytes(kJournal, "");
             fs::permissions(kJournal, fs::perms::all);
         }},
    };
    for (const auto& c : cases) {
        WriteBytes("c5ee.ini", kOld);
        fs::remove_all(kJournal);
        c.plant();
        const WriteResult result = Save();
        EXPECT_TRUE(result) << c.name << ": " << result.reason;
        EXPECT_EQ(ReadBytes("c5ee.ini"), kNew) << c.name;
        EXPECT_TRUE(Exists(kJournal)) << c.name;
    }
}

// A file of two links, whose journal goes to the state directory, when that directory is root's
// (as a command run with sudo leaves it): the journal goes beside the file where its directory
// takes one, and otherwise the save is refused, naming the state directory.
TEST_F(SaveJournalPosix, AStateDirectoryOfAnotherUserSendsTheJournalBesideTheFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "setting up another user's directory takes root";
    fs::permissions(dir.path().parent_path(), fs::perms::all);
    const fs::path state = dir.path() / "state" / "morvane";
    fs::create_directories(state);
    fs::permissions(state, fs::perms::owner_all);
    fs::permissions(dir.path() / "state", fs::perms::all);
    fs::create_hard_link("c5ee.ini", "other.ini");
    ASSERT_EQ(::chown("c5ee.ini", kNobody, kNoGroup), 0);
    for (const bool dirTakesFiles : {true, false}) {
        WriteBytes("c5ee.ini", kOld);
        ASSERT_EQ(::chown(".", dirTakesFiles ? kNobody : 0, kNoGroup), 0);
        const std::string saved = testing::RunAs(kNobody, kNoGroup, {kNoGroup}, [] {
            const WriteResult result = Save();
            return result ? std::string("saved") : result.reason;
        });
        EXPECT_EQ(saved, dirTakesFiles ? "saved"
                                       : "Morvane's state directory, " + state.string() +
                                             ", where the journal of a save in place goes, "
                                             "cannot be written: access is denied");
        EXPECT_EQ(ReadBytes("other.ini"), dirTakesFiles ? kNew : kOld);
        EXPECT_FALSE(Exists(kJournal));
    }
}

// A start by a user who may read the file but not write it cannot put the file right: the journal
// stays, even where that user could remove it, for a start that may, which puts the old bytes
// back. (Where the file's directory refuses the user its search, the journal beside the file is
// out of that start's reach as well.)
TEST_F(SaveJournalPosix, AJournalStaysForTheNextStartWhileItsFileCannotBeOpened) {
    std::string torn = kOld;
    torn[kOld.find("1\n")] = '2';
    WriteBytes("c5ee.ini", torn);
    WriteBytes(kJournal, JournalOfTheSave());
    const auto readable = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                          fs::perms::others_read;
    fs::permissions("c5ee.ini", readable);
    fs::permissions(kJournal, readable);
    fs::permissions(".", fs::perms::all);
    const std::string file = File();
    const std::string opened = testing::RunAs(kNobody, kNoGroup, {kNoGroup}, [file] {
        const int fd = ::open(file.c_str(), O_RDWR);
        const bool refused = fd < 0 && errno == EACCES;
        if (fd >= 0) ::close(fd);
        files::RecoverInterruptedSave(file);
        return std::string(refused ? "refused" : "opened");
    });
    EXPECT_EQ(opened, "refused");
    EXPECT_TRUE(Exists(kJournal));
    EXPECT_EQ(ReadBytes("c5ee.ini"), torn);
    Read();
    EXPECT_EQ(ReadBytes("c5ee.ini"), kOld);
    EXPECT_FALSE(Exists(kJournal));
}

// A journal whose volume is not the file's device number, as a remount may give a file system
// another one: the inode number, the head and the lengths tell that it is about this file, which
// is put back. One of another inode number is about another file, which is left as it is.
TEST_F(SaveJournalPosix, AJournalIsAboutTheFileOfItsInodeNumberWhateverItsVolume) {
    std::string torn = kOld;
    torn[kOld.find("1\n")] = '2';
    const struct {
        const char* name;
        std::uint64_t volumeAdded;
        std::uint64_t inodeAdded;
        std::string after;
    } cases[] = {
        {"another volume", 1, 0, kOld},
        {"another inode number", 0, 1, torn},
    };
    for (const auto& c : cases) {
        WriteBytes("c5ee.ini", torn);
        WriteBytes(kJournal, JournalOfTheSave(c.volumeAdded, c.inodeAdded));
        fs::permissions(kJournal, fs::perms::owner_read | fs::perms::owner_write);
        Read();
        EXPECT_EQ(ReadBytes("c5ee.ini"), c.after) << c.name;
        EXPECT_FALSE(Exists(kJournal)) << c.name;
    }
}

// The journal of a file that was then deleted, and a new file given the same inode number, with
// the same head and the old length but another value (what the put-back takes for a torn file):
// born after the journal was written, it is left as it is, and the journal goes.
TEST_F(SaveJournalPosix, ANewFileGivenTheInodeNumberOfTheJournalsFileIsLeftAlone) {
    WriteBytes(kJournal, JournalOfTheSave());
    fs::permissions(kJournal, fs::perms::owner_read | fs::perms::owner_write);
    const timespec minuteAgo[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, kJournal.c_str(), minuteAgo, 0), 0);
    struct stat st {};
    ASSERT_EQ(::stat("c5ee.ini", &st), 0);
    fs::remove("c5ee.ini");
    const std::string other = "[Fieldbox]\nxpos=9\n[Other]\na=b\n";
    bool reused = false;
    for (int i = 0; i < 1000 && !reused; ++i) {
        const std::string name = "new" + std::to_string(i);
        WriteBytes(name, other);
        struct stat made {};
        reused = ::stat(name.c_str(), &made) == 0 && made.st_ino == st.st_ino;
        if (reused) fs::rename(name, "c5ee.ini");
    }
    if (!reused) GTEST_SKIP() << "this file system gave the inode number to no new file";
    Read();
    EXPECT_EQ(ReadBytes("c5ee.ini"), other);
    EXPECT_FALSE(Exists(kJournal));
}

// A torn file put back by the next start, whose writes make the kernel clear what a save in place
// gives back: the set-id bits for the file's unprivileged owner, file capabilities for root too.
TEST_F(SaveJournalPosix, ThePutBackKeepsSetIdBitsAndCapabilities) {
    if (::geteuid() != 0) GTEST_SKIP() << "setting up another user's file takes root";
    fs::permissions(dir.path().parent_path(), fs::perms::all);
    ASSERT_EQ(::chown(".", kNobody, kNoGroup), 0);
    std::string torn = kOld;
    torn[kOld.find("1\n")] = '2';
    // Version 2 capabilities: effective, CAP_NET_BIND_SERVICE permitted.
    const unsigned char capability[20] = {1, 0, 0, 2, 0, 4};
    for (const uid_t user : {kNobody, uid_t{0}}) {
        const std::string name = user == 0 ? "as root" : "as nobody";
        WriteBytes("c5ee.ini", torn);
        ASSERT_EQ(::chown("c5ee.ini", user, kNoGroup), 0);
        ASSERT_EQ(::chmod("c5ee.ini", 06775), 0);
        const bool capable = user == 0 && ::setxattr("c5ee.ini", "security.capability", capability,
                                                     sizeof capability, 0) == 0;
        WriteBytes(kJournal, JournalOfTheSave());
        ASSERT_EQ(::chown(kJournal.c_str(), user, kNoGroup), 0);
        ASSERT_EQ(::chmod(kJournal.c_str(), 0600), 0);
        if (user == 0) {
            Read();
        } else {
            testing::RunAs(user, kNoGroup, {kNoGroup}, [] {
                Read();
                return std::string();
            });
        }
        EXPECT_EQ(ReadBytes("c5ee.ini"), kOld) << name;
        EXPECT_FALSE(Exists(kJournal)) << name;
        struct stat st {};
        ::stat("c5ee.ini", &st);
        EXPECT_EQ(st.st_mode & 07777, 06775u) << name;
        if (capable) {
            unsigned char after[20] = {};
            EXPECT_EQ(::getxattr("c5ee.ini", "security.capability", after, sizeof after),
                      static_cast<ssize_t>(sizeof after));
            EXPECT_EQ(std::string(after, after + 20), std::string(capability, capability + 20));
        }
    }
}

// A save in place stopped by a crash after its first write took the set-id bits (of the file's
// unprivileged owner) or the file capabilities (root's too): the next start gives them back from
// the journal, whether it puts the torn file back or finds the whole new text.
TEST_F(SaveJournalPosix, ACrashedSaveInPlaceGetsBackSetIdBitsAndCapabilities) {
    if (::geteuid() != 0) GTEST_SKIP() << "setting up another user's file takes root";
    fs::permissions(dir.path().parent_path(), fs::perms::all);
    ASSERT_EQ(::chown(".", kNobody, kNoGroup), 0);
    // Version 2 capabilities: effective, CAP_NET_BIND_SERVICE permitted.
    const std::string capability("\1\0\0\2\0\4\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 20);
    const struct {
        const char* name;
        uid_t user;
        const char* xpos;
        std::string after;
    } cases[] = {
        {"set-id bits, torn", kNobody, "", kOld},
        {"set-id bits, the new text whole", kNobody, "22", kNew},
        {"capabilities, torn", 0, "", kOld},
        {"capabilities, the new text whole", 0, "22", kNew},
    };
    for (const auto& c : cases) {
        WriteBytes("c5ee.ini", kOld);
        ASSERT_EQ(::chown("c5ee.ini", c.user, kNoGroup), 0);
        ASSERT_EQ(::chmod("c5ee.ini", c.user == 0 ? 0775 : 06775), 0);
        if (c.user == 0 && ::setxattr("c5ee.ini", "security.capability", capability.data(),
                                      capability.size(), 0) != 0) {
            continue;  // this file system keeps no file capabilities
        }
        CrashedSave(c.user, kNoGroup, c.xpos);
        ASSERT_TRUE(Exists(kJournal)) << c.name;
        ASSERT_NE(ReadBytes("c5ee.ini"), kOld) << c.name;
        testing::RunAs(c.user, kNoGroup, {kNoGroup}, [] {
            Read();
            return std::string();
        });
        EXPECT_EQ(ReadBytes("c5ee.ini"), c.after) << c.name;
        EXPECT_FALSE(Exists(kJournal)) << c.name;
        struct stat st {};
        ::stat("c5ee.ini", &st);
        EXPECT_EQ(st.st_mode & 07777, c.user == 0 ? 0775u : 06775u) << c.name;
        if (c.user == 0) {
            std::string after(64, '\0');
            const ssize_t size =
                ::getxattr("c5ee.ini", "security.capability", after.data(), after.size());
            after.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
            EXPECT_EQ(after, capability) << c.name;
        }
    }
}

// A group member's save in place of a group-writable file of another owner, in a shared directory,
// stopped by a crash: the owner's next start puts the file back from the member's journal and the
// owner's save then builds on the old bytes. Where the owner may not read that journal, the owner's
// save is refused, naming it, and the member's next start puts the file back.
TEST_F(SaveJournalPosix, TheOwnerPutsBackAFileThatAGroupMembersCrashTore) {
    if (::geteuid() != 0) GTEST_SKIP() << "setting up other users' files takes root";
    fs::permissions(dir.path().parent_path(), fs::perms::all);
    constexpr uid_t kOwner = 1;  // "daemon", who is no member of the group "nogroup"
    ASSERT_EQ(::chown(".", kOwner, kNoGroup), 0);
    ASSERT_EQ(::chmod(".", 02775), 0);
    fs::create_directory("state");
    fs::permissions("state", fs::perms::all);
    const auto asOwner = [](bool save) {
        return testing::RunAs(kOwner, kOwner, {kOwner}, [save] {
            if (!save) {
                Read();
                return std::string("read");
            }
            const profile::KeyValue value{"xpos", "3"};
            const WriteResult result =
                profile::WriteStrings("Fieldbox", std::span(&value, 1), File());
            return result ? std::string("saved") : result.reason;
        });
    };
    const std::string savedByOwner = "[Fieldbox]\nxpos=3\n[Other]\na=b\n";
    for (const bool ownerMayRead : {true, false}) {
        const std::string name = ownerMayRead ? "readable" : "not readable by the owner";
        WriteBytes("c5ee.ini", kOld);
        ASSERT_EQ(::chown("c5ee.ini", kOwner, kNoGroup), 0);
        ASSERT_EQ(::chmod("c5ee.ini", ownerMayRead ? 0664 : 0660), 0);
        CrashedSave(kNobody, kNoGroup, "");
        ASSERT_TRUE(Exists(kJournal)) << name;
        const std::string torn = ReadBytes("c5ee.ini");
        ASSERT_NE(torn, kOld) << name;
        if (ownerMayRead) {
            asOwner(false);
            EXPECT_EQ(ReadBytes("c5ee.ini"), kOld) << name;
            EXPECT_FALSE(Exists(kJournal)) << name;
            EXPECT_EQ(asOwner(true), "saved") << name;
            EXPECT_EQ(ReadBytes("c5ee.ini"), savedByOwner) << name;
        } else {
            EXPECT_EQ(asOwner(true),
                      "a save of the file by nobody was interrupted, and its journal, " +
                          (dir.path() / kJournal).string() +
                          ", which puts the file right, cannot be read by this user")
                << name;
            EXPECT_EQ(ReadBytes("c5ee.ini"), torn) << name;
            testing::RunAs(kNobody, kNoGroup, {kNoGroup}, [] {
                Read();
                return std::string();
            });
            EXPECT_EQ(ReadBytes("c5ee.ini"), kOld) << name;
            EXPECT_FALSE(Exists(kJournal)) << name;
        }
    }
}

// A journal that a group member who may write the file planted, recording set-id bits that only
// the owner may set: the owner's start puts the torn bytes back, but gives the file none of those
// bits, which its writer could never have set.
TEST_F(SaveJournalPosix, AJournalGivesBackOnlyTheSetIdBitsItsWriterCouldSet) {
    if (::geteuid() != 0) GTEST_SKIP() << "setting up other users' files takes root";
    fs::permissions(dir.path().parent_path(), fs::perms::all);
    constexpr uid_t kOwner = 1;  // "daemon", who is no member of the group "nogroup"
    ASSERT_EQ(::chown(".", kOwner, kNoGroup), 0);
    ASSERT_EQ(::chmod(".", 0775), 0);
    std::string torn = kOld;
    torn[kOld.find("1\n")] = '2';
    WriteBytes("c5ee.ini", torn);
    ASSERT_EQ(::chown("c5ee.ini", kOwner, kNoGroup), 0);
    ASSERT_EQ(::chmod("c5ee.ini", 0664), 0);
    files::SaveJournal planted = files::DecodeJournal(JournalOfTheSave()).journal;
    planted.mode = 06775;
    WriteBytes(kJournal, Encoded(planted));
    ASSERT_EQ(::chown(kJournal.c_str(), kNobody, kNoGroup), 0);
    ASSERT_EQ(::chmod(kJournal.c_str(), 0644), 0);
    testing::RunAs(kOwner, kOwner, {kOwner}, [] {
        Read();
        return std::string();
    });
    EXPECT_EQ(ReadBytes("c5ee.ini"), kOld);
    EXPECT_FALSE(Exists(kJournal));
    struct stat st {};
    ::stat("c5ee.ini", &st);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
}

// A save in place by the file's unprivileged owner, whose writes make the kernel clear the set-id
// bits, and by root, whose writes clear the file capabilities: both are given back.
TEST_F(SaveJournalPosix, ASaveInPlaceKeepsSetIdBitsAndCapabilities) {
    if (::geteuid() != 0) GTEST_SKIP() << "setting up another user's file takes root";
    fs::permissions(dir.path().parent_path(), fs::perms::all);
    ASSERT_EQ(::chown(".", kNobody, kNoGroup), 0);
    ASSERT_EQ(::chown("c5ee.ini", kNobody, kNoGroup), 0);
    // Either bit alone is given back as well as both.
    for (const mode_t mode : {06775, 04775, 02775}) {
        WriteBytes("c5ee.ini", kOld);
        ASSERT_EQ(::chmod("c5ee.ini", mode), 0);
        const std::string saved = testing::RunAs(kNobody, kNoGroup, {kNoGroup}, [] {
            const WriteResult result = Save();
            return result ? std::string("saved") : result.reason;
        });
        EXPECT_EQ(saved, "saved") << std::oct << mode;
        struct stat st {};
        ::stat("c5ee.ini", &st);
        EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ(ReadBytes("c5ee.ini"), kNew) << std::oct << mode;
    }

    // Version 2 capabilities: effective, CAP_NET_BIND_SERVICE permitted.
    const unsigned char capability[20] = {1, 0, 0, 2, 0, 4};
    WriteBytes("c5ee.ini", kOld);
    ASSERT_EQ(::chmod("c5ee.ini", 06775), 0);
    if (::setxattr("c5ee.ini", "security.capability", capability, sizeof capability, 0) != 0) {
        GTEST_SKIP() << "this file system keeps no file capabilities";
    }
    ASSERT_TRUE(Save());
    unsigned char after[20] = {};
    EXPECT_EQ(::getxattr("c5ee.ini", "security.capability", after, sizeof after),
              static_cast<ssize_t>(sizeof after));
    EXPECT_EQ(std::string(after, after + 20), std::string(capability, capability + 20));
    struct stat st {};
    ::stat("c5ee.ini", &st);
    EXPECT_EQ(st.st_mode & 07777, 06775u);
    EXPECT_EQ(ReadBytes("c5ee.ini"), kNew);
}

// What a write would clear and the user could not set again: the save is refused before the file
// changes, and the bits and capabilities stay.
TEST_F(SaveJournalPosix, ASaveInPlaceThatWouldLoseSetIdBitsOrCapabilitiesIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "setting up another user's file takes root";
    fs::permissions(dir.path().parent_path(), fs::perms::all);
    ASSERT_EQ(::chown(".", kNobody, kNoGroup), 0);
    const unsigned char capability[20] = {1, 0, 0, 2, 0, 4};
    const struct {
        const char* name;
        uid_t owner;
        bool withCapability;
        const char* reason;
    } cases[] = {
        {"another owner's set-id file", 1, false,
         "its set-user-ID or set-group-ID bit would be lost, and only its owner may set it again"},
        {"the user's own file with capabilities", kNobody, true,
         "its file capabilities would be lost, and they cannot be set again: access is denied"},
    };
    for (const auto& c : cases) {
        WriteBytes("c5ee.ini", kOld);
        ASSERT_EQ(::chown("c5ee.ini", c.owner, kNoGroup), 0);
        ASSERT_EQ(::chmod("c5ee.ini", 06775), 0);
        if (c.withCapability &&
            ::setxattr("c5ee.ini", "security.capability", capability, sizeof capability, 0) != 0) {
            continue;  // this file system keeps no file capabilities
        }
        const std::string saved = testing::RunAs(kNobody, kNoGroup, {kNoGroup}, [] {
            const WriteResult result = Save();
            return result ? std::string("saved") : result.reason;
        });
        EXPECT_EQ(saved, c.reason) << c.name;
        EXPECT_EQ(ReadBytes("c5ee.ini"), kOld) << c.name;
        struct stat st {};
        ::stat("c5ee.ini", &st);
        EXPECT_EQ(st.st_mode & 07777, 06775u) << c.name;
        EXPECT_EQ(::getxattr("c5ee.ini", "security.capability", nullptr, 0) > 0, c.withCapability)
            << c.name;
        EXPECT_FALSE(Exists(kJournal)) << c.name;
    }
}

}  // namespace
}  // namespace morvane
