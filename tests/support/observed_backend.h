// A real backend whose beeps and message dialogs are counted on their way to the windowing system.
#pragma once

#include <vector>

#include "toolkit/backend.h"

namespace morvane::testing {

template <typename Backend>
class ObservedBackend : public Backend {
public:
    void beep() override {
        ++beeps;
        Backend::beep();
    }
    void showMessage(const MessageDialog& dialog) override {
        dialogs.push_back(dialog);
        windowVisibleAtDialog.push_back(this->windowVisible());
        Backend::showMessage(dialog);
    }

    int beeps = 0;
    std::vector<MessageDialog> dialogs;
    std::vector<bool> windowVisibleAtDialog;
};

}  // namespace morvane::testing
