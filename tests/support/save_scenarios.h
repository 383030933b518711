// The saves that the kill-point harness interrupts, shared with the process that runs them.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

#include <string_view>

#include "framework/settings_manager.h"
#include "store/position_store.h"
#include "support/fault_plan.h"

namespace morvane::testing {

inline constexpr ToolboxPosition kSavedValues{-10, 20, 300, 400};
// The values that a loop of saves alternates with kSavedValues.
inline constexpr ToolboxPosition kOtherValues{1, 2, 3, 4};

inline void SaveIdeFile() { PositionStore::Write(kSavedValues); }

// What a save asks of the fault seam first, for a way that the tests cannot set up for real:
// "ide-refused" a folder that refuses new files (Windows), "ide-no-state-directory" a state
// directory that takes no journal (Windows), "ide-attributes-unkept" an attribute that a new file
// cannot be given; "ide-own-choice" the way the program itself takes under Wine (Windows);
// "ide" nothing.
inline void ArrangeSave(std::string_view save) {
    namespace fault = files::fault;
#ifdef _WIN32
    if (save == "ide-own-choice") fault::ReplaceUnderWine(false);
    if (save == "ide-refused")
        fault::FailNext(fault::Operation::CreateTemporary, ERROR_ACCESS_DENIED);
    if (save == "ide-no-state-directory") {
        fault::FailNext(fault::Operation::CreateJournal, ERROR_PATH_NOT_FOUND);
    }
    if (save == "ide-attributes-unkept") {
        fault::FailNext(fault::Operation::CopyAttributes, ERROR_ACCESS_DENIED);
    }
#else
    if (save == "ide-attributes-unkept") fault::FailNext(fault::Operation::CopyAttributes, EPERM);
#endif
}

inline void SaveOwnSettings() {
    SettingsManager settings;
    settings.Open("morvane.INI");
    settings.Close();
}

}  // namespace morvane::testing
