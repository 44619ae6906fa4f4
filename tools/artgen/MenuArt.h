#pragma once

#include <QImage>

// The main menu's background picture, 1024 x 768, on which the flat buttons' captions stand.
QImage drawMenuBackground();
