// The signal pipe that turns the end of a session into a close of the window.
#include "platform/qt/qt_session_end.h"

#include <fcntl.h>
#include <unistd.h>

namespace morvane::qt {

SessionEnd::SessionEnd(QtBackend& backend) {
    if (pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) return;
    writeEnd_ = fds_[1];
    notifier_ = std::make_unique<QSocketNotifier>(fds_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this, &backend] {
        char byte;
        while (read(fds_[0], &byte, 1) == 1) {
        }
        backend.endSession();
    });
    struct sigaction action = {};
    action.sa_handler = &SessionEnd::Signalled;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

SessionEnd::~SessionEnd() {
    if (!notifier_) return;
    signal(SIGTERM, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    writeEnd_ = -1;
    notifier_.reset();
    close(fds_[0]);
    close(fds_[1]);
}

void SessionEnd::Signalled(int) {
    const char byte = 1;
    if (writeEnd_ >= 0) (void)!write(writeEnd_, &byte, 1);
}

}  // namespace morvane::qt
