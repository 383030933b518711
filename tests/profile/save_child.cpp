// A save in a process of its own, which its fault plan kills at a given file operation: the
// kill-point harness's child where there is no fork().
#include <cstdlib>
#include <string>

#include "profile/fault_injection.h"
#include "profile/save_scenarios.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    morvane::profile::fault::Reset();
    morvane::profile::fault::KillAt(std::atoi(argv[1]));
    if (std::string(argv[2]) == "own") {
        morvane::testing::SaveOwnSettings();
    } else {
        morvane::testing::SaveIdeFile();
    }
    return 0;
}
