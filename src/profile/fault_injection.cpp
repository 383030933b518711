// The fault plan of a test build: one failing operation, or a kill point, at a time.
#include "profile/fault_injection.h"

#include <csignal>
#include <cstdlib>
#include <optional>
#include <utility>

namespace morvane::profile::fault {
namespace {

// Keeps one process-wide plan that Inject consults before an operation: it counts the call, may
// kill the process, runs a pending action, then returns the planned error, or 0 to let the
// operation go ahead.
struct Plan {
    std::optional<Operation> failing;
    int error = 0;
    int killAt = 0;
    int count = 0;
    std::optional<Operation> acting;
    std::function<void()> action;
};

Plan& CurrentPlan() {
    static Plan plan;
    return plan;
}

}  // namespace

void FailNext(Operation operation, int error) {
    CurrentPlan().failing = operation;
    CurrentPlan().error = error;
}

void KillAt(int n) { CurrentPlan().killAt = n; }

void RunBefore(Operation operation, std::function<void()> action) {
    CurrentPlan().acting = operation;
    CurrentPlan().action = std::move(action);
}

void Reset() { CurrentPlan() = Plan{}; }

int Count() { return CurrentPlan().count; }

int Inject(Operation operation) {
    Plan& plan = CurrentPlan();
    // The count is raised first, so KillAt(3) strikes on the third call after Reset, and a killAt
    // of 0 stays idle.
    if (++plan.count == plan.killAt) {
#ifdef SIGKILL
        std::raise(SIGKILL);
#else
        std::_Exit(kKilledExitCode);
#endif
    }
    if (plan.acting == operation) {
        // Disarmed and moved out before it runs, so the action may itself call Inject or
        // RunBefore.
        plan.acting.reset();
        const auto action = std::move(plan.action);
        action();
    }
    if (plan.failing != operation) return 0;
    plan.failing.reset();
    return plan.error;
}

}  // namespace morvane::profile::fault
