#pragma once

#include "core/KioskSettings.h"

#include <memory>

// A published default code lets anyone who has read the documentation leave the kiosk: each
// one still in force is said in the operator log at every start ("warning: kiosk.ini: <key>:
// ..."). The check is three hash verifications (a few hundred ms of CPU), made on a thread of
// its own so that the start-up does not wait for them, at nice 10: low enough to leave the
// start-up's work the CPU, yet not starved when every core is busy (in the idle class the check
// waited a minute and more for a free core). The thread writes the lines itself, as soon as it
// has them, whether or not the event loop runs yet.
//
// The exit never waits for the check: the destructor leaves one still running behind. From then
// on it writes nothing and touches nothing but its own memory, so the process may end under it.
class PublishedCodesWarning {
public:
    explicit PublishedCodesWarning(const KioskSettings& settings);
    ~PublishedCodesWarning();
    PublishedCodesWarning(const PublishedCodesWarning&) = delete;
    PublishedCodesWarning& operator=(const PublishedCodesWarning&) = delete;

private:
    struct Check;
    std::shared_ptr<Check> check_;
};
