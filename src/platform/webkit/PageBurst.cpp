/*
 * Counts requests that come soon after an answer; too many silence the page until Reset.
 */
#include "platform/webkit/PageBurst.h"

void PageBurst::Silence() {
    deaf_ = true;
}

bool PageBurst::Admit() {
    if (deaf_)
        return false;
    // Without an Answered call the timer stays invalid, so streak_ never passes 1.
    const bool following = sinceAnswered_.isValid() && sinceAnswered_.elapsed() < GapMs;
    streak_ = following ? streak_ + 1 : 1;
    deaf_ = streak_ > Heard;
    return !deaf_;
}

void PageBurst::Reset() {
    streak_ = 0;
    deaf_ = false;
    sinceAnswered_.invalidate();
}
