// The fault plan of a test build: failing operations, one failure of each, and a kill point.
#include "files/fault_injection.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace morvane::files::fault {
namespace {

// Keeps one process-wide plan that FailNext, KillAt and RunBefore fill in and Inject consults.
// Inject counts first, then kills, runs the hook and looks up a failure, in that order, so a
// hook's action can still plan a failure for the operation it precedes.
struct Plan {
    std::vector<std::pair<Operation, int>> failing;
    int killAt = 0;
    int count = 0;
    std::optional<Operation> hooked;
    std::function<void()> action;
};

Plan& CurrentPlan() {
    static Plan plan;
    return plan;
}

}  // namespace

void FailNext(Operation operation, int error) {
    auto& failing = CurrentPlan().failing;
    // Planning the same operation again replaces its error.
    std::erase_if(failing, [&](const auto& planned) { return planned.first == operation; });
    failing.emplace_back(operation, error);
}

void KillAt(int n) { CurrentPlan().killAt = n; }

void RunBefore(Operation operation, std::function<void()> action) {
    CurrentPlan().hooked = operation;
    CurrentPlan().action = std::move(action);
}

void Reset() { CurrentPlan() = Plan{}; }

int Count() { return CurrentPlan().count; }

int Inject(Operation operation) {
    Plan& plan = CurrentPlan();
    // Counting starts at 1, so a killAt of 0 kills nothing.
    if (++plan.count == plan.killAt) {
#ifdef SIGKILL
        std::raise(SIGKILL);
#else
        std::_Exit(kKilledExitCode);
#endif
    }
    if (plan.hooked == operation) {
        // Cleared before the action runs, so an operation inside the action does not start it
        // again.
        plan.hooked.reset();
        std::exchange(plan.action, nullptr)();
    }
    const auto planned = std::find_if(plan.failing.begin(), plan.failing.end(),
                                      [&](const auto& p) { return p.first == operation; });
    if (planned == plan.failing.end()) return 0;
    const int error = planned->second;
    plan.failing.erase(planned);
    return error;
}

}  // namespace morvane::files::fault
