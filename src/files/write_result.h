// The outcome of writing a settings file: success, or failure with a reason a person can read.
#pragma once

#include <string>
#include <utility>

namespace morvane {

struct WriteResult {
    bool ok = true;
    std::string reason;
    bool accessDenied = false;  // the system refused for lack of access rights
    bool fileChanged = false;   // the file is not as it was read: read it again before a retry

    static WriteResult Success() { return {}; }
    static WriteResult Failure(std::string why) { return {false, std::move(why)}; }
    explicit operator bool() const { return ok; }
};

}  // namespace morvane
