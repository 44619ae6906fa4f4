#pragma once

#include "KioskSettings.h"

#include <QString>

// What the exit keypad does with a confirmed entry.
enum class KeypadAction { Shutdown, Exit, Shell, Nothing };

// Compares the whole entry with the four codes in the fixed order: shutdown, service exit or
// exit, shell; the first match decides. Codes are hash strings; an empty or unset code matches
// nothing, and an empty entry matches no code.
KeypadAction DecideKeypad(const QString& enteredCode, const KioskSettings& settings);
