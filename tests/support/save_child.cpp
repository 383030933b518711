// A save in a process of its own, which its fault plan kills at a given file operation (the
// kill-point harness's child where there is no fork(), and the process whose file calls the
// durable-order test records); on Windows also another program that holds a file open for a while.
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include <fstream>
#endif

#include "files/fault_injection.h"
#include "support/save_scenarios.h"

#ifdef _WIN32
// Holds the file as a scanner does, sharing reading and writing but not deletion, and says so
// by creating `<file>.held`.
int HoldFile(const char* file, int milliseconds) {
    const std::string name(file);
    const std::wstring wide(name.begin(), name.end());
    const HANDLE held = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) return 3;
    std::ofstream(name + ".held").put('x');
    Sleep(static_cast<DWORD>(milliseconds));
    CloseHandle(held);
    return 0;
}
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    if (argc == 4 && std::string(argv[1]) == "hold") return HoldFile(argv[3], std::atoi(argv[2]));
#endif
    if (argc != 3) return 2;
    morvane::files::fault::Reset();
    morvane::files::fault::KillAt(std::atoi(argv[1]));
    const std::string save = argv[2];
    if (save == "own") {
        morvane::testing::SaveOwnSettings();
    } else {
        morvane::testing::ArrangeSave(save);
        morvane::testing::SaveIdeFile();
    }
    return 0;
}
