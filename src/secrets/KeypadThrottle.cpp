#include "KeypadThrottle.h"

#include <algorithm>
#include <charconv>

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

namespace {

// "wrong <count>\nuntil <seconds since the epoch, or 0>\n"
bool ReadField(std::string_view& text, std::string_view name, long long& value) {
    if (!text.starts_with(name) || text.size() <= name.size() || text[name.size()] != ' ')
        return false;
    text.remove_prefix(name.size() + 1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data() || end == text.data() + text.size() ||
        *end != '\n')
        return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
    return true;
}

} // namespace

std::string KeypadThrottle::ToText() const {
    using std::chrono::seconds;
    // Whole seconds, rounded up: the delay is never cut short by the file.
    const long long until =
        ignoredUntil_ ? std::chrono::ceil<seconds>(ignoredUntil_->time_since_epoch()).count() : 0;
    return "wrong " + std::to_string(wrongInARow_) + "\nuntil " + std::to_string(until) + "\n";
}

KeypadThrottle KeypadThrottle::FromText(std::string_view text, Time now) {
    long long wrong = 0;
    long long until = 0;
    KeypadThrottle throttle;
    if (!ReadField(text, "wrong", wrong) || !ReadField(text, "until", until) || !text.empty() ||
        wrong < 0 || until < 0)
        return throttle;
    // Past the point where the delay stops growing, the count no longer matters.
    throttle.wrongInARow_ = static_cast<int>(std::min<long long>(wrong, 1000));
    if (until > 0) {
        const auto longest = std::chrono::seconds(LongestDelay);
        const auto since = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch());
        const long long cap = since.count() + longest.count();
        throttle.ignoredUntil_ = Time(std::chrono::seconds(std::min(until, cap)));
    }
    return throttle;
}
