#pragma once

#include "FakePlatform.h"
#include "TestSettings.h"
#include "core/KioskSettings.h"

#include <QTemporaryDir>

#include <memory>

// The whole kiosk on the fake platform: the test settings with a content directory in a
// temporary folder, fakes, and (after Start) the nine windows.
// Destroys the windows before the fakes.
class KioskFixture {
public:
    KioskFixture();
    ~KioskFixture();

    // Creates the window set as the kiosk does at start and brings Form1 in front.
    // Returns what CreateWindowSet returned.
    bool Start();
    void Stop();

    QString FrontName() const; // objectName of the window in front, "" when none
    FakeBrowserControl* Browser(const QString& windowName) const {
        return fake->browsers.For(windowName);
    }
    QStringList& Log() { return fake->log.entries; }

    QTemporaryDir content;
    QTemporaryDir state; // XDG_STATE_HOME
    KioskSettings settings;
    std::unique_ptr<FakePlatform> fake;
};
