#pragma once

#include <QString>

// Portal pages open detail pages through their script function popWin(path, ...). The web
// window turns such a link into the address of that path on the portal server.
//
// Returns true and sets `rewritten` when `statusText` contains "javascript:popWin(":
// rewritten = portalServerUrl + the first argument of the call, without its quotes, after the
// text has been decoded as the engine decodes a script address before running it. With no ")"
// or an empty argument, rewritten = portalServerUrl alone. Returns false otherwise.
bool RewritePopWin(const QString& statusText, const QString& portalServerUrl, QString& rewritten);
