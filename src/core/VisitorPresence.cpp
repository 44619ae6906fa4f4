/*
 * Decides from elapsed times alone, with no state or clock of its own; the notice rule asks the
 * presence rule first.
 */
#include "core/VisitorPresence.h"

Presence VisitorPresence(std::chrono::milliseconds sinceInput, std::chrono::seconds idleLimit) {
    return idleLimit.count() > 0 && sinceInput >= idleLimit ? Presence::Gone : Presence::There;
}

RefusalNotice DecideRefusalNotice(std::chrono::milliseconds sinceInput,
                                  std::optional<std::chrono::milliseconds> sinceDismissal,
                                  std::chrono::seconds idleLimit) {
    switch (VisitorPresence(sinceInput, idleLimit)) {
    case Presence::Gone:
        return RefusalNotice::Silent;
    case Presence::There:
        break;
    }
    // Both are ages: after a dismissing touch 30 s ago, a last input 30 s ago is that touch, one 5
    // s ago is newer.
    if (sinceDismissal && sinceInput >= *sinceDismissal)
        return RefusalNotice::Silent; // no touch since the dismissal
    return RefusalNotice::Shown;
}
