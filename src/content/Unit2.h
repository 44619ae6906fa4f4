#pragma once

#include "KioskForm.h"
#include "ui_Unit2.h"

#include <QString>
#include <QTimer>

#include <memory>

// The web content window: the government sites, filtered by the link policy.
class TForm2 : public KioskForm, public Ui::TForm2 {
    Q_OBJECT
public:
    explicit TForm2(Platform& platform);

    std::unique_ptr<BrowserControl> CppWebBrowser1;
    QTimer* Timer1; // gives SpeedButton8 its resting glyph back
    QTimer* Timer2; // repeats Page Up while SpeedButton2 is held
    QTimer* Timer3; // repeats Page Down while SpeedButton3 is held

    // Side panel.
    void SpeedButton6Click(); // back
    void SpeedButton1Click(); // home
    void SpeedButton2MouseDown();
    void SpeedButton2MouseUp();
    void Timer2Timer();
    void SpeedButton3MouseDown();
    void SpeedButton3MouseUp();
    void Timer3Timer();
    void SpeedButton4Click(); // line up
    void SpeedButton5Click(); // line down
    void SpeedButton8Click(); // auto-scroll
    void Timer1Timer();
    // Opens the exit keypad in front of this window.
    void SpeedButton9Click();

    // Links bar: the city's news portal.
    void SpeedButton12Click();

    // Browser events (link policy and new-window redirection).
    void CppWebBrowser1BeforeNavigate2(const QString& URL, bool& Cancel);
    void CppWebBrowser1NewWindow2(bool& Cancel);
    void CppWebBrowser1StatusTextChange(const QString& Text);
    void CppWebBrowser1DocumentComplete();

private:
    // Connects the four browser events to their handlers.
    void ConnectBrowserEvents();
};

namespace Unit2 {
// The address of the window's latest own navigation.
extern QString NavigateTarget;
// The address under test by the link policy.
extern QString PendingUrl;
// The last status text the browser reported.
extern QString HoverUrl;
} // namespace Unit2

extern TForm2* Form2;
