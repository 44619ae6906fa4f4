#pragma once

#include <QString>

// The web engine the kiosk runs on, as its library reports it ("WebKitGTK 2.50.4"): a security
// update of the engine changes it without a new kiosk.
QString WebEngineVersion();
