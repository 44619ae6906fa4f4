#include "TCppWebBrowser.h"

#include "KioskDialogs.h"

#include "OperatorLog.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <algorithm>
#include <memory>

namespace {

constexpr int FirstReloadDelayMs = 1000;
constexpr int MaxReloadDelayMs = 30000;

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

QString RendererEnd(QWebEnginePage::RenderProcessTerminationStatus status) {
    switch (status) {
    case QWebEnginePage::NormalTerminationStatus:
        return QStringLiteral("ended");
    case QWebEnginePage::AbnormalTerminationStatus:
        return QStringLiteral("failed");
    case QWebEnginePage::CrashedTerminationStatus:
        return QStringLiteral("crashed");
    case QWebEnginePage::KilledTerminationStatus:
        return QStringLiteral("was killed");
    }
    return QStringLiteral("ended");
}

} // namespace

KioskWebPage::KioskWebPage(QWebEngineProfile* profile, TCppWebBrowser* owner)
    : QWebEnginePage(profile, owner), owner_(owner) {
    scripts().insert(WindowCloseScript());
    connect(this, &QWebEnginePage::newWindowRequested, owner,
            [owner](QWebEngineNewWindowRequest& request) { owner->NewWindowRequested(request); });
    connect(this, &QWebEnginePage::windowCloseRequested, owner,
            [owner] { owner->WindowCloseRequested(); });
    RefuseRequestsOfThePage();
}

void KioskWebPage::RefuseRequestsOfThePage() {
    // Location, camera, microphone, notifications, mouse lock and screen capture. The answer is
    // given anew to every request and never stored beyond the off-the-record profile.
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
    connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::quotaRequested, this,
            [](QWebEngineQuotaRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::fullScreenRequested, this,
            [](QWebEngineFullScreenRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::selectClientCertificate, this,
            [](QWebEngineClientCertificateSelection selection) { selection.selectNone(); });
    // A visitor can do nothing about a bad certificate: the page is refused without a prompt.
    connect(this, &QWebEnginePage::certificateError, this,
            [](const QWebEngineCertificateError& error) {
                QWebEngineCertificateError refused = error;
                refused.rejectCertificate();
                WriteOperatorLogCoalesced(QStringLiteral("refused certificate"),
                                          LoggableAddress(error.url().toString()));
            });
    // window.print() is left unanswered: nothing is connected to the view's printRequested, so
    // no print dialog ever opens.
}

bool KioskWebPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
    // Frames arrive here too; they are judged exactly like the page. So does the page's own
    // load() in Navigate.
    return owner_->AcceptNavigation(url);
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

QStringList KioskWebPage::chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) {
    // The kiosk's disk is not the visitor's: an upload field gets no file.
    return {};
}

void KioskWebPage::javaScriptAlert(const QUrl&, const QString& msg) {
    QMessageBox box(QMessageBox::Information, QString(), msg, QMessageBox::Ok);
    ExecAbove(box);
}

bool KioskWebPage::javaScriptConfirm(const QUrl&, const QString& msg) {
    QMessageBox box(QMessageBox::Question, QString(), msg, QMessageBox::Ok | QMessageBox::Cancel);
    // A box closed any other way than by its OK button declines.
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    return ExecAbove(box) == QMessageBox::Ok;
}

bool KioskWebPage::javaScriptPrompt(const QUrl&, const QString& msg, const QString& defaultValue,
                                    QString* result) {
    // There is no keyboard: the visitor can take the page's proposal or decline.
    QInputDialog dialog;
    dialog.setLabelText(msg);
    dialog.setTextValue(defaultValue);
    if (ExecAbove(dialog) != QDialog::Accepted)
        return false;
    *result = dialog.textValue();
    return true;
}

void KioskWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message,
                                            int, const QString&) {
    // Console output of pages stays out of the operator's log; only the close marker counts.
    if (message == QLatin1String(WindowCloseMarker))
        owner_->WindowCloseRequested();
}

TCppWebBrowser::TCppWebBrowser(QWebEngineProfile* profile, QWidget* site)
    : QWebEngineView(site), page_(nullptr) {
    setObjectName(QStringLiteral("CppWebBrowser1"));
    // The engine asks the view for a context menu on a right click and on a touch long-press
    // alike; the view offers none. Neither takes a dropped link.
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    AttachPage(new KioskWebPage(profile, this));
    auto* layout = new QVBoxLayout(site);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(this);
    reloadTimer_.setSingleShot(true);
    connect(&reloadTimer_, &QTimer::timeout, this, [this] { reload(); });
}

void TCppWebBrowser::AttachPage(KioskWebPage* page) {
    page_ = page;
    setPage(page_);
    page_->settings()->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    connect(page_, &QWebEnginePage::linkHovered, this, [this](const QString& url) {
        if (OnStatusTextChange)
            OnStatusTextChange(url);
    });
    connect(page_, &QWebEnginePage::loadFinished, this, &TCppWebBrowser::LoadFinished);
    connect(page_, &QWebEnginePage::renderProcessTerminated, this,
            &TCppWebBrowser::RendererTerminated);
}

