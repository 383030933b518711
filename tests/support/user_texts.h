// Every text that a person reads in Morvane, written out once as they read it, for the tests that
// check what each front-end shows: they compare with these and not with the program's own
// constants, so that a slip in a caption or a message fails them.
#pragma once

#include <string>
#include <string_view>

namespace morvane::testing::user_text {

inline constexpr std::string_view kWindowCaption = "Morvane";

struct ControlText {
    int control;
    std::string_view text;
};

// The controls that show a text of their own, by number: the four prompts and the two buttons.
inline constexpr ControlText kControlTexts[] = {
    {2, "Fieldbox X position:"},
    {4, "Fieldbox Y position:"},
    {6, "Fieldbox Width:"},
    {8, "Fieldbox Height:"},
    {10, "Cancel"},
    {11, "Save"},
};

// The text that the control of that number shows; empty for one that shows none of its own.
constexpr std::string_view TextOf(int control) {
    for (const ControlText& shown : kControlTexts) {
        if (shown.control == control) return shown.text;
    }
    return {};
}

// The one button of every message dialog.
inline constexpr std::string_view kOk = "OK";

// A message dialog as a person reads it.
struct Message {
    std::string caption;
    std::string text;
    bool operator==(const Message&) const = default;
};

inline Message NoValues() {
    return {"Morvane - No values retrieved",
            "The program can not retrieve the information from c5ee.ini Check if you have this "
            "program located in the BIN directory as otherwise it will not work."};
}

inline Message Written() {
    return {"INI file updated",
            "Fieldbox position information has been written to c5ee.ini.  If you have Clarion5 "
            "running now, it will overwrite the changes when you exit."};
}

// The reason is the file layer's words, such as "the file is read-only".
inline Message NotWritten(std::string_view reason) {
    return {
        "Morvane - INI file not updated",
        "Fieldbox position information could not be written to c5ee.ini: " + std::string(reason) +
            ".  The file has been left unchanged. Remove the cause and press Save again, or "
            "press Cancel."};
}

}  // namespace morvane::testing::user_text
