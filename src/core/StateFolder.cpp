/*
 * Builds the path as text only; the folder is neither created nor checked for here.
 */
#include "core/StateFolder.h"

#include <QDir>

QString KioskStateFile(const QString& name) {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/kiosk/") + name;
}
