#pragma once

#include <QString>

#include <cstddef>

// How much work one Argon2id hash costs. A verification reuses the cost written into the hash
// string, so the cost chosen when a code is hashed is what the keypad pays at each confirmation.
struct PasscodeCost {
    unsigned long long opsLimit; // passes over memory
    std::size_t memLimit;        // bytes
};

// Chosen so that a confirmation, which checks all four codes, stays well under half a second on
// a kiosk PC (bench/passcode measures it; the README's figures).
inline constexpr PasscodeCost KioskPasscodeCost{5, std::size_t{32} * 1024 * 1024};

// The least libsodium accepts: for test fixtures only, where the cost would only slow the run.
inline constexpr PasscodeCost MinimalPasscodeCost{1, 8192};

// A salted Argon2id hash string ("$argon2id$v=19$m=...,t=...,p=1$salt$hash") of the code, or an
// empty string when the library cannot be used or the memory cannot be had.
QString HashPasscode(const QString& code, const PasscodeCost& cost = KioskPasscodeCost);

// Whether `entered` is the code that `hashString` was made from. An empty or malformed hash
// string matches nothing, and so does one that asks for more than the keypad can afford
// (CodeHashCost.h). Takes as long as the cost in the string: call it off the UI thread
// (KeypadVerifier).
bool VerifyPasscode(const QString& entered, const QString& hashString);
