#pragma once

#include "core/KioskSettings.h"

#include <QString>

// The allow-list of the web window. Stateless: each test reads only the address and the
// settings. Fragments are matched where they belong in the address: the host fragments against
// the host as the engine will load it (see LoadedHost), at label boundaries; the script scheme
// against the scheme; the weather fragment against the path.
class LinkPolicy {
public:
    explicit LinkPolicy(const KioskSettings& settings);

    // Clauses 1 to 6: region label + government suffix, city domain, portal server, script
    // address, weather page, blank page.
    bool AllowsNavigation(const QString& address) const;
    // Clauses 1 to 4 only.
    bool AllowsNewWindow(const QString& address) const;

private:
    const KioskSettings& settings_;
};

// Whether `address` is a script address (its scheme is javascript): in any letter case, as a
// browser reads a scheme, unless `scheme` asks for the lower case the allow-list is written in.
bool IsScriptAddress(const QString& address, Qt::CaseSensitivity scheme = Qt::CaseInsensitive);
