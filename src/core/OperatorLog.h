#pragma once

#include <QString>

// The operator's log: one line on stderr per event worth knowing about on a kiosk nobody
// watches (a refused address, a renderer that died). Never given anything a visitor types.

enum class Refusal { Navigation, NewWindow };

// Writes "kiosk: <text>" and a line break. Control characters in the text are written as
// %XX escapes, so that one call always gives exactly one line whatever a page put into an
// address.
void WriteOperatorLog(const QString& text);

// "kiosk: refused navigation: <address>" or "kiosk: refused new window: <address>".
void LogRefusal(Refusal refusal, const QString& address);
