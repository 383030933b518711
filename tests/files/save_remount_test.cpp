// A save in place stopped by a crash on a file system that has another device number once it is
// mounted again, as an overlay, a btrfs subvolume or a network file system may after a reboot: the
// next start still finds the journal and puts the file back.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "profile/profile.h"
#include "support/fault_plan.h"
#include "support/run_as_user.h"
#include "support/scratch_directory.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
namespace fault = files::fault;
using testing::ReadBytes;
using testing::WriteBytes;

// Long enough that the new value, a single digit, leaves old bytes behind the new end until the
// file is cut to its new length.
const std::string kOld = "[Fieldbox]\nxpos=" + std::string(200, '7') + "\n[Other]\na=b\n";

// A save in place of `file` in a process of its own, stopped as by a crash after it wrote the new
// tail and before it cut the file to its new length.
void CrashedSave(const fs::path& file, bool replaceRefused) {
    const pid_t child = ::fork();
    if (child == 0) {
        fault::Reset();
        if (replaceRefused) fault::FailNext(fault::Operation::CopyAttributes, EPERM);
        fault::RunBefore(fault::Operation::Truncate, [] { ::_exit(0); });
        const profile::KeyValue value{"xpos", "1"};
        profile::WriteStrings("Fieldbox", std::span(&value, 1), file.string());
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
}

// In a mount namespace of its own: an overlay mounted, its file torn by a crashed save, the
// overlay mounted again with another device number, and the file read. "put back", else what went
// wrong, or "skip: " and why where this machine cannot show it.
std::string TornThenRemounted(const fs::path& root, const fs::path& journals, bool twoLinks) {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return "skip: no mount namespace: " + std::string(std::strerror(errno));
    }
    for (const char* name : {"lower", "upper", "work", "merged", "hold"})
        fs::create_directory(root / name);
    const fs::path merged = root / "merged";
    const std::string options = "lowerdir=" + (root / "lower").string() +
                                ",upperdir=" + (root / "upper").string() +
                                ",workdir=" + (root / "work").string();
    const auto mountOverlay = [&] {
        return ::mount("overlay", merged.c_str(), "overlay", 0, options.c_str()) == 0;
    };
    if (!mountOverlay()) return "skip: no overlay: " + std::string(std::strerror(errno));
    const fs::path file = merged / "c5ee.ini";
    WriteBytes(file, kOld);
    if (twoLinks) fs::create_hard_link(file, merged / "other.ini");
    struct stat before {};
    ::stat(file.c_str(), &before);
    CrashedSave(file, !twoLinks);
    if (ReadBytes(file) == kOld) return "the save was not stopped with the file torn";
    // Another mount takes the overlay's device number while it is away.
    ::umount(merged.c_str());
    ::mount("tmpfs", (root / "hold").c_str(), "tmpfs", 0, nullptr);
    const bool remounted = mountOverlay();
    struct stat after {};
    ::stat(file.c_str(), &after);
    std::string outcome;
    if (!remounted) {
        outcome = "skip: the overlay could not be mounted again";
    } else if (after.st_dev == before.st_dev) {
        outcome = "skip: the overlay kept its device number";
    } else {
        profile::ReadString("Fieldbox", "xpos", "", file.string());
        if (ReadBytes(file) != kOld) outcome = "the file was not put back";
        if (fs::exists(merged / ".c5ee.ini.morvane-journal") || !fs::is_empty(journals)) {
            outcome += " a journal was left";
        }
    }
    ::umount(merged.c_str());
    ::umount((root / "hold").c_str());
    return outcome.empty() ? "put back" : outcome;
}

TEST(SaveAfterRemount, AFileTornByACrashIsPutBackThoughItsDeviceNumberChanged) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting takes root";
    testing::ScratchDirectory dir;
    setenv("XDG_STATE_HOME", (dir.path() / "state").c_str(), 1);
    fs::create_directories(dir.path() / "state" / "morvane");
    const struct {
        const char* name;
        bool twoLinks;
    } cases[] = {
        {"one link, the journal beside the file", false},
        {"two links, the journal in the state directory", true},
    };
    for (const auto& c : cases) {
        const fs::path root = dir.path() / (c.twoLinks ? "linked" : "plain");
        fs::create_directory(root);
        const std::string outcome = testing::RunAs(0, 0, {0}, [&] {
            try {
                return TornThenRemounted(root, dir.path() / "state" / "morvane", c.twoLinks);
            } catch (const std::exception& e) {
                return std::string(e.what());
            }
        });
        if (outcome.starts_with("skip: ")) GTEST_SKIP() << outcome;
        EXPECT_EQ(outcome, "put back") << c.name;
    }
}

}  // namespace
}  // namespace morvane
