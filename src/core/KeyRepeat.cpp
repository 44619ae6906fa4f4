/*
 * Computes from elapsed time alone how many key repeats a held button owes.
 */
#include "core/KeyRepeat.h"

#include <algorithm>

namespace KeyRepeat {

qint64 RepeatsDueAfter(qint64 heldMs) {
    return heldMs < RepeatDelayMs ? 0 : (heldMs - RepeatDelayMs) / RepeatIntervalMs + 1;
}

int KeysDueAtTick(qint64 heldMs, int alreadySent) {
    // Held 345 ms with 2 sent: 5 are due, so 3 go.
    return int(std::clamp<qint64>(RepeatsDueAfter(heldMs) - alreadySent, 1, MaxKeysPerTick));
}

} // namespace KeyRepeat
