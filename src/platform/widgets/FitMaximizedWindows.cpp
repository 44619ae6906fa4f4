/*
 * Resizes each top-level widget whose kioskMaximized property is true; one without the property is
 * skipped.
 */
#include "platform/widgets/FitMaximizedWindows.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

void FitMaximizedWindows(QRect screen) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->property("kioskMaximized").toBool())
            w->setGeometry(screen);
    }
}
