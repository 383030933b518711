// The Qt application of the program's one window, started on the display or ended with the reason.
#pragma once

#include <QApplication>
#include <memory>

#include "platform/platform_backend.h"

namespace morvane::qt {

// Connects to the display. Where there is none, noDisplay is called with the reason instead of
// Qt's own message and end.
class QtApplication {
public:
    explicit QtApplication(NoDisplay noDisplay);

private:
    // The program reads no arguments of Qt's, so Qt is given none.
    int argc_ = 1;
    char name_[8] = "morvane";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> application_;
};

}  // namespace morvane::qt
