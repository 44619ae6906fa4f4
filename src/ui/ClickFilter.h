#pragma once

#include <functional>

class QWidget;

// Pictures and panels have no click of their own. A touch arrives as a left press and release;
// the release over the widget is its click and calls `handler`.
void ConnectClick(QWidget* widget, std::function<void()> handler);
