// The fault plan of the tests: failing operations, one failure of each, and a kill point.
#include "support/fault_plan.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace morvane::files::fault {
namespace {

// Keeps the one plan of the process and answers the file layer's hook from it. Planning a failure,
// a kill or an action installs Planned() as the hook, and so does Reset(). An operation that asks
// it is counted first, may then kill the process or run the planned action, and gets its planned
// error or 0.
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

int Planned(Operation operation) {
    Plan& plan = CurrentPlan();
    // The count is at least 1 here, so a killAt of 0 kills nothing.
    if (++plan.count == plan.killAt) {
#ifdef SIGKILL
        std::raise(SIGKILL);
#else
        std::_Exit(kKilledExitCode);
#endif
    }
    // The hook and its action are cleared before the action runs, so file operations inside it
    // cannot start it again.
    if (plan.hooked == operation) {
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

// Before any test runs.
[[maybe_unused]] const bool kReplacingUnderWine = (replaceWherePermissionsAreLost = true);

// The plan, once a test has one, is what every operation asks.
Plan& PlanInForce() {
    hook = Planned;
    return CurrentPlan();
}

}  // namespace

void FailNext(Operation operation, int error) {
    auto& failing = PlanInForce().failing;
    // A new error for the same operation replaces the one still waiting.
    std::erase_if(failing, [&](const auto& planned) { return planned.first == operation; });
    failing.emplace_back(operation, error);
}

void KillAt(int n) { PlanInForce().killAt = n; }

void RunBefore(Operation operation, std::function<void()> action) {
    PlanInForce().hooked = operation;
    CurrentPlan().action = std::move(action);
}

void ReplaceUnderWine(bool replace) { replaceWherePermissionsAreLost = replace; }

// The hook stays installed, so counting goes on from 0.
void Reset() { PlanInForce() = Plan{}; }

int Count() { return CurrentPlan().count; }

}  // namespace morvane::files::fault
