#pragma once

#include <cstdint>

class DesktopServices;

// The display size the kiosk runs at, the one every window is laid out for.
inline constexpr int LayoutWidth = 1024;
inline constexpr int LayoutHeight = 768;

// Saves the display size as the kiosk found it into `savedWidth`/`savedHeight` (the main
// menu's SavedWidth and SavedHeight), then switches the display to 1024 x 768. The size is
// saved first, so it stays saved whether or not the switch succeeds.
void SwitchDisplayMode(DesktopServices& desktop, std::int32_t& savedWidth,
                       std::int32_t& savedHeight);
// Puts back the size saved by SwitchDisplayMode.
void RestoreDisplayMode(DesktopServices& desktop, std::int32_t savedWidth,
                        std::int32_t savedHeight);
