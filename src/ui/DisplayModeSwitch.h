#pragma once

#include "platform/DesktopServices.h"

#include <QSize>

#include <cstdint>
#include <optional>

// The display size the kiosk runs at, the one every window is laid out for.
inline constexpr int LayoutWidth = 1024;
inline constexpr int LayoutHeight = 768;
inline constexpr QSize LayoutSize(LayoutWidth, LayoutHeight);

// Saves the primary output's mode as the kiosk found it into `savedMode` and its size into
// `savedWidth`/`savedHeight` (the main menu's SavedWidth and SavedHeight; the screen's size when
// no mode can be read), then switches the display to 1024 x 768. The mode is saved first, so it
// stays saved whether or not the switch succeeds.
void SwitchDisplayMode(DesktopServices& desktop, std::int32_t& savedWidth,
                       std::int32_t& savedHeight, std::optional<DisplayMode>& savedMode);
// Puts back the mode saved by SwitchDisplayMode; with none saved the display stays as it is.
void RestoreDisplayMode(DesktopServices& desktop, const std::optional<DisplayMode>& savedMode);
