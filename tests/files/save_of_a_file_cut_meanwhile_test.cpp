// A large file that another program cuts or rewrites while the save copies its bytes is read again
// and saved whole.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <system_error>

#include "files/fault_injection.h"
#include "profile/profile.h"
#include "support/fault_plan.h"
#include "support/scratch_directory.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
namespace fault = files::fault;
using testing::ListDirectory;
using testing::ReadBytes;
using testing::ScratchDirectory;
using testing::WriteBytes;

// What another program does to the file: cuts it to a size, or rewrites it longer; false where
// the system refused it.
bool CutTo(std::uintmax_t size) {
    std::error_code ec;
    fs::resize_file("c5ee.ini", size, ec);
    return !ec;
}
bool RewriteWith(const std::string& text) {
    std::ofstream out("c5ee.ini", std::ios::binary | std::ios::trunc);
    return out.write(text.data(), static_cast<std::streamsize>(text.size())).flush().good();
}

// A file of a megabyte, its [Fieldbox] section first.
std::string LargeIdeFile() {
    std::string text = "[Fieldbox]\r\nxpos=1\r\n[Editor]\r\n";
    for (int i = 0; text.size() < (std::size_t{1} << 20); ++i) {
        text += "Key" + std::to_string(i) + "=C:\\CLARION5\\LIBSRC\\value\r\n";
    }
    return text;
}

// What saving xpos=5 makes of `text`, which begins with LargeIdeFile's section.
std::string WithXpos5(std::string text) {
    if (text.starts_with("[Fieldbox]\r\nxpos=1")) return text.replace(17, 1, "5");
    return text.empty() ? "[Fieldbox]\r\nxpos=5\r\n" : text;
}

WriteResult SaveXpos5() {
    const profile::KeyValue kv{"xpos", "5"};
    return profile::WriteStrings("Fieldbox", std::span(&kv, 1), ".\\c5ee.ini");
}

// Another program cuts or rewrites the file while the save copies its bytes, after `chunks` 64 KiB
// chunks: the copy comes up short or is not what was read, and the save reads the file again
// instead of writing zeros or a mixture.
TEST(SaveOfAFileCutMeanwhile, AFileCutOrRewrittenWhileItIsCopiedIsReadAgainAndSavedWhole) {
    const std::string old = LargeIdeFile();
    const std::string longer = old + "[More]\r\nkey=value\r\n";
    // As an editor saving in place does: cut to a size, or rewritten whole.
    const struct {
        const char* name;
        std::function<bool()> otherProgram;
        std::string expected;
    } cases[] = {
        {"cut to nothing", [] { return CutTo(0); }, WithXpos5("")},
        {"cut to 100 bytes", [] { return CutTo(100); }, WithXpos5(old.substr(0, 100))},
        {"cut to 300 KiB", [] { return CutTo(300 << 10); }, WithXpos5(old.substr(0, 300 << 10))},
        {"rewritten longer", [&] { return RewriteWith(longer); }, WithXpos5(longer)},
    };
    for (int chunks : {0, 3}) {
        for (const auto& c : cases) {
            ScratchDirectory dir;
            WriteBytes("c5ee.ini", old);
            bool changed = false;
            std::function<void(int)> actAfter = [&](int left) {
                fault::RunBefore(fault::Operation::Write, [&, left] {
                    if (left > 0) return actAfter(left - 1);
                    changed = c.otherProgram();
                });
            };
            fault::Reset();
            actAfter(chunks);
            const WriteResult result = SaveXpos5();
            fault::Reset();
            const std::string at = std::string(c.name) + " after " + std::to_string(chunks);
            EXPECT_TRUE(changed) << at << ": the other program could not change the file";
            EXPECT_TRUE(result.ok) << at << ": " << result.reason;
            const std::string after = ReadBytes("c5ee.ini");
            EXPECT_EQ(after.find('\0'), std::string::npos) << at;
            EXPECT_TRUE(after == c.expected) << at;
            EXPECT_EQ(ListDirectory("."), "c5ee.ini") << at;
        }
    }
}

}  // namespace
}  // namespace morvane
