/*
 * Fills a KioskSettings with fixed data and the caller's content directory and returns it by
 * value, so each test gets an object of its own to change.
 */
#include "TestSettings.h"

KioskSettings TestSettings(const QString& contentDir) {
    KioskSettings s;
    s.ContentDir = contentDir;
    s.CityPortalUrl = QStringLiteral("http://xzql.lanchuan.gov.cn/");
    s.DistrictPortalUrl = QStringLiteral("http://xzql.songlin.gov.cn/xzql/index.htm");
    s.NewsPortalUrl = QStringLiteral("http://www.lanchuan.cn/");
    s.PortalServerUrl = QStringLiteral("http://10.12.8.20");
    // The fragments fit the addresses above, so change them together: "xzql.songlin.gov.cn" holds
    // ".songlin" and the ".gov.cn" below, while ".minjiang" occurs in none of them.
    s.RegionFragments = {QStringLiteral(".lanchuan"), QStringLiteral(".songlin"),
                         QStringLiteral(".minjiang")};
    s.GovSuffix = QStringLiteral(".gov.cn");
    s.CityDomainFragment = QStringLiteral("lanchuan.cn");
    s.PortalServerFragment = QStringLiteral("10.12.8.20");
    s.WeatherPathFragment = QStringLiteral("weather/59134");
    s.SupportPhone = QStringLiteral("0591-8765432");
    s.SupportPhone2 = QStringLiteral("13905912345");
    s.ShutdownCommand = QStringLiteral("systemctl poweroff");
    s.ShellCommand = QStringLiteral("x-session-manager");
    s.ShutdownCode = QLatin1String(DefaultCodeHashes::ShutdownCode);
    s.ServiceExitCode = QLatin1String(DefaultCodeHashes::ServiceExitCode);
    s.ShellCode = QLatin1String(DefaultCodeHashes::ShellCode);
    return s;
}
