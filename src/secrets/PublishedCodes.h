#pragma once

#include "core/KioskSettings.h"

#include <QList>

// The operator codes whose published defaults (printed in the documentation, the same on every
// kiosk) are still in force: a code left out of the settings file, or a hash made from the
// published code. One error per code, naming its key; never the code itself. Each check is one
// hash verification: call it off the UI thread.
QList<SettingsError> PublishedCodesInForce(const KioskSettings& settings);
