#include "KioskFixture.h"

#include "KioskForm.h"
#include "WindowSet.h"

#include <QDir>

KioskSettings TestSettings(const QString& contentDir) {
    KioskSettings s;
    s.ContentDir = contentDir;
    s.CityPortalUrl = QStringLiteral("http://xzql.lanchuan.gov.cn/");
    s.DistrictPortalUrl = QStringLiteral("http://xzql.songlin.gov.cn/xzql/index.htm");
    s.NewsPortalUrl = QStringLiteral("http://www.lanchuan.cn/");
    s.PortalServerUrl = QStringLiteral("http://10.12.8.20");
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

KioskFixture::KioskFixture() : settings(TestSettings(content.path())) {
    InstallFontSubstitutions();
    fake = std::make_unique<FakePlatform>(settings);
    fake->desktop.frontWindow = [this] { return FrontName(); };
}

KioskFixture::~KioskFixture() {
    Stop();
}

bool KioskFixture::Start() {
    const bool started = CreateWindowSet(fake->platform);
    if (started)
        ShowMainWindow();
    return started;
}

void KioskFixture::Stop() {
    DestroyWindowSet();
    QDir::setCurrent(QDir::tempPath());
}

QString KioskFixture::FrontName() const {
    KioskForm* front = KioskForm::FrontWindow();
    return front ? front->objectName() : QString();
}
