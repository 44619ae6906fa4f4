#include "KeypadThrottle.h"

#include <algorithm>

bool KeypadThrottle::Accepts(Time now) const {
    return !ignoredUntil_ || now >= *ignoredUntil_;
}

void KeypadThrottle::RecordWrong(Time now) {
    ++wrongInARow_;
    if (wrongInARow_ < WrongBeforeDelay)
        return;
    // Doubling stops well before the shift could overflow: 2^5 x 30 s is past the longest.
    const int doublings = std::min(wrongInARow_ - WrongBeforeDelay, 6);
    const std::chrono::seconds delay = std::min(FirstDelay * (1 << doublings), LongestDelay);
    ignoredUntil_ = now + delay;
}

void KeypadThrottle::RecordRight() {
    wrongInARow_ = 0;
    ignoredUntil_.reset();
}
