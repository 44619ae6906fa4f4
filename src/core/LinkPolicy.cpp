#include "core/LinkPolicy.h"

#include "core/ContentFiles.h"
#include "core/LoadedHost.h"

#include <QDir>
#include <QUrl>

namespace {

const QString ScriptScheme = QStringLiteral("javascript:");
const QString BlankPageName = QString::fromLatin1(ContentFiles::BlankPage);

// No text contains an empty fragment (QString::contains would say every text does).
bool Contains(const QString& text, const QString& fragment) {
    return !fragment.isEmpty() && text.contains(fragment, Qt::CaseSensitive);
}

// The parts of an address that the clauses look at, each taken from where it belongs so that a
// fragment in the query, the fragment part or the userinfo counts for nothing.
struct AddressParts {
    // Of a web address, as the engine will load it; empty when there is none, when a browser
    // would refuse it, or when the address is not a web address.
    QString host;
    // Only a script address written with the lower-case scheme counts (the allow-list's
    // containment is case-sensitive); QUrl would lower-case a capitalised scheme, so this is
    // read from the raw text.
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
    parts.script = IsScriptAddress(address, Qt::CaseSensitive);

    // A local path of the kiosk's own ("/srv/kiosk/content/blank.html") is a file name as it
    // stands: "?" and "#" belong to the name. "//host/..." is a network-path reference instead.
    if (address.startsWith(QLatin1Char('/')) && !address.startsWith(QLatin1String("//"))) {
        parts.localFilePath = QDir::cleanPath(address);
        return parts;
    }

    const QUrl url(address);
    if (!url.isValid())
        return parts;
    const QString host = LoadedHost(url).value_or(QString());
    parts.path = url.path();
    const QString scheme = url.scheme();
    parts.web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    // The host clauses judge web addresses only. The engine ignores the host of a file:
    // address, so "file://www.lanchuan.gov.cn/etc/passwd" is /etc/passwd: an allowed host
    // there would have let a page open any file of the machine.
    if (parts.web)
        parts.host = host;
    if (scheme == QLatin1String("file") && (host.isEmpty() || host == QLatin1String("localhost")))
        parts.localFilePath = QDir::cleanPath(url.path(QUrl::FullyDecoded));
    return parts;
}

// The host is `domain` itself or lies under it. A domain written with a leading full stop (the
// government suffix) names only the hosts under it. Containment let "lanchuan.cn.example.net"
// and "evillanchuan.cn" pass for "lanchuan.cn".
bool IsHostOrUnder(const QString& host, const QString& domain) {
    if (domain.isEmpty() || host.isEmpty())
        return false;
    if (domain.startsWith(QLatin1Char('.')))
        return host.size() > domain.size() && host.endsWith(domain);
    return host == domain || (host.size() > domain.size() && host.endsWith(domain) &&
                              host.at(host.size() - domain.size() - 1) == QLatin1Char('.'));
}

// Clause 1: the host ends with the government suffix and, left of it, one of the region labels
// starts a label. Each label is written with its leading full stop, which pins it to the start
// of a host label that has another before it; where it ends does not matter, so a longer label
// that begins with it still counts ("www.lanchuanxian.gov.cn"). The first label found ends the
// search; the suffix decides alone after that, so searching left of it first changes no result.
bool IsRegionalGovernmentHost(const KioskSettings& settings, const QString& host) {
    const QString& suffix = settings.GovSuffix;
    if (!IsHostOrUnder(host, suffix) || host == suffix)
        return false;
    QString left = host.left(host.size() - suffix.size());
    if (!suffix.startsWith(QLatin1Char('.')))
        left.chop(1); // the full stop before the suffix
    for (const QString& label : settings.RegionFragments) {
        if (Contains(left, label))
            return true;
    }
    return false;
}

// The portal server is a whole host (any port): "110.12.8.201" and "10.12.8.20.example.net"
// held its address as a substring.
bool IsPortalServer(const KioskSettings& settings, const QString& host) {
    if (host.isEmpty())
        return false;
    const std::optional<QString> portal =
        LoadedHost(QUrl(QStringLiteral("http://") + settings.PortalServerFragment));
    return portal && host == *portal;
}

enum class Clauses { All, NewWindowOnly };

bool Allows(const KioskSettings& settings, const QString& address, Clauses clauses) {
    if (address.isEmpty())
        return false;
    const AddressParts parts = Split(address);

    if (IsRegionalGovernmentHost(settings, parts.host))
        return true;
    if (IsHostOrUnder(parts.host, settings.CityDomainFragment))
        return true;
    if (IsPortalServer(settings, parts.host))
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
    // fragment is not it. Any web site may put the fragment into its path: a deployment that
    // names the weather site's host keeps the clause to that site.
    if (parts.web && Contains(parts.path, settings.WeatherPathFragment) &&
        (settings.WeatherHost.isEmpty() || parts.host == settings.WeatherHost))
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

bool IsScriptAddress(const QString& address, Qt::CaseSensitivity scheme) {
    return address.startsWith(ScriptScheme, scheme);
}
