// The signal pipe that turns the end of a session into a close of the window.
#include "platform/qt/qt_session_end.h"

#include <fcntl.h>
#include <unistd.h>

namespace morvane::qt {

namespace {

// The ends of a session, and Ctrl+C in the terminal that started the program.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT};

}  // namespace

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
    for (const int ending : kEndingSignals) {
        // A signal ignored from the start stays ignored, as nohup and a shell's background jobs
        // ask.
        struct sigaction was = {};
        if (sigaction(ending, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
        sigaction(ending, &action, nullptr);
        handled_.push_back(ending);
    }
}

SessionEnd::~SessionEnd() {
    if (!notifier_) return;
    for (const int ending : handled_) signal(ending, SIG_DFL);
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
