#include "ui/KioskApplication.h"

#include "core/KioskMetrics.h"
#include "core/OperatorLog.h"
#include "platform/DesktopServices.h"

#include <QMouseEvent>

#include <exception>

KioskApplication::KioskApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("kiosk"));
    // No display name: Qt would append it to every window title, which the windows use as
    // their names.
    setQuitOnLastWindowClosed(false);
}

bool KioskApplication::notify(QObject* receiver, QEvent* event) {
    // A touch on a kiosk window, counted once: at its window, before it reaches a widget.
    if (event->type() == QEvent::MouseButtonPress && receiver->isWindowType() &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        KioskMetrics::Instance().CountTouch();
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        if (desktop_)
            desktop_->ShowExceptionBox(message);
        else
            WriteOperatorLog(QStringLiteral("error: ") + message);
    } catch (...) {
        if (desktop_)
            desktop_->ShowExceptionBox(QStringLiteral("Unknown error"));
    }
    return false;
}
