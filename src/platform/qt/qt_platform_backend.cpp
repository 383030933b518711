// The Linux program's backend: the Qt application, the Qt backend and its session's end together.
#include <memory>

#include "platform/platform_backend.h"
#include "platform/qt/qt_application.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_session_end.h"

namespace morvane {

namespace {

// The application is made before the backend and outlives it.
class ApplicationBackend : private qt::QtApplication, public qt::QtBackend {
public:
    explicit ApplicationBackend(NoDisplay noDisplay) : QtApplication(noDisplay) {}

private:
    qt::SessionEnd sessionEnd_{*this};
};

}  // namespace

std::unique_ptr<Backend> CreatePlatformBackend(NoDisplay noDisplay) {
    return std::make_unique<ApplicationBackend>(noDisplay);
}

}  // namespace morvane
