/*
 * Makes browser controls on one shared profile, so settings made once in the constructor reach
 * each of them.
 */
#include "QtPlatform.h"
#include "TCppWebBrowser.h"

#include <QCoreApplication>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

WebEngineBrowserFactory::WebEngineBrowserFactory()
    // No storage name: an off-the-record profile, so nothing a visitor does is remembered.
    : profile_(new QWebEngineProfile(QCoreApplication::instance())) {
    profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    QWebEngineSettings* s = profile_->settings();
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    // Turned off, the engine would drop scripted pop-ups before createWindow could ask the
    // window's handler.
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
}

// The caller must destroy the control before `site`, which as its Qt parent would delete it too.
std::unique_ptr<BrowserControl> WebEngineBrowserFactory::Create(QWidget* site) {
    return std::make_unique<TCppWebBrowser>(profile_, site);
}
