#pragma once

#include <QString>

// The path of the kiosk's own file `name` in its state folder, kept from run to run:
// $XDG_STATE_HOME/kiosk/<name>, else ~/.local/state/kiosk/<name> (a relative $XDG_STATE_HOME
// is ignored, as the base directory rules say).
QString KioskStateFile(const QString& name);
