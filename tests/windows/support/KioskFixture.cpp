/*
 * Runs the kiosk's own window set on the fake platform, with its saved state sent to a temporary
 * folder. Start builds the windows; Stop, also run by the destructor, takes them down while the
 * fakes still live.
 */
#include "KioskFixture.h"

#include "app/WindowSet.h"
#include "ui/KioskForm.h"

#include <QDir>
#include <QFile>

KioskFixture::KioskFixture() : settings(TestSettings(content.path())) {
    // What the kiosk keeps between runs (the keypad's delay) stays with this fixture.
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    InstallFontSubstitutions();
    fake = std::make_unique<FakePlatform>(settings);
    fake->desktop.frontWindow = [this] { return FrontName(); };
}

KioskFixture::~KioskFixture() {
    Stop();
}

bool KioskFixture::Start() {
    const bool started = CreateWindowSet(fake->platform);
    if (started)
        ShowMainWindow();
    return started;
}

void KioskFixture::Stop() {
    DestroyWindowSet();
    // Leaves the content folder, which is deleted along with the fixture.
    QDir::setCurrent(QDir::tempPath());
}

QString KioskFixture::FrontName() const {
    KioskForm* front = KioskForm::FrontWindow();
    return front ? front->objectName() : QString();
}
