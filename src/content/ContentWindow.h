#pragma once

#include "platform/DesktopServices.h"
#include "ui/KioskForm.h"

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <memory>

class BrowserControl;
class BrowserEvents;
class SpeedButton;

// The ContentWindow family: what the web, procedure and information windows share. Each shows
// pages in its browser control CppWebBrowser1 and has the same side panel: home, page up and
// page down with repeat while held, line up and line down, and the middle-click auto-scroll.
// A window adds only what differs (its layout, the web window's back, links bar and keypad).
class ContentWindow : public KioskForm {
    Q_OBJECT
public:
    std::unique_ptr<BrowserControl> CppWebBrowser1;
    QTimer* Timer1; // gives SpeedButton8 its resting glyph back
    QTimer* Timer2; // repeats Page Up while SpeedButton2 is held
    QTimer* Timer3; // repeats Page Down while SpeedButton3 is held

    // The address of the window's latest own navigation.
    QString NavigateTarget;

    // Side panel.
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

    // The idle reset: the blank page loaded and kept as the window's latest navigation, so the
    // next visitor's first page starts from an empty window.
    void ResetForNextVisitor();

    // How long the auto-scroll button shows its touched look. Both of its glyph bitmaps
    // (ContentFiles::TouchedGlyph and RestingGlyph) are read from the working directory, the
    // content directory.
    static constexpr int TouchedGlyphMs = 1000;

protected:
    ContentWindow(Platform& platform, const QString& name);

    // The side panel's buttons, as the window's layout has made them.
    struct SidePanel {
        SpeedButton* home;       // SpeedButton1
        SpeedButton* pageUp;     // SpeedButton2
        SpeedButton* pageDown;   // SpeedButton3
        SpeedButton* lineUp;     // SpeedButton4
        SpeedButton* lineDown;   // SpeedButton5
        SpeedButton* autoScroll; // SpeedButton8
    };
    // Called once the layout exists: the browser control in its site, telling `events` what
    // happens in it (null: a window that handles none), the glyphs the layout names, and the
    // side panel's buttons and timers connected to their handlers.
    void BuildContentWindow(QWidget* browserSite, BrowserEvents* events, const SidePanel& panel);

private:
    // A held page button: when it was pressed and how many repeats have gone since.
    struct PageRepeat {
        QTimer* timer;
        VirtualKey key;
        SpeedButton* button = nullptr;
        QElapsedTimer held;
        int sent = 0;
    };
    void PagePress(PageRepeat& repeat);
    void PageTick(PageRepeat& repeat);
    static void PageRelease(PageRepeat& repeat);

    SpeedButton* autoScroll_ = nullptr;
    PageRepeat pageUp_;
    PageRepeat pageDown_;
};

// The one way a page reaches the screen: loads the address into the window's browser, brings
// the window to the front and clicks at the pointer, which is where the visitor has just
// touched, so that the page takes the keyboard focus the side panel's keys need.
void OpenPage(ContentWindow* window, const QString& address);
