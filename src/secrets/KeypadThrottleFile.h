#pragma once

#include "secrets/KeypadThrottle.h"

#include <QString>

// Where the keypad's throttle is kept between runs of the kiosk: the kiosk user's state folder
// ($XDG_STATE_HOME, else ~/.local/state), in kiosk/keypad.
QString KeypadThrottleFilePath();

// The throttle as the file holds it; a missing, unreadable or corrupt file is a fresh throttle.
// `now` and `wallNow` are the same moment on the two clocks (KeypadThrottle::FromText).
KeypadThrottle LoadKeypadThrottle(const QString& path, KeypadThrottle::Time now,
                                  KeypadThrottle::WallTime wallNow);

// Writes the throttle whole (a crash leaves the old file or the new one, never half of one),
// readable by the kiosk's user only. A failure goes to the operator log; the throttle holds
// for this run all the same.
void SaveKeypadThrottle(const QString& path, const KeypadThrottle& throttle,
                        KeypadThrottle::Time now, KeypadThrottle::WallTime wallNow);
