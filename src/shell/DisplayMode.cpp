/*
 * Both functions reach the desktop through Form1 and do nothing while it is null; Form1 also keeps
 * the saved size between them.
 */
#include "DisplayMode.h"

#include "Unitr1.h"

#include <QSize>

namespace {
DesktopServices* Desktop() {
    return Form1 ? &Form1->KioskPlatform().desktop : nullptr;
}
} // namespace

void SwitchDisplayMode() {
    DesktopServices* desktop = Desktop();
    if (!desktop)
        return;
    // Read before the switch, so the saved size is the earlier one.
    const QSize current = desktop->ScreenSize();
    Form1->SavedWidth = current.width();
    Form1->SavedHeight = current.height();
    desktop->SetDisplayResolution(1024, 768);
}

void RestoreDisplayMode() {
    DesktopServices* desktop = Desktop();
    if (!desktop)
        return;
    desktop->SetDisplayResolution(Form1->SavedWidth, Form1->SavedHeight);
}
