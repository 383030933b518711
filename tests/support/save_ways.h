// The ways a save can take, each set up on real files: a plain file replaced, and updates in place
// with their journal beside the file (a file of one link whose replacement cannot keep
// everything) or in Morvane's state directory (a file with a second hard link, a directory that
// takes no new file).
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>
#include <functional>
#include <string>

#include "files/file_system.h"
#include "support/scratch_directory.h"

namespace morvane::testing {

struct SaveWay {
    const char* name;
    // Sets the way up for `file`, which exists.
    void (*prepare)(const std::filesystem::path& file);
    // What the file's directory holds once the file is put right: no temporary file, no journal
    // (nullptr where the directory holds other files too).
    const char* listing;
    // What the saving process asks of the fault seam first (see ArrangeSave).
    const char* save = "ide";
};

inline void PlainFile(const std::filesystem::path&) {}

inline void SecondHardLink(const std::filesystem::path& file) {
    const auto other = std::filesystem::absolute(file).parent_path() / "other.ini";
    if (!std::filesystem::exists(other)) std::filesystem::create_hard_link(file, other);
}

inline const SaveWay kReplace{"replace", PlainFile, "c5ee.ini"};
inline const SaveWay kInPlaceLinked{"in place, a second hard link: journal in the state directory",
                                    SecondHardLink, "c5ee.ini other.ini"};
inline const SaveWay kInPlaceBeside{
    "in place, attributes a new file cannot be given: journal "
    "beside the file",
    PlainFile, "c5ee.ini", "ide-attributes-unkept"};
#ifdef _WIN32
// Wine grants every folder, so the refusal is the temporary's alone: the folder still takes the
// journal, which goes beside the file.
inline const SaveWay kInPlaceFolderRefuses{
    "in place, a folder that refuses the temporary file: journal beside the file", PlainFile,
    "c5ee.ini", "ide-refused"};
#else
inline void ClosedDirectory(const std::filesystem::path& file) {
    MakeReadOnly(std::filesystem::absolute(file).parent_path());
}
inline const SaveWay kInPlaceFolderRefuses{
    "in place, a directory that takes no new file: journal in the state directory", ClosedDirectory,
    "c5ee.ini"};
#endif

// Makes a fresh directory of its own the current one, for a way that changes its directory.
inline void EnterFreshDirectory(const ScratchDirectory& scratch, const SaveWay& way) {
    const auto fresh = scratch.path() / std::to_string(std::hash<std::string>{}(way.name));
    std::filesystem::create_directory(fresh);
    std::filesystem::current_path(fresh);
}

// The names in `file`'s directory that a save of it made: temporary files and journals.
inline std::string Leftovers(const std::filesystem::path& file) {
    const std::string prefix = "." + file.filename().string() + ".morvane-";
    std::string found;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix)) found += name + " ";
    }
    return found;
}

// The journals in Morvane's state directory.
inline std::string StateDirectoryListing() {
    std::error_code ec;
    const auto dir = FsPath(files::StateDirectory());
    return std::filesystem::exists(dir, ec) ? ListDirectory(dir) : "";
}

}  // namespace morvane::testing
