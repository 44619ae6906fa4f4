#pragma once

#include "platform/DesktopServices.h"

#include <QString>
#include <QStringList>

#include <memory>

class VisitorInput;

// The desktop on X11: display modes through XRandR, input through Qt events and XTest,
// commands through QProcess. Works without X (offscreen) where it can.
class X11DesktopServices : public DesktopServices {
public:
    explicit X11DesktopServices(QString applicationTitle);
    ~X11DesktopServices() override;

    // A command line that is meant to stay open (the operator's terminal): one that ends within
    // a second is reported as not started.
    void ExpectStaysOpen(const QString& commandLine) { staysOpen_ << commandLine; }

    bool SetDisplayResolution(int width, int height) override;
    std::optional<DisplayMode> ReadDisplayMode() override;
    bool SetDisplayMode(const DisplayMode& mode) override;
    QSize ScreenSize() override;
    QPoint ScreenOrigin() override;
    void SendKeyDown(VirtualKey key) override;
    void ClickAtPointer(PointerButton button) override;
    QPoint GetPointerPos() override;
    void SetPointerPos(QPoint pos) override;
    void RunCommand(const QString& commandLine) override;
    void ShowNotice(const QString& text) override;
    void SetWorkingDirectory(const QString& path) override;
    QString ModuleFileName() override;
    std::chrono::milliseconds SinceLastInput() override;
    bool OnVisitorInput(std::function<void()> handler) override;
    std::optional<int> CountScreenColours() override;
    void ForgetVisitorInput() override;
    bool SetScreenPower(ScreenPower power) override;
    void ShowExceptionBox(const QString& message) override;
    void Terminate() override;
    // Whether the kiosk was asked to end. A quit that comes before the event loop runs (a signal
    // during start-up's mode switch, which serves events) does nothing in Qt: whoever starts the
    // loop asks this first.
    bool EndAsked() const { return endAsked_; }

private:
    QString title_;
    bool endAsked_ = false;
    QStringList staysOpen_;
    // Null without a display.
    std::unique_ptr<VisitorInput> visitorInput_;
    // The keyboard's locked modifiers and group at start, which a visitor may have changed.
    unsigned int startLockedModifiers_ = 0;
    int startLockedGroup_ = 0;
};
