#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Slows down whoever tries codes at the keypad. An exit code of two digits from 1 to 5 has 25
// values; without a pause they can all be tried in a minute.
//
// Wrong confirmations count for 24 hours after they were made. Once 5 of them count, each wrong
// one is followed by a delay in which confirmations are ignored: 30 s after the fifth, doubling
// with each further one up to 15 min. Only time forgives: a right code changes nothing (the exit
// code ends the kiosk, and the kiosk comes back at once), so after four wrong tries and the exit
// code the next wrong try is the fifth. At most 104 codes can be tried in any 24 hours. An ignored
// confirmation looks exactly like a wrong one, so the keypad tells a guesser nothing.
//
// Time is passed in. The running throttle follows a monotonic clock, so that a clock set back
// or forward while the kiosk runs neither stretches a delay nor cuts it short. The state file
// holds wall-clock times, since the state outlives the kiosk (a restart must not give a guesser
// fresh tries) and the monotonic clock starts again with the computer.
class KeypadThrottle {
public:
    using Time = std::chrono::steady_clock::time_point;
    using WallTime = std::chrono::system_clock::time_point;

    static constexpr int WrongBeforeDelay = 5;
    static constexpr std::chrono::seconds FirstDelay{30};
    static constexpr std::chrono::seconds LongestDelay{15 * 60};
    static constexpr std::chrono::hours Window{24};
    // From this many counted wrong confirmations on, the delay is the longest: more of them
    // change nothing, so no more are kept.
    static constexpr int WrongForLongestDelay = 10;

    // Whether a confirmation made at `now` is to be checked at all.
    bool Accepts(Time now) const;
    // A checked confirmation matched no code.
    void RecordWrong(Time now);

    // The state as a short text for the state file, and back; `now` and `wallNow` are the same
    // moment on the two clocks. A text that is not one of ours (empty, cut, edited) gives a
    // fresh throttle: no delay yet, never a failure. A time after `wallNow` (the clock was put
    // back since) counts as `wallNow`, and a delay reaches no further than the longest from it.
    // The text of the version before, a count and the end of the delay, is read too.
    std::string ToText(Time now, WallTime wallNow) const;
    static KeypadThrottle FromText(std::string_view text, Time now, WallTime wallNow);

private:
    // Drops the wrong confirmations that no longer count at `now`.
    void Forget(Time now);

    // The counted wrong confirmations, oldest first; no more than WrongForLongestDelay.
    std::vector<Time> wrong_;
    std::optional<Time> ignoredUntil_;
};
