// The folders that Morvane makes for its own files: the configuration folder of morvane.INI and
// the state directory of its journals are made for this user alone when missing, whatever the
// umask; folders that exist keep their mode.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "profile/profile.h"
#include "support/save_ways.h"
#include "support/scratch_directory.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using testing::WriteBytes;

mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

class OwnFolders : public ::testing::Test {
protected:
    void SetUp() override {
        umask_ = ::umask(022);
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_STATE_HOME"}) {
            const char* value = std::getenv(variable);
            saved_.push_back(value ? value : "");
        }
    }
    void TearDown() override {
        ::umask(umask_);
        setenv("XDG_CONFIG_HOME", saved_[0].c_str(), 1);
        setenv("XDG_STATE_HOME", saved_[1].c_str(), 1);
    }
    testing::ScratchDirectory dir;
    mode_t umask_ = 0;
    std::vector<std::string> saved_;
};

TEST_F(OwnFolders, AMissingFolderIsMadeForThisUserAloneAndAnExistingOneKeepsItsMode) {
    const fs::path base = dir.path().parent_path() / "home";
    const struct {
        const char* name;
        const char* variable;
        fs::path folder;  // what the variable names
        fs::path made;    // the folder Morvane makes in it
        void (*use)();    // what makes Morvane need it
    } cases[] = {
        {"the configuration folder", "XDG_CONFIG_HOME", base / "config", base / "config",
         [] { files::WindowsDirectory(); }},
        {"the state directory", "XDG_STATE_HOME", base / "state", base / "state" / "morvane",
         [] {
             WriteBytes("c5ee.ini", "[Fieldbox]\r\nxpos=1\r\n");
             testing::SecondHardLink("c5ee.ini");
             const profile::KeyValue kv{"xpos", "2"};
             EXPECT_TRUE(profile::WriteStrings("Fieldbox", std::span(&kv, 1), ".\\c5ee.ini"));
         }},
    };
    for (const auto& c : cases) {
        for (const bool exists : {false, true}) {
            const std::string at = std::string(c.name) + (exists ? ", existing" : ", missing");
            fs::remove_all(base);
            fs::remove("c5ee.ini");
            fs::remove("other.ini");
            setenv(c.variable, c.folder.c_str(), 1);
            if (exists) {
                fs::create_directories(c.made);
                fs::permissions(c.made, static_cast<fs::perms>(0755));
            }
            c.use();
            EXPECT_EQ(ModeOf(c.made), exists ? 0755u : 0700u) << at;
        }
    }
}

}  // namespace
}  // namespace morvane
