#pragma once

#include <QRect>

// Puts every top-level window marked as maximized over the primary display as it now is (its
// place on the X screen and its size); Qt does not do it by itself after a display mode change.
void FitMaximizedWindows(QRect screen);
