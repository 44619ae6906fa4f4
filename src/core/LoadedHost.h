#pragma once

#include <QString>

#include <optional>

class QUrl;

// The host of an address as the engine will connect to it, so that the allow-list judges the
// site that is actually loaded and not the way its name happens to be written. A browser lower-
// cases the name, maps it through IDNA to its ASCII form (full-width letters and the ideographic
// full stops 。．｡ become plain ones), drops a trailing dot and reads every IPv4 form (decimal,
// octal, hex, fewer than four parts: 2130706502, 0x0a.12.8.20, 10.12.2068) as a dotted quad.
//
// Returns that form, or nothing when the address has no host or a browser would refuse to load
// it (an IPv4 form out of range, a character no host name may hold, an IPv6 literal).
std::optional<QString> LoadedHost(const QUrl& url);
