// The settings files that the tests start from.
#pragma once

namespace morvane::testing {

// The IDE's settings with the four toolbox values, none of them 0, in the form the store writes.
inline constexpr const char* kFourValues =
    "[Fieldbox]\r\nxpos=10\r\nypos=20\r\nwidth=300\r\nheight=400\r\n";

// What every run leaves in the own settings file when it found none.
inline constexpr const char* kFreshOwnSettings = "[__Dont_Touch_Me__]\r\nSectors=0\r\n";

}  // namespace morvane::testing
