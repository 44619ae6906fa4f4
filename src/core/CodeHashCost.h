#pragma once

#include <QString>

#include <optional>

// The cost an Argon2id hash string asks of every verification. A verification pays the cost
// written into the string, so a hand-edited "t=999" or "m=4194304" makes each confirmation at
// the keypad run for minutes or allocate gigabytes.
struct CodeHashCost {
    qint64 memoryKiB = 0; // m
    qint64 passes = 0;    // t
};

// The most the kiosk accepts: twice the memory and twice the passes of what kiosk-passcode
// writes (m=32 MiB, t=5), about four times its verification time.
inline constexpr qint64 MaxCodeHashMemoryKiB = 64 * 1024;
inline constexpr qint64 MaxCodeHashPasses = 10;

// The cost of a whole Argon2id hash string as kiosk-passcode prints it
// ("$argon2id$v=19$m=...,t=...,p=...$<salt>$<hash>"), or nothing when the text is not one.
std::optional<CodeHashCost> ParseCodeHashCost(const QString& hashString);

// Whether a verification at this cost is one the keypad can afford.
bool IsAffordable(const CodeHashCost& cost);
