#include "WebEngineBrowserFactory.h"
#include "TCppWebBrowser.h"

#include <QCoreApplication>
#include <QProcess>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace {

// Chromium takes a switch after "--" or after a single "-"; the engine also strips the quotes
// from a quoted switch. Anything that would open a debugging port or pipe, or the developer
// tools, is recognised in all those forms.
bool IsDebuggingSwitch(QString token) {
    if (token.startsWith(QLatin1String("--")))
        token.remove(0, 2);
    else if (token.startsWith(QLatin1Char('-')))
        token.remove(0, 1);
    else
        return false;
    return token.startsWith(QLatin1String("remote-debugging")) ||
           token.startsWith(QLatin1String("auto-open-devtools")) ||
           token.startsWith(QLatin1String("remote-allow-origins"));
}

QString Quoted(const QString& token) {
    if (!token.contains(QLatin1Char(' ')) && !token.contains(QLatin1Char('"')))
        return token;
    QString inner = token;
    inner.replace(QLatin1String("\""), QLatin1String("\"\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// No remote debugging and no developer tools, whatever the environment asks for. Read by the
// engine when the first profile is made, so this runs just before.
void ClearRemoteDebugging() {
    qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        return;
    // Split as the engine splits it: at spaces outside double quotes.
    const QStringList tokens =
        QProcess::splitCommand(qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS"));
    QStringList kept;
    for (const QString& token : tokens) {
        if (!IsDebuggingSwitch(token))
            kept << Quoted(token);
    }
    if (kept.size() != tokens.size())
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", kept.join(QLatin1Char(' ')).toLocal8Bit());
}

QWebEngineProfile* KioskProfile() {
    ClearRemoteDebugging();
    // No storage name: an off-the-record profile, so nothing a visitor does is remembered.
    auto* profile = new QWebEngineProfile(QCoreApplication::instance());
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setSpellCheckEnabled(false);
    // Nothing is ever saved to the kiosk's disk.
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
                     [](QWebEngineDownloadRequest* download) { download->cancel(); });

    QWebEngineSettings* s = profile->settings();
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    s->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    s->setAttribute(QWebEngineSettings::AllowWindowActivationFromJavaScript, false);
    // Every address of an unknown scheme (mailto:, tel:, smb:...) is put to the page's
    // acceptNavigationRequest, where the window's policy logs it and the control refuses it;
    // only an accepted one would be handed to the desktop.
    s->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
    return profile;
}

} // namespace

WebEngineBrowserFactory::WebEngineBrowserFactory() : profile_(KioskProfile()) {}

std::unique_ptr<BrowserControl> WebEngineBrowserFactory::Create(QWidget* site) {
    auto control = std::make_unique<TCppWebBrowser>(profile_, site);
    controls_.removeAll(nullptr);
    controls_ << control.get();
    return control;
}

void WebEngineBrowserFactory::ClearBrowsingData() {
    QWebEngineProfile* old = profile_;
    profile_ = KioskProfile();
    controls_.removeAll(nullptr);
    for (TCppWebBrowser* control : std::as_const(controls_))
        control->UseProfile(profile_);
    // The engine wants a profile's pages gone before the profile; the views have let go of
    // theirs by now.
    old->deleteLater();
}
