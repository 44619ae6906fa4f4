#pragma once

#include "BrowserControl.h"
#include "DesktopServices.h"

#include <memory>

class QWidget;
struct KioskSettings;

// Makes the browser control of a window, placed to fill `site`.
class BrowserFactory {
public:
    virtual ~BrowserFactory() = default;
    virtual std::unique_ptr<BrowserControl> Create(QWidget* site) = 0;
};

// Everything a window needs from outside: the desktop, its browser controls and the settings.
struct Platform {
    DesktopServices& desktop;
    BrowserFactory& browsers;
    const KioskSettings& settings;
};
