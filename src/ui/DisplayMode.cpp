/*
 * Switches the display to the layout size and back, with the caller holding the size in between.
 */
#include "DisplayMode.h"

#include "DesktopServices.h"

#include <QSize>

void SwitchDisplayMode(DesktopServices& desktop, std::int32_t& savedWidth,
                       std::int32_t& savedHeight) {
    // Calling this again after a successful switch would overwrite the saved size.
    const QSize current = desktop.ScreenSize();
    savedWidth = current.width();
    savedHeight = current.height();
    desktop.SetDisplayResolution(LayoutWidth, LayoutHeight);
}

void RestoreDisplayMode(DesktopServices& desktop, std::int32_t savedWidth,
                        std::int32_t savedHeight) {
    desktop.SetDisplayResolution(savedWidth, savedHeight);
}
