#pragma once

#include <QByteArray>
#include <QSize>

// An uncompressed SWF movie of one empty frame: the placeholder banner animation the main
// menu's browser control is pointed at.
QByteArray makeEmptySwf(QSize framePixels, int framesPerSecond, int version);
