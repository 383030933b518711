// The Linux front-end: the toolkit's backend on Qt 6 Widgets.
#pragma once

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <map>
#include <memory>

#include "platform/qt/qt_screens.h"
#include "toolkit/backend.h"

namespace morvane::qt {

class QtBackend : public QObject, public Backend {
public:
    QtBackend();
    ~QtBackend() override;

    FontMetrics measureFont(const FontDeclaration& font) override;
    int textWidth(std::string_view text) override;
    ScreenRect desktop() override;
    std::vector<ScreenRect> workAreas() override { return DevicePixelWorkAreas(); }
    Size outerSize(Size client) override;
    void createWindow(const NativeWindow& window) override;
    Size showWindow() override;
    void moveWindow(Point position) override;
    void relayoutWindow(const NativeWindow& window) override;
    ScreenRect windowFrame() override;
    void destroyWindow() override;
    void setControlText(int control, std::string_view text, Selection selection) override;
    void markControl(int control, std::string_view reason) override;
    void setFocus(int control, FocusReason reason) override;
    void showMessage(const MessageDialog& dialog) override;
    void beep() override;
    void startTimer(int ms) override;
    void stopTimer() override;
    std::int64_t clockMs() override;
    void waitForInput(InputSink& sink) override;
    std::string clipboardText() override;
    void setClipboardText(std::string_view text) override;

    // The native window while it exists, for tests and screenshots.
    QWidget* window() const { return window_.get(); }
    QWidget* control(int number) const;
    bool windowVisible() const { return window_ && window_->isVisible(); }

    // The person's session ends (SIGTERM, SIGHUP, SIGINT): a message that is up goes as if dismissed, and
    // the window's close is reported as the window manager's would be.
    void endSession();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int controlOf(QObject* widget) const;
    bool handleMouse(int control, QEvent* event);

    QFont font_;
    std::unique_ptr<QWidget> window_;
    std::map<int, QPointer<QWidget>> controls_;
    QTimer timer_;
    InputSink* sink_ = nullptr;
    bool destroying_ = false;
    bool sessionEnded_ = false;    // a close not yet reported
    bool screensChanged_ = false;  // a change of the screens not yet reported
};

}  // namespace morvane::qt
