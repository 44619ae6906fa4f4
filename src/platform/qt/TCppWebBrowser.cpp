#include "TCppWebBrowser.h"

#include <QFileInfo>
#include <QVBoxLayout>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace {

// Chromium reports window.close() only for a page with a single history entry and ignores it
// otherwise; the web window turns a close request into a step back, so every close must reach
// us. The page's own window.close is replaced by a call that we can see.
QWebEngineScript WindowCloseScript() {
    QWebEngineScript script;
    script.setName(QStringLiteral("kiosk-window-close"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(QStringLiteral("(function(){var marker=%1;"
                                        "var log=console.log.bind(console);"
                                        "window.close=function(){log(marker);};})();")
                             .arg(QStringLiteral("'\\u0001kiosk:window.close'")));
    return script;
}

} // namespace

KioskWebPage::KioskWebPage(QWebEngineProfile* profile, TCppWebBrowser* owner)
    : QWebEnginePage(profile, owner), owner_(owner) {
    scripts().insert(WindowCloseScript());
    connect(this, &QWebEnginePage::newWindowRequested, owner,
            [owner](QWebEngineNewWindowRequest& request) { owner->NewWindowRequested(request); });
    connect(this, &QWebEnginePage::windowCloseRequested, owner,
            [owner] { owner->WindowCloseRequested(); });
}

bool KioskWebPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
    // Frames arrive here too; they are judged exactly like the page.
    return owner_->BeforeNavigate(TCppWebBrowser::AddressText(url));
}

QWebEnginePage* KioskWebPage::createWindow(WebWindowType) {
    // Asked first for every target=_blank link, window.open and middle click; the address
    // follows in newWindowRequested. Returning no page suppresses the window.
    bool cancel = false;
    if (owner_->OnNewWindow2)
        owner_->OnNewWindow2(cancel);
    // Without a handler the control opens the address in its own view; a window is never
    // opened either way.
    owner_->openNextNewWindowHere_ = !owner_->OnNewWindow2 || !cancel;
    return nullptr;
}

void KioskWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message,
                                            int, const QString&) {
    if (message == QLatin1String(WindowCloseMarker))
        owner_->WindowCloseRequested();
}

TCppWebBrowser::TCppWebBrowser(QWebEngineProfile* profile, QWidget* site)
    : QWebEngineView(site), page_(new KioskWebPage(profile, this)) {
    setPage(page_);
    setObjectName(QStringLiteral("CppWebBrowser1"));
    auto* layout = new QVBoxLayout(site);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(this);
    connect(page_, &QWebEnginePage::linkHovered, this, [this](const QString& url) {
        if (OnStatusTextChange)
            OnStatusTextChange(url);
    });
    connect(page_, &QWebEnginePage::loadFinished, this, [this](bool) {
        if (OnDocumentComplete)
            OnDocumentComplete();
    });
}

QString TCppWebBrowser::AddressText(const QUrl& url) {
    return url.toString();
}

void TCppWebBrowser::Navigate(const QString& address) {
    if (address.startsWith(QLatin1String("javascript:"), Qt::CaseInsensitive)) {
        // The engine runs a script address in the current page without asking
        // acceptNavigationRequest, so the control reports it itself.
        if (!BeforeNavigate(address))
            return;
        load(QUrl(address));
        return;
    }
    const QUrl url = QFileInfo(address).isAbsolute() && !address.contains(QLatin1String("://"))
                         ? QUrl::fromLocalFile(address)
                         : QUrl(address);
    load(url);
}

void TCppWebBrowser::GoBack() {
    back();
}

bool TCppWebBrowser::BeforeNavigate(const QString& address) {
    bool cancel = false;
    if (OnBeforeNavigate2)
        OnBeforeNavigate2(address, cancel);
    return !cancel;
}

void TCppWebBrowser::NewWindowRequested(QWebEngineNewWindowRequest& request) {
    const bool openHere = openNextNewWindowHere_;
    openNextNewWindowHere_ = false;
    if (openHere)
        Navigate(request.requestedUrl().toString());
}

void TCppWebBrowser::WindowCloseRequested() {
    bool cancel = false;
    if (OnBeforeNavigate2)
        OnBeforeNavigate2(QLatin1String(WindowCloseAddress), cancel);
}
