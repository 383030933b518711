// Plays a story on a driver and checks it against the table; names the tests after the stories.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "app/program_frame.h"
#include "support/sample_files.h"
#include "support/scratch_directory.h"
#include "support/user_stories.h"
#include "ui/position_procedure.h"

namespace morvane::testing {

// Puts the story's settings file into the scratch directory, which is the current one.
inline void PrepareStory(const Story& story) {
    if (!story.file) return;
    WriteBytes("c5ee.ini", story.file);
    if (story.readOnly) MakeReadOnly("c5ee.ini");
}

inline void ExpectStory(const Story& story, const Observed& seen, const ScratchDirectory& dir) {
    EXPECT_EQ(seen.exitCode, 0);
    ASSERT_EQ(seen.dialogs.size(), story.dialogs.size());
    for (std::size_t i = 0; i < story.dialogs.size(); ++i) {
        EXPECT_EQ(seen.dialogs[i].caption, story.dialogs[i].caption) << "dialog " << i;
        EXPECT_EQ(seen.dialogs[i].text, story.dialogs[i].text) << "dialog " << i;
    }
    EXPECT_EQ(seen.beeps, story.beeps);
    ASSERT_EQ(seen.looks.size(), story.looks.size());
    for (std::size_t i = 0; i < story.looks.size(); ++i)
        EXPECT_TRUE(LookMatches(story.looks[i], seen.looks[i]))
            << "look " << i << ": saw " << seen.looks[i] << ", expected " << story.looks[i];
    const char* after = story.fileAfter ? story.fileAfter : story.file;
    if (after) {
        EXPECT_EQ(ReadBytes("c5ee.ini"), after);
    } else {
        EXPECT_FALSE(std::filesystem::exists("c5ee.ini"));
    }
    EXPECT_EQ(ReadBytes(dir.windowsDirectory() / "morvane.INI"), kFreshOwnSettings)
        << "the own settings are written on every path";
}

// Runs the whole program as its entry point does on a backend that counts beeps.
template <typename Backend>
void RunProgramOn(Backend& backend, Observed& seen) {
    ErrorReporter errors;
    SettingsManager settings;
    seen.exitCode = RunProgram(errors, settings, [&](ErrorReporter& e) { Main(backend, e); });
    seen.beeps = backend.beeps;
}

// One story on a fresh driver, in a scratch directory of its own.
template <typename Driver>
void PlayAndCheck(const Story& story) {
    const ScratchDirectory dir;
    PrepareStory(story);
    Driver driver;
    ExpectStory(story, PlayStory(driver, story), dir);
}

// GoogleTest names a story by its name, not by its bytes.
inline void PrintTo(const Story& story, std::ostream* out) { *out << story.name; }

struct StoryName {
    std::string operator()(const ::testing::TestParamInfo<Story>& info) const {
        return info.param.name;
    }
};

}  // namespace morvane::testing
