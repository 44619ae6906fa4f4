#include "LinkPolicy.h"

#include <QDir>
#include <QUrl>

namespace {

const QString ScriptScheme = QStringLiteral("javascript:");
const QString BlankPageName = QStringLiteral("blank.html");

// No text contains an empty fragment (QString::contains would say every text does).
bool Contains(const QString& text, const QString& fragment) {
    return !fragment.isEmpty() && text.contains(fragment, Qt::CaseSensitive);
}

// The parts of an address that the clauses look at, each taken from where it belongs so that a
// fragment in the query, the fragment part or the userinfo counts for nothing.
struct AddressParts {
    QString host;
    // Only a script address written with the lower-case scheme counts; QUrl would lower-case a
    // capitalised scheme, so this is read from the raw text.
    bool script = false;
    bool web = false;
    QString path;
    // Set for a file on this machine: a file: address without a remote host, or an absolute
    // local path as the kiosk writes its own pages. Dot segments are resolved so that
    // ".../blank.html/../x" cannot name another file.
    QString localFilePath;
};

AddressParts Split(const QString& address) {
    AddressParts parts;
    parts.script = address.startsWith(ScriptScheme);

    // A local path of the kiosk's own ("/srv/kiosk/content/blank.html") is a file name as it
    // stands: "?" and "#" belong to the name. "//host/..." is a network-path reference instead.
    if (address.startsWith(QLatin1Char('/')) && !address.startsWith(QLatin1String("//"))) {
        parts.localFilePath = QDir::cleanPath(address);
        return parts;
    }

    const QUrl url(address);
    if (!url.isValid())
        return parts;
    parts.host = url.host();
    parts.path = url.path();
    const QString scheme = url.scheme();
    parts.web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    if (scheme == QLatin1String("file") &&
        (parts.host.isEmpty() || parts.host == QLatin1String("localhost")))
        parts.localFilePath = QDir::cleanPath(url.path(QUrl::FullyDecoded));
    return parts;
}

enum class Clauses { All, NewWindowOnly };

bool Allows(const KioskSettings& settings, const QString& address, Clauses clauses) {
    if (address.isEmpty())
        return false;
    const AddressParts parts = Split(address);

    // The first region label found ends the search; the suffix is tested only after one.
    bool regionFound = false;
    for (const QString& label : settings.RegionFragments) {
        if (Contains(parts.host, label)) {
            regionFound = true;
            break;
        }
    }
    if (regionFound && Contains(parts.host, settings.GovSuffix))
        return true;
    if (Contains(parts.host, settings.CityDomainFragment))
        return true;
    if (Contains(parts.host, settings.PortalServerFragment))
        return true;
    if (parts.script)
        return true;

    switch (clauses) {
    case Clauses::NewWindowOnly:
        return false;
    case Clauses::All:
        break;
    }
    // The weather page is a web page; a data: or file: address whose text happens to hold the
    // fragment is not it.
    if (parts.web && Contains(parts.path, settings.WeatherPathFragment))
        return true;
    return Contains(parts.localFilePath, BlankPageName);
}

} // namespace

LinkPolicy::LinkPolicy(const KioskSettings& settings) : settings_(settings) {}

bool LinkPolicy::AllowsNavigation(const QString& address) const {
    return Allows(settings_, address, Clauses::All);
}

bool LinkPolicy::AllowsNewWindow(const QString& address) const {
    return Allows(settings_, address, Clauses::NewWindowOnly);
}
