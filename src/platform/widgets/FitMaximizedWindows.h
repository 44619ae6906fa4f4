#pragma once

#include <QSize>

// Resizes every top-level window marked as maximized to the screen's current size; Qt does
// not do it by itself after a display mode change.
void FitMaximizedWindows(QSize screen);
