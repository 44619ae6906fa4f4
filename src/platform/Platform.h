#pragma once

#include "platform/BrowserControl.h"
#include "platform/DesktopServices.h"

#include <memory>

class QWidget;
struct KioskSettings;

// Makes the browser control of a window, placed to fill `site`.
class BrowserFactory {
public:
    virtual ~BrowserFactory() = default;
    // `events` hears what happens in the control for as long as the control lives; null when
    // nobody listens: the control then opens a page's new windows in its own view.
    virtual std::unique_ptr<BrowserControl> Create(QWidget* site, BrowserEvents* events) = 0;
    // Forgets everything a visitor left in the engine: the history of every control made here,
    // and the cookies, cache and site storage they share. Every control is left empty; its
    // owner loads what it is to show next.
    virtual void ClearBrowsingData() = 0;
};

// Everything a window needs from outside: the desktop, its browser controls and the settings.
struct Platform {
    DesktopServices& desktop;
    BrowserFactory& browsers;
    const KioskSettings& settings;
};
