// The ends of a session, SIGTERM and SIGHUP, and SIGINT, carried from their handler to the event
// loop.
#pragma once

#include <QSocketNotifier>
#include <csignal>
#include <memory>
#include <vector>

#include "platform/qt/qt_backend.h"

namespace morvane::qt {

// The handler only writes a byte to a pipe; the loop reads it and ends the session as a close of
// the window. The default handlers are back once this is gone.
class SessionEnd {
public:
    explicit SessionEnd(QtBackend& backend);
    ~SessionEnd();
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

private:
    static void Signalled(int);
    static inline volatile std::sig_atomic_t writeEnd_ = -1;
    int fds_[2] = {-1, -1};
    std::vector<int> handled_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace morvane::qt
