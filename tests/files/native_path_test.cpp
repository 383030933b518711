// Paths as text: split and joined as the system spells them, without the system.
#include "files/native_path.h"

#include <gtest/gtest.h>

#include <string>

namespace morvane::files {
namespace {

// Checks NativePath on text alone; no file is created or looked up. Each row of the table gives a
// path with the parent and filename expected from it, and rows with drive letters and shares apply
// on Windows only. A root keeps its separator as parent, a doubled separator vanishes from the
// parent, and a bare name has an empty parent.
TEST(NativePath, SplitsAndJoinsAsTheSystemSpellsPaths) {
    const struct {
        const char* path;
        const char* parent;
        const char* filename;
    } cases[] = {
        {"/home/me/c5ee.ini", "/home/me", "c5ee.ini"},
        {"/c5ee.ini", "/", "c5ee.ini"},
        {"dir//c5ee.ini", "dir", "c5ee.ini"},
        {"c5ee.ini", "", "c5ee.ini"},
#ifdef _WIN32
        {"C:\\IDE\\BIN\\c5ee.ini", "C:\\IDE\\BIN", "c5ee.ini"},
        {"C:\\c5ee.ini", "C:\\", "c5ee.ini"},
        {"C:/IDE/c5ee.ini", "C:/IDE", "c5ee.ini"},
        {"\\\\server\\share\\c5ee.ini", "\\\\server\\share", "c5ee.ini"},
#endif
    };
    for (const auto& c : cases) {
        const NativePath path(c.path);
        EXPECT_EQ(path.parent().utf8(), c.parent) << c.path;
        EXPECT_EQ(path.filename(), c.filename) << c.path;
    }
    const char separator = NativePath::kSeparator;
    // A join adds the system's separator only where one is needed: "/" already ends in one, and an
    // empty path must not turn the name into a path from the root.
    EXPECT_EQ((NativePath("dir") / "c5ee.ini").utf8(), std::string("dir") + separator + "c5ee.ini");
    EXPECT_EQ((NativePath("/") / "c5ee.ini").utf8(), "/c5ee.ini");
    EXPECT_EQ((NativePath() / "c5ee.ini").utf8(), "c5ee.ini");
}

}  // namespace
}  // namespace morvane::files
