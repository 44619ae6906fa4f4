#include "secrets/KeypadThrottle.h"

#include <algorithm>
#include <charconv>

namespace {

using std::chrono::seconds;

// The delay after a wrong confirmation that makes `counted` of them.
std::optional<seconds> DelayAfter(long long counted) {
    if (counted < KeypadThrottle::WrongBeforeDelay)
        return std::nullopt;
    // Doubling stops well before the shift could overflow: 2^5 x 30 s is past the longest.
    const long long doublings = std::min<long long>(counted - KeypadThrottle::WrongBeforeDelay, 6);
    return std::min<seconds>(KeypadThrottle::FirstDelay * (1LL << doublings),
                             KeypadThrottle::LongestDelay);
}

static_assert(KeypadThrottle::FirstDelay * (1 << (KeypadThrottle::WrongForLongestDelay -
                                                  KeypadThrottle::WrongBeforeDelay)) >=
                      KeypadThrottle::LongestDelay &&
                  KeypadThrottle::FirstDelay * (1 << (KeypadThrottle::WrongForLongestDelay - 1 -
                                                      KeypadThrottle::WrongBeforeDelay)) <
                      KeypadThrottle::LongestDelay,
              "WrongForLongestDelay is where the doubling reaches the longest delay");

// One "<name> <number>\n" line off the front of `text`.
bool ReadField(std::string_view& text, std::string_view name, long long& value) {
    if (!text.starts_with(name) || text.size() <= name.size() || text[name.size()] != ' ')
        return false;
    text.remove_prefix(name.size() + 1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data() || end == text.data() + text.size() ||
        *end != '\n' || value < 0)
        return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
    return true;
}

// Whole seconds since the epoch, rounded up: a time read back is never earlier than the one
// written, so neither a delay nor a count is cut short by the file.
long long FileSeconds(KeypadThrottle::WallTime wall) {
    return std::max<long long>(0, std::chrono::ceil<seconds>(wall.time_since_epoch()).count());
}

// How long before `wallNow` the file's time `fileSeconds` was; a time after it counts as now.
KeypadThrottle::WallTime::duration AgeAt(long long fileSeconds, KeypadThrottle::WallTime wallNow) {
    const auto sinceEpoch = wallNow.time_since_epoch();
    if (fileSeconds > std::chrono::floor<seconds>(sinceEpoch).count())
        return KeypadThrottle::WallTime::duration::zero();
    return sinceEpoch - seconds(fileSeconds);
}

// What a state file holds, in its own terms.
struct FileState {
    long long until = 0;            // seconds since the epoch, or 0: no delay
    std::vector<long long> wrongAt; // seconds since the epoch
    bool wrongFromNow = false;      // times unknown: they count from the reading
};

// "until <seconds since the epoch, or 0>\n" then one "wrong at <seconds since the epoch>\n" for
// each counted wrong confirmation.
std::optional<FileState> ReadState(std::string_view text) {
    FileState state;
    if (!ReadField(text, "until", state.until))
        return std::nullopt;
    while (!text.empty()) {
        long long at = 0;
        if (!ReadField(text, "wrong at", at))
            return std::nullopt;
        state.wrongAt.push_back(at);
    }
    return state;
}

// The version before: "wrong <count in a row>\nuntil <seconds since the epoch, or 0>\n". It kept
// no times. Its delay started at the last wrong one, so the count is taken as made then; a count
// without a delay has no time at all and counts from now (the kiosk would otherwise come back
// from the upgrade with fresh tries).
std::optional<FileState> ReadStateOfTheVersionBefore(std::string_view text) {
    long long wrong = 0;
    FileState state;
    if (!ReadField(text, "wrong", wrong) || !ReadField(text, "until", state.until) || !text.empty())
        return std::nullopt;
    const long long counted = std::min<long long>(wrong, KeypadThrottle::WrongForLongestDelay);
    const std::optional<seconds> delay = DelayAfter(wrong);
    const long long last = state.until > 0 && delay ? state.until - delay->count() : 0;
    state.wrongFromNow = last <= 0;
    state.wrongAt.assign(static_cast<std::size_t>(counted), std::max<long long>(last, 0));
    return state;
}

} // namespace

bool KeypadThrottle::Accepts(Time now) const {
    return !ignoredUntil_ || now >= *ignoredUntil_;
}

void KeypadThrottle::RecordWrong(Time now) {
    Forget(now);
    wrong_.push_back(now);
    if (wrong_.size() > std::size_t(WrongForLongestDelay))
        wrong_.erase(wrong_.begin());
    if (const std::optional<seconds> delay = DelayAfter(static_cast<long long>(wrong_.size())))
        ignoredUntil_ = now + *delay;
}

void KeypadThrottle::Forget(Time now) {
    std::erase_if(wrong_, [now](Time at) { return now - at >= Window; });
}

std::string KeypadThrottle::ToText(Time now, WallTime wallNow) const {
    const auto onWallClock = [&](Time at) {
        return wallNow + std::chrono::duration_cast<WallTime::duration>(at - now);
    };
    const long long until =
        ignoredUntil_ && *ignoredUntil_ > now ? FileSeconds(onWallClock(*ignoredUntil_)) : 0;
    std::string text = "until " + std::to_string(until) + "\n";
    for (const Time at : wrong_) {
        if (now - at < Window)
            text += "wrong at " + std::to_string(FileSeconds(onWallClock(at))) + "\n";
    }
    return text;
}

KeypadThrottle KeypadThrottle::FromText(std::string_view text, Time now, WallTime wallNow) {
    std::optional<FileState> state = ReadState(text);
    if (!state)
        state = ReadStateOfTheVersionBefore(text);
    KeypadThrottle throttle;
    if (!state)
        return throttle;
    std::sort(state->wrongAt.begin(), state->wrongAt.end());
    for (const long long at : state->wrongAt) {
        const auto age = state->wrongFromNow ? WallTime::duration::zero() : AgeAt(at, wallNow);
        if (age < Window)
            throttle.wrong_.push_back(now - std::chrono::duration_cast<Time::duration>(age));
    }
    if (throttle.wrong_.size() > std::size_t(WrongForLongestDelay))
        throttle.wrong_.erase(throttle.wrong_.begin(),
                              throttle.wrong_.end() - WrongForLongestDelay);
    // Compared in whole seconds first: a time far in the future would not fit the clock's units.
    const long long nowSeconds = std::chrono::floor<seconds>(wallNow.time_since_epoch()).count();
    if (state->until > nowSeconds + LongestDelay.count())
        throttle.ignoredUntil_ = now + LongestDelay;
    else if (state->until > 0 && seconds(state->until) > wallNow.time_since_epoch())
        throttle.ignoredUntil_ = now + std::chrono::duration_cast<Time::duration>(
                                           seconds(state->until) - wallNow.time_since_epoch());
    return throttle;
}
