#pragma once

#include <QtGlobal>

// How a held page button repeats its key: once at the press, then after a delay at a fixed
// rate until it is released.
namespace KeyRepeat {

// The first repeat comes this long after the press...
inline constexpr int RepeatDelayMs = 300;
// ...and the next ones at this rate.
inline constexpr int RepeatIntervalMs = 10;
// While the engine scrolls a page with software rendering it starves the event loop, and a
// 10 ms timer then ticks far less often than it should. A tick that comes late sends the keys
// that fell due since the one before, so a held button still gives a key every 10 ms on
// average; the cap keeps a long stall (a modal box) from ending in a burst.
inline constexpr int MaxKeysPerTick = 8;

// Repeats due by the time the button has been held `heldMs`: none before the delay, then one
// at the delay and one more at every interval after it.
qint64 RepeatsDueAfter(qint64 heldMs);

// The keys one tick of the repeat timer sends, when the button has been held `heldMs` and
// `alreadySent` repeats have gone since the press: those that fell due, at least one (the tick
// itself is the repeat the timer promises) and at most MaxKeysPerTick.
int KeysDueAtTick(qint64 heldMs, int alreadySent);

} // namespace KeyRepeat
