#pragma once

#include "core/KioskMetrics.h"

typedef struct _GError GError;

// Why the engine could not reach a site, as one of a few reasons: the engine's own message
// names the host and varies with the library beneath, so it is no label.
UnreachableReason UnreachableReasonOf(const GError* error);
