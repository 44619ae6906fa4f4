#pragma once

#include <QApplication>

class DesktopServices;

// The application object. An exception that leaves an event handler is shown in the default
// exception box and the loop goes on; Qt itself never sees it.
class KioskApplication : public QApplication {
public:
    KioskApplication(int& argc, char** argv);
    void SetExceptionBox(DesktopServices* desktop) { desktop_ = desktop; }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    DesktopServices* desktop_ = nullptr;
};

// The title of the message boxes.
inline constexpr const char16_t* ApplicationTitle = u"松霖区政务公开查询系统";