void TCppWebBrowser::UseProfile(QWebEngineProfile* profile) {
    reloadTimer_.stop();
    reloadDelayMs_ = 0;
    sinceLoaded_.invalidate();
    openNextNewWindowHere_ = false;
    // The view lets go of a page it did not make without deleting it.
    const std::unique_ptr<KioskWebPage> old(page_);
    AttachPage(new KioskWebPage(profile, this));
}

QString TCppWebBrowser::AddressText(const QUrl& url) {
    return url.toString();
}

bool TCppWebBrowser::IsWebAddress(const QUrl& url) {
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
        scheme == QLatin1String("file") || scheme == QLatin1String("data") ||
        scheme == QLatin1String("blob"))
        return true;
    // Frames start out empty or from their srcdoc text.
    return scheme == QLatin1String("about") &&
           (url.path() == QLatin1String("blank") || url.path() == QLatin1String("srcdoc"));
}

void TCppWebBrowser::Navigate(const QString& address) {
    // Whatever was pending for a dead renderer is superseded.
    reloadTimer_.stop();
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
    if (!IsWebAddress(url)) {
        // load() would act on such an address without asking acceptNavigationRequest: the
        // engine's debug pages (chrome://crash kills the renderer) and schemes it hands to the
        // desktop. They are judged here and never reach the engine.
        AcceptNavigation(url);
        return;
    }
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

bool TCppWebBrowser::AcceptNavigation(const QUrl& url) {
    const QString address = AddressText(url);
    // The window's own policy sees (and logs) every navigation first.
    if (!BeforeNavigate(address))
        return false;
    if (IsWebAddress(url))
        return true;
    LogRefusal(Refusal::Navigation, address);
    return false;
}

void TCppWebBrowser::NewWindowRequested(QWebEngineNewWindowRequest& request) {
    const bool openHere = openNextNewWindowHere_;
    openNextNewWindowHere_ = false;
    if (openHere)
        Navigate(request.requestedUrl().toString());
}

void TCppWebBrowser::WindowCloseRequested() {
    BeforeNavigate(QLatin1String(WindowCloseAddress));
}

void TCppWebBrowser::RendererTerminated(QWebEnginePage::RenderProcessTerminationStatus status,
                                        int exitCode) {
    switch (status) {
    case QWebEnginePage::NormalTerminationStatus:
        return;
    case QWebEnginePage::AbnormalTerminationStatus:
    case QWebEnginePage::CrashedTerminationStatus:
    case QWebEnginePage::KilledTerminationStatus:
        break;
    }
    // A renderer that kept a page for a while before dying starts the delays afresh; one that
    // keeps dying soon after each load waits longer each time.
    const bool lived = sinceLoaded_.isValid() && sinceLoaded_.elapsed() >= MaxReloadDelayMs;
    reloadDelayMs_ = reloadDelayMs_ == 0 || lived ? FirstReloadDelayMs
                                                  : std::min(reloadDelayMs_ * 2, MaxReloadDelayMs);
    sinceLoaded_.invalidate();
    WriteOperatorLog(QStringLiteral("renderer of %1 %2 (exit code %3); reloading %4 in %5 s")
                         .arg(window()->objectName(), RendererEnd(status))
                         .arg(exitCode)
                         .arg(LoggableAddress(url().toString()))
                         .arg(reloadDelayMs_ / 1000));
    reloadTimer_.start(reloadDelayMs_);
}

void TCppWebBrowser::LoadFinished(bool ok) {
    if (ok)
        sinceLoaded_.start();
    if (OnDocumentComplete)
        OnDocumentComplete();
}

void TCppWebBrowser::contextMenuEvent(QContextMenuEvent* event) {
    // The view's own handler would build the standard menu (back, reload, save, inspect...).
    event->accept();
}

void TCppWebBrowser::dragEnterEvent(QDragEnterEvent* event) {
    event->ignore();
}

void TCppWebBrowser::dragMoveEvent(QDragMoveEvent* event) {
    event->ignore();
}

void TCppWebBrowser::dropEvent(QDropEvent* event) {
    event->ignore();
}

bool TCppWebBrowser::event(QEvent* event) {
    // The engine draws into a child widget that it replaces when a renderer is replaced; each
    // one is made to refuse drops and menus as the view does.
    if (event->type() == QEvent::ChildPolished) {
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            ProtectRenderingWidget(child);
    }
    return QWebEngineView::event(event);
}

void TCppWebBrowser::ProtectRenderingWidget(QWidget* widget) {
    widget->setAcceptDrops(false);
    widget->setContextMenuPolicy(Qt::NoContextMenu);
    widget->removeEventFilter(this);
    widget->installEventFilter(this);
}

bool TCppWebBrowser::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop ||
        type == QEvent::ContextMenu) {
        event->ignore();
        return true;
    }
    return QWebEngineView::eventFilter(watched, event);
}

void TCppWebBrowser::SetBackgroundColor(const QColor& color) {
    page()->setBackgroundColor(color);
}
