// The web window's browser events: link policy and new-window redirection.
#include "content/WebWindow.h"

#include "core/LinkPolicy.h"
#include "core/OperatorLog.h"
#include "core/PopWinRewrite.h"
#include "core/VisitorPresence.h"
#include "platform/BrowserControl.h"
#include "ui/HandlerBoundary.h"

#include <QScopeGuard>

namespace {

// A page's own script link may close the window as well, with or without the brackets.
const QLatin1String WindowCloseCall = QLatin1String(WindowCloseAddress).chopped(2);
const QString RestrictedSiteNotice = QStringLiteral("您访问的是受限网站！技术支持：");

} // namespace

void TForm2::OnBeforeNavigate2(const QString& address, bool& Cancel) {
    RunHandler(platform_.desktop, [&] { CppWebBrowser1BeforeNavigate2(address, Cancel); });
}

void TForm2::OnNewWindow2(const QString& requested, bool& Cancel) {
    RunHandler(platform_.desktop, [&] { CppWebBrowser1NewWindow2(requested, Cancel); });
}

void TForm2::OnStatusTextChange(const QString& text) {
    RunHandler(platform_.desktop, [&] { CppWebBrowser1StatusTextChange(text); });
}

void TForm2::OnDocumentComplete() {
    RunHandler(platform_.desktop, [&] { CppWebBrowser1DocumentComplete(); });
}

void TForm2::CppWebBrowser1BeforeNavigate2(const QString& URL, bool& Cancel) {
    // Frames arrive here as well, with nothing to tell them from the page: both are judged
    // alike.
    PendingUrl = URL;
    if (!LinkPolicy(platform_.settings).AllowsNavigation(PendingUrl)) {
        LogRefusal(Refusal::Navigation, PendingUrl);
        Cancel = true;
        return;
    }
    // A page closing its window would leave the kiosk without its web window: step back
    // instead. The step back is itself a navigation and comes through here again.
    if (PendingUrl.contains(WindowCloseCall)) {
        CppWebBrowser1->GoBack();
        Cancel = true;
    }
}

void TForm2::CppWebBrowser1NewWindow2(const QString& requested, bool& Cancel) {
    // The kiosk never opens a second browser window, whatever follows.
    Cancel = true;
    // The link under the pointer is the one the visitor touched.
    PendingUrl = HoverUrl;
    // A script link (other than popWin, which is rewritten) is what asked for the window:
    // loading it would run the script and ask again, for ever. The engine's own address for
    // the window, which comes with the event, stands in for it, never another script. Only a
    // link the allow-list takes for a script (its scheme in lower case) can loop; any other is
    // refused below as the address touched.
    if (IsScriptAddress(PendingUrl, Qt::CaseSensitive) && !PendingUrl.contains(PopWinCall))
        PendingUrl = IsScriptAddress(requested) ? QString() : requested;
    if (!LinkPolicy(platform_.settings).AllowsNewWindow(PendingUrl)) {
        LogRefusal(Refusal::NewWindow, PendingUrl);
        RefuseNewWindow();
        return;
    }
    QString rewritten;
    if (RewritePopWin(PendingUrl, platform_.settings.PortalServerUrl, rewritten)) {
        // An address the engine cannot load would leave the page blank.
        if (!IsLoadablePopWinAddress(rewritten)) {
            LogRefusal(Refusal::NewWindow, rewritten);
            RefuseNewWindow();
            return;
        }
        PendingUrl = rewritten;
    }
    // What is loaded is what was just tested, even when a button of this window has put its
    // own address into NavigateTarget since the last status text.
    NavigateTarget = PendingUrl;
    // The navigation is judged by the link policy like any other: a rewrite that lands
    // outside the allow-list is refused there. It may come back through BeforeNavigate2
    // before Navigate returns, so nothing is read after it.
    CppWebBrowser1->Navigate(NavigateTarget);
}

void TForm2::RefuseNewWindow() {
    if (noticeUp_)
        return;
    DesktopServices& desktop = platform_.desktop;
    // A page that asks again the moment its notice is dismissed, or once the visitor has left,
    // is refused without one: each notice wants a touch, and the idle reset must find none up.
    const std::optional<std::chrono::milliseconds> sinceDismissal =
        sinceNoticeGone_.isValid()
            ? std::optional(std::chrono::milliseconds(sinceNoticeGone_.elapsed()) +
                            inputAgeAtNoticeGone_)
            : std::nullopt;
    switch (DecideRefusalNotice(desktop.SinceLastInput(), sinceDismissal,
                                std::chrono::seconds(platform_.settings.IdleResetSeconds))) {
    case RefusalNotice::Silent:
        return;
    case RefusalNotice::Shown:
        break;
    }
    {
        noticeUp_ = true;
        const auto noticeGone = qScopeGuard([this] { noticeUp_ = false; });
        desktop.ShowNotice(RestrictedSiteNotice + platform_.settings.SupportPhone);
    }
    // The touch that dismissed it has just been taken in, even when the box went at once.
    inputAgeAtNoticeGone_ = desktop.SinceLastInput();
    sinceNoticeGone_.start();
    // Browser events ran inside the notice's loop and may have changed the window's texts; from
    // here on only the pointer is touched. The click at the corner lands on the page and gives
    // it the keyboard focus back.
    const QPoint dismissedAt = desktop.GetPointerPos();
    desktop.SetPointerPos(QPoint(0, 0));
    desktop.ClickAtPointer(PointerButton::Left);
    desktop.SetPointerPos(dismissedAt);
}

void TForm2::CppWebBrowser1StatusTextChange(const QString& Text) {
    HoverUrl = Text;
    NavigateTarget = HoverUrl;
}

void TForm2::CppWebBrowser1DocumentComplete() {}
