// The texts of the position window's message dialogs.
#pragma once

#include <string>
#include <string_view>

namespace morvane::position_message {

// Wording for the three outcomes that the position window reports: values not read, values
// written, and values not written, the last with its reason put in at run time.
inline constexpr std::string_view kNoValuesCaption = "Morvane - No values retrieved";
inline constexpr std::string_view kNoValuesText =
    "The program can not retrieve the information from c5ee.ini Check if you have this program "
    "located in the BIN directory as otherwise it will not work.";
inline constexpr std::string_view kWrittenCaption = "INI file updated";
inline constexpr std::string_view kWrittenText =
    "Fieldbox position information has been written to c5ee.ini.  If you have Clarion5 running "
    "now, it will overwrite the changes when you exit.";
inline constexpr std::string_view kNotWrittenCaption = "Morvane - INI file not updated";

// Copies the reason into a new string, so the caller's view need not outlive the call. The full
// stop after the reason is added here, so a reason comes without one: "access is denied", for
// example.
inline std::string NotWrittenText(std::string_view reason) {
    return "Fieldbox position information could not be written to c5ee.ini: " +
           std::string(reason) +
           ".  The file has been left unchanged. Remove the cause and press Save again, or press "
           "Cancel.";
}

}  // namespace morvane::position_message
