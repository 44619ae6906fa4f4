#pragma once

#include "Platform.h"

#include <QString>

class QWebEngineProfile;

// The desktop on X11: display modes through XRandR, input through Qt events and XTest,
// commands through QProcess. Works without X (offscreen) where it can.
class X11DesktopServices : public DesktopServices {
public:
    explicit X11DesktopServices(QString applicationTitle);

    bool SetDisplayResolution(int width, int height) override;
    QSize ScreenSize() override;
    void SendKeyDown(VirtualKey key) override;
    void ClickAtPointer(PointerButton button) override;
    QPoint GetPointerPos() override;
    void SetPointerPos(QPoint pos) override;
    void RunCommand(const QString& commandLine) override;
    void ShowNotice(const QString& text) override;
    void SetWorkingDirectory(const QString& path) override;
    QString ModuleFileName() override;
    void ShowExceptionBox(const QString& message) override;
    void Terminate() override;

private:
    QString title_;
};

// Browser controls over QtWebEngine, all sharing one off-the-record profile.
class WebEngineBrowserFactory : public BrowserFactory {
public:
    WebEngineBrowserFactory();
    std::unique_ptr<BrowserControl> Create(QWidget* site) override;
    QWebEngineProfile* Profile() const { return profile_; }

private:
    QWebEngineProfile* profile_;
};

// Resizes every top-level window marked as maximized to the screen's current size; Qt does
// not do it by itself after a display mode change.
void FitMaximizedWindows(QSize screen);
