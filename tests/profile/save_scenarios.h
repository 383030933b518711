// The saves that the kill-point harness interrupts, shared with the process that runs them.
#pragma once

#include "framework/settings_manager.h"
#include "store/position_store.h"

namespace morvane::testing {

inline constexpr ToolboxPosition kSavedValues{-10, 20, 300, 400};

inline void SaveIdeFile() { PositionStore::Write(kSavedValues); }

inline void SaveOwnSettings() {
    SettingsManager settings;
    settings.Open("morvane.INI");
    settings.Close();
}

}  // namespace morvane::testing
