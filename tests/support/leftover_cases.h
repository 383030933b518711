// The leftovers that interrupted saves of c5ee.ini leave beside it, planted with their ages, and
// what a start must make of them: the cases that the leftover tests of both systems share.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "store/position_store.h"
#include "support/save_scenarios.h"
#include "support/scratch_directory.h"

namespace morvane::testing {

inline const std::string kOldToolbox =
    "[Fieldbox]\r\nxpos=1\r\nypos=2\r\nwidth=3\r\nheight=4\r\n[Other]\r\na=b\r\n";
inline const std::string kNewToolbox =
    "[Fieldbox]\r\nxpos=-10\r\nypos=20\r\nwidth=300\r\nheight=400\r\n[Other]\r\na=b\r\n";

struct LeftoverCase {
    const char* name;
    bool file;
    std::vector<std::pair<std::string, int>> leftovers;  // name, age in seconds
    std::string held;                                    // by another program
    std::string newest;                                  // the leftover that holds the new values
    std::string linked;  // a leftover given a second hard link, kept.ini
    const char* listing;
    std::string bytes;  // of c5ee.ini; empty where it is missing
};

// Plants the case in the current directory, emptied first; only the leftover that is to take the
// file's place holds the new values, the others the old ones. Then runs `start`, which reads the
// file as a start does, holding `held` meanwhile where the case names one, and checks what it
// read and left.
inline void CheckLeftoverCase(const LeftoverCase& c,
                              const std::function<void(ToolboxPosition&)>& start) {
    namespace fs = std::filesystem;
    for (const auto& entry : fs::directory_iterator(".")) fs::remove(entry.path());
    if (c.file) WriteBytes("c5ee.ini", kOldToolbox);
    for (const auto& [name, age] : c.leftovers) {
        WriteBytes(name, name == c.newest ? kNewToolbox : kOldToolbox);
        fs::last_write_time(name, fs::file_time_type::clock::now() - std::chrono::seconds(age));
    }
    if (!c.linked.empty()) fs::create_hard_link(c.linked, "kept.ini");
    ToolboxPosition read;
    start(read);
    if (!c.held.empty()) fs::remove(c.held);
    EXPECT_EQ(ListDirectory("."), c.listing) << c.name;
    EXPECT_EQ(c.bytes.empty() ? "" : ReadBytes("c5ee.ini"), c.bytes) << c.name;
    const ToolboxPosition expected = c.bytes.empty()          ? ToolboxPosition{}
                                     : c.bytes == kNewToolbox ? kSavedValues
                                                              : kOtherValues;
    EXPECT_EQ(read, expected) << c.name;
}

}  // namespace morvane::testing
