#pragma once

#include <QString>

// The operator's log: one line on stderr per event worth knowing about on a kiosk nobody
// watches (a refused address, a renderer that died). Never given anything a visitor types.

enum class Refusal { Navigation, NewWindow };

// Writes "kiosk: <text>" and a line break. Control characters in the text are written as
// %XX escapes, so that one call always gives exactly one line whatever a page put into an
// address.
void WriteOperatorLog(const QString& text);

// Writes "kiosk: <kind>: <detail>", a few lines a second of each kind at most: the rest of a
// burst is told as one "kiosk: <kind>: N more" line once its second is over (see LogCoalescer).
void WriteOperatorLogCoalesced(const QString& kind, const QString& detail);

// "kiosk: refused navigation: <address>" or "kiosk: refused new window: <address>", coalesced,
// the address as LoggableAddress gives it.
void LogRefusal(Refusal refusal, const QString& address);

// Writes the lines held back and starts every kind afresh: at exit, and between tests.
void FlushOperatorLog();

// The part of an address the log keeps: scheme, host and path. The userinfo, the port, the query
// and the part after the hash sign can carry what a visitor typed into a form, and a script
// address is the script itself, so they are left out; a very long path is cut short.
QString LoggableAddress(const QString& address);
