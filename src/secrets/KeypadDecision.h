#pragma once

#include "core/KioskSettings.h"

#include <QString>

// What the exit keypad does with a confirmed entry. The two exit codes end the kiosk alike; the
// operator log tells which one it was.
enum class KeypadAction { Shutdown, ServiceExit, Exit, Shell, Nothing };

// Compares the whole entry with the four codes in the fixed order: shutdown, service exit,
// exit, shell; the first match decides. Codes are hash strings; an empty or unset code matches
// nothing, and an empty entry matches no code.
KeypadAction DecideKeypad(const QString& enteredCode, const KioskSettings& settings);
