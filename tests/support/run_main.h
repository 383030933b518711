// The window procedure run once for a scripted person on a front-end's backend, as the program
// runs it, and the check that the person got through their script before the window closed.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "framework/error_reporter.h"
#include "toolkit/backend.h"
#include "ui/position_procedure.h"

namespace morvane::testing {

template <class Person>
void RunMainFor(Backend& backend, Person& person) {
    ErrorReporter errors;
    errors.Open();
    Main(backend, errors);
    person.finished();
    EXPECT_TRUE(person.done()) << "the window closed before the person was done";
}

// A native backend that counts how often the core asks it for the monitors' work areas.
template <class NativeBackend>
class WorkAreasCounted : public NativeBackend {
public:
    std::vector<ScreenRect> workAreas() override {
        ++asked;
        return NativeBackend::workAreas();
    }
    int asked = 0;
};

}  // namespace morvane::testing
