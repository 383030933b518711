// Procedure-name bookkeeping of the error reporter.
#include "framework/error_reporter.h"

#include <algorithm>

namespace morvane {

void ErrorReporter::Open() { PROCNAMES.clear(); }

void ErrorReporter::EnterProcedure(std::string_view name) {
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    PROCNAMES.push_back({kThread, std::string(name)});
}

void ErrorReporter::LeaveProcedure() {
    const auto newest = std::find_if(PROCNAMES.rbegin(), PROCNAMES.rend(),
                                     [](const ProcName& p) { return p.THREAD == kThread; });
    // A reverse iterator's base() points one element past the one it names, so newest is advanced
    // first: with three entries of this thread, that yields index 2, the last. Leaving with
    // nothing entered changes nothing.
    if (newest != PROCNAMES.rend()) PROCNAMES.erase(std::next(newest).base());
}

void ErrorReporter::Close() {
    PROCNAMES.clear();
    PROCNAMES.shrink_to_fit();
}

}  // namespace morvane
