// A save in a process of its own, which its fault plan kills at a given file operation (the
// kill-point harness's child where there is no fork(), and the process whose file calls the
// durable-order test records); saves without end, for a parent that kills it at a moment of its
// own; on Windows also another program that holds a file open for a while.
#include <cstdlib>
#include <fstream>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#include "support/fault_plan.h"
#include "support/save_scenarios.h"

#ifdef _WIN32
// Holds the file with the sharing given, and says so by creating `<file>.held`.
int HoldFile(const char* file, int milliseconds, DWORD sharing) {
    const std::string name(file);
    const std::wstring wide(name.begin(), name.end());
    const HANDLE held = CreateFileW(wide.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) return 3;
    std::ofstream(name + ".held").put('x');
    Sleep(static_cast<DWORD>(milliseconds));
    CloseHandle(held);
    return 0;
}
#endif

// Saves the two value sets in turn, each save arranged as `save` asks, until it is killed, and says
// once its first save is done by creating `started`.
int SaveForever(const char* started, const char* save) {
    for (int i = 0;; ++i) {
        morvane::testing::ArrangeSave(save);
        morvane::PositionStore::Write(i % 2 ? morvane::testing::kOtherValues
                                            : morvane::testing::kSavedValues);
        if (i == 0) std::ofstream(started).put('x');
    }
}

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "loop") return SaveForever(argv[2], argv[3]);
#ifdef _WIN32
    // As a scanner does, sharing reading and writing but not deletion; as a program that shares
    // nothing; as an editor that shares everything.
    const struct {
        const char* how;
        DWORD sharing;
    } holds[] = {{"hold", FILE_SHARE_READ | FILE_SHARE_WRITE},
                 {"hold-unshared", 0},
                 {"hold-all", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}};
    for (const auto& hold : holds) {
        if (argc == 4 && std::string(argv[1]) == hold.how) {
            return HoldFile(argv[3], std::atoi(argv[2]), hold.sharing);
        }
    }
#endif
    if (argc != 3) return 2;
    morvane::files::fault::Reset();
    morvane::files::fault::KillAt(std::atoi(argv[1]));
    const std::string save = argv[2];
    if (save == "own") {
        morvane::testing::SaveOwnSettings();
    } else if (save == "cancelled") {
        // A run that is cancelled: the values read, and the bookkeeping read and written back.
        morvane::ToolboxPosition read;
        morvane::PositionStore::Read(read);
        morvane::testing::SaveOwnSettings();
    } else {
        morvane::testing::ArrangeSave(save);
        morvane::testing::SaveIdeFile();
    }
    return 0;
}
