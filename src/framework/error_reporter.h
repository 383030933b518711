// The program-wide error reporter: here it records which procedure is running on which thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

class ErrorReporter {
public:
    struct ProcName {
        std::int32_t THREAD = 0;
        std::string NAME;
    };

    // The program's only thread.
    static constexpr std::int32_t kThread = 1;

    void Open();
    void EnterProcedure(std::string_view name);
    void LeaveProcedure();
    void Close();

    std::vector<ProcName> PROCNAMES;  // newest last
};

}  // namespace morvane
