#pragma once

#include <QString>

// The name of the user the kiosk runs as (its effective user), or the user's number when the
// system has no entry for it: what a permission problem is reported against.
QString EffectiveUserName();
