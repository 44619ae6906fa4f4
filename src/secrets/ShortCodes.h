#pragma once

#include "core/KioskSettings.h"

#include <QList>

// Codes shorter than this are found by a guesser at the keypad within two days, its delay
// notwithstanding (wrong codes of 1 to 3 digits: 155 tries; at most 104 a day get through).
inline constexpr int ShortestAdvisedCodeLength = 4;

// How many codes of the keypad's digits 1 to 5 are shorter than that: 5 + 25 + 125.
inline constexpr int ShorterCodeCount = [] {
    int count = 0;
    for (int length = 1, ofLength = 5; length < ShortestAdvisedCodeLength; ++length, ofLength *= 5)
        count += ofLength;
    return count;
}();

// The shutdown and shell codes that are shorter than ShortestAdvisedCodeLength digits. A hash
// does not tell the length of its code, so every shorter code is verified against each hash,
// on a few threads at once: at the kiosk's cost about 8 s of work on one core (seconds on
// kiosk-check's idle machine), far too long for the kiosk's start, so only kiosk-check asks.
// One error per code, naming its key; never the code itself. The two exit codes are left
// out: they end the kiosk as the main menu's exit button does, which is open to everyone.
QList<SettingsError> ShortCodesInForce(const KioskSettings& settings);
