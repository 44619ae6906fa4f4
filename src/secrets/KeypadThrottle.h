#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// Slows down whoever tries codes at the keypad. An exit code of two digits from 1 to 5 has 25
// values; without a pause they can all be tried in a minute.
//
// After 5 wrong confirmations in a row, confirmations are ignored for a delay: 30 s after the
// fifth, doubling with each further wrong one up to 15 min. A right code ends the series. An
// ignored confirmation looks exactly like a wrong one, so the keypad tells a guesser nothing.
// Time is passed in: the wall clock, since the state outlives the kiosk (a restart must not
// give a guesser five fresh tries).
class KeypadThrottle {
public:
    using Time = std::chrono::system_clock::time_point;

    static constexpr int WrongBeforeDelay = 5;
    static constexpr std::chrono::seconds FirstDelay{30};
    static constexpr std::chrono::seconds LongestDelay{15 * 60};

    // Whether a confirmation made at `now` is to be checked at all.
    bool Accepts(Time now) const;
    // A checked confirmation matched no code.
    void RecordWrong(Time now);
    // A checked confirmation matched a code.
    void RecordRight();

    // The state as a short text for the state file, and back. A text that is not one of ours
    // (empty, cut, edited) gives a fresh throttle: no delay yet, never a failure. A delay that
    // reaches further than the longest from `now` (the clock was put back) ends at the longest.
    std::string ToText() const;
    static KeypadThrottle FromText(std::string_view text, Time now);

private:
    int wrongInARow_ = 0;
    std::optional<Time> ignoredUntil_;
};
