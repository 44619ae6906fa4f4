#pragma once

#include "core/KioskSettings.h"

// Settings of a test deployment: plausible sites and allow-list fragments, the built-in default
// code hashes, and the content directory given.
KioskSettings TestSettings(const QString& contentDir);
