// TForm2, Form2: the web content window, the government sites filtered by the link policy.
#pragma once

#include "content/ContentWindow.h"
#include "platform/BrowserControl.h"
#include "ui_WebWindow.h"

#include <QElapsedTimer>
#include <QString>

#include <chrono>

class TForm2 : public ContentWindow, public Ui::TForm2, private BrowserEvents {
    Q_OBJECT
public:
    explicit TForm2(Platform& platform);

    // Back.
    void SpeedButton6Click();
    // Opens the exit keypad in front of this window.
    void SpeedButton9Click();
    // Links bar: the city's news portal.
    void SpeedButton12Click();

    // The handlers of CppWebBrowser1's events (link policy and new-window redirection), in
    // WebWindowNavigation.cpp. `requested` is the address the engine names for the new window
    // ("" for none).
    void CppWebBrowser1BeforeNavigate2(const QString& URL, bool& Cancel);
    void CppWebBrowser1NewWindow2(const QString& requested, bool& Cancel);
    void CppWebBrowser1StatusTextChange(const QString& Text);
    void CppWebBrowser1DocumentComplete();

    // The address under test by the link policy.
    QString PendingUrl;
    // The last status text the browser reported.
    QString HoverUrl;

private:
    // CppWebBrowser1's events, each handed to its handler above. The engine raises them from
    // inside its own callbacks: nothing may unwind out of them.
    void OnBeforeNavigate2(const QString& address, bool& Cancel) override;
    void OnNewWindow2(const QString& requested, bool& Cancel) override;
    void OnStatusTextChange(const QString& text) override;
    void OnDocumentComplete() override;
    // A refused new-window request: the restricted-site notice, then a touch at the corner;
    // nothing more when no visitor would read it (DecideRefusalNotice).
    void RefuseNewWindow();

    // While the restricted-site notice is up: a page asking for window after window gets the
    // one notice, not one for each request.
    bool noticeUp_ = false;
    // Since the last notice was dismissed (invalid before the first), and how long before
    // that the visitor's last input, the dismissal itself, had come.
    QElapsedTimer sinceNoticeGone_;
    std::chrono::milliseconds inputAgeAtNoticeGone_{0};
};

extern TForm2* Form2;
