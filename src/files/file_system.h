// The file layer's service, the one header of it that the layers above include: find a file, read
// it as no save can tear it, save it safely, put right what a crash left. Nothing of the journal's
// format comes with it.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_read.h"
#include "files/native_path.h"
#include "files/write_result.h"

namespace morvane::files {

// Makes the file hold the concatenated pieces, so that a crash at any moment leaves its old or its
// new bytes (once RecoverInterruptedSave has run). The file stays the file it was: where a new
// file renamed over it would keep its links, owner, group, mode and attributes, that is what
// happens; otherwise the file is updated in place behind a journal. A symbolic link is followed
// only where the protected-symlinks rule allows, and kept. A read-only file, one that cannot be
// inspected, opened or read, and anything but a regular file are refused with the reason.
// `basis` tells what the pieces were made from; where the file is not that, the save is refused
// with `fileChanged` set and nothing written, so that the caller reads the file again.
struct SaveBasis {
    enum class Expect {
        Anything,  // made from another file (a VirtualStore copy from its original)
        NoFile,    // made from nothing: the file is created only if it is still missing
        SameFile,  // made from the file that `stamp` describes, as it was then
    };
    Expect expect = Expect::Anything;
    FileStamp stamp;
};
WriteResult SaveFile(const NativePath& path, std::span<const std::string_view> pieces,
                     const SaveBasis& basis);

// The refusal of a save whose file is not what its text was made from.
inline WriteResult FileChangedFailure() {
    WriteResult result = WriteResult::Failure(
        "another program changed the file while it was being saved; its file was kept");
    result.fileChanged = true;
    return result;
}

// Puts right what a save of this file interrupted by a crash left: a journal is replayed (the file
// keeps its complete new bytes or gets its old ones back) and removed, and the save's temporary
// files that no running save holds are removed. Called before the file is read or written.
void RecoverInterruptedSave(const NativePath& path);

// The folders whose files an old program sees through its VirtualStore, and the store itself.
struct VirtualizedFolders {
    std::vector<NativePath> roots;
    NativePath store;  // %LOCALAPPDATA%\VirtualStore
};

// This system's folders: none where nothing is virtualized (only Windows virtualizes).
VirtualizedFolders SystemVirtualizedFolders();

// Reads the file as no save of it that runs meanwhile can tear: what interrupted saves left is put
// right first, and a read that met a running save in place, or a file that changed while it was
// read, is read again once the save is done; after about two seconds of a save that does not end,
// the bytes are those that its journal proves the file had before it.
FileRead ReadSettledFile(const NativePath& path);

// Waits, doing nothing, and tells the time since some fixed moment that no clock change moves: the
// system's own calls, which on Windows bring no threads library along.
void Pause(std::chrono::milliseconds time);
std::chrono::milliseconds Now();

// The directory that a bare settings file name denotes (created when missing).
NativePath WindowsDirectory();

// Where Morvane keeps a journal that cannot lie beside its file; a save creates it when needed.
NativePath StateDirectory();

// False for a name that this system cannot spell (on Windows, text that is not UTF-8).
bool IsUsableName(std::string_view name);

// `name`, which has a directory part, taken from the current directory: absolute, and without
// "." and ".." parts; nullopt with the reason when the current directory cannot be found.
std::optional<NativePath> AbsolutePath(std::string_view name, std::string& problem);

// True when something of that name exists (a symbolic link counts, wherever it points).
bool Exists(const NativePath& path);

// The names in the folder, none when it cannot be listed.
std::vector<std::string> NamesIn(const NativePath& folder);

// Creates the folder and those above it that are missing; a failure shows in the save that needs
// it.
void CreateDirectories(const NativePath& folder);

}  // namespace morvane::files
