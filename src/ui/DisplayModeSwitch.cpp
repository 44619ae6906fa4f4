#include "ui/DisplayModeSwitch.h"

#include "platform/DesktopServices.h"

void SwitchDisplayMode(DesktopServices& desktop, std::int32_t& savedWidth,
                       std::int32_t& savedHeight, std::optional<DisplayMode>& savedMode) {
    // The primary output's own mode, not the screen's size: with two outputs side by side the
    // screen is as wide as both, and no output has a mode of that size to go back to.
    savedMode = desktop.ReadDisplayMode();
    const QSize current = savedMode ? savedMode->size : desktop.ScreenSize();
    savedWidth = current.width();
    savedHeight = current.height();
    desktop.SetDisplayResolution(LayoutWidth, LayoutHeight);
}

void RestoreDisplayMode(DesktopServices& desktop, const std::optional<DisplayMode>& savedMode) {
    if (savedMode)
        desktop.SetDisplayMode(*savedMode);
}
