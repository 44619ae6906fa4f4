#pragma once

#include <QLatin1String>
#include <QString>

// Portal pages open detail pages through their script function popWin(path, ...). The web
// window turns such a link into the address of that path on the portal server.
//
// Returns true and sets `rewritten` when `statusText` contains PopWinCall:
// rewritten = portalServerUrl + the first argument of the call, without its quotes, after the
// text has been decoded as the engine decodes a script address before running it. With no ")"
// or an empty argument, rewritten = portalServerUrl alone. Returns false otherwise.
bool RewritePopWin(const QString& statusText, const QString& portalServerUrl, QString& rewritten);

// How a script link's popWin call starts.
inline constexpr QLatin1String PopWinCall("javascript:popWin(");

// The longest rewritten address the web window loads. Servers refuse a request line beyond
// 8 KiB, and a page can put any length into the argument (100,000 characters were seen).
inline constexpr qsizetype MaxPopWinAddressLength = 8192;

// Whether a rewritten address is one the engine can load as it stands: a valid address (an
// argument starting with a backslash makes the portal server's host name invalid) and no longer
// than MaxPopWinAddressLength.
bool IsLoadablePopWinAddress(const QString& rewritten);
