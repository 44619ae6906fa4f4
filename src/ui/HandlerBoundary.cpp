/*
 * Runs a handler and turns what it throws into a message for the exception box, or for the
 * operator log if the box throws too.
 */
#include "ui/HandlerBoundary.h"

#include "core/OperatorLog.h"
#include "platform/DesktopServices.h"

#include <QString>

#include <exception>

void RunHandler(DesktopServices& desktop, const std::function<void()>& handler) noexcept {
    QString message;
    try {
        handler();
        return;
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    // The box itself must not let anything out either.
    try {
        desktop.ShowExceptionBox(message);
    } catch (...) {
        // Under noexcept, a throw from here ends the program.
        WriteOperatorLog(QStringLiteral("error: ") + message);
    }
}
