#include "FitMaximizedWindows.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

void FitMaximizedWindows(QSize screen) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->property("kioskMaximized").toBool())
            w->setGeometry(QRect(QPoint(0, 0), screen));
    }
}
