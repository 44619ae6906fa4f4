#pragma once

#include <functional>

class DesktopServices;
class QWidget;

// Pictures and panels have no click of their own. A touch arrives as a left press and release;
// the release over the widget is its click and calls `handler`, through RunHandler with
// `desktop` (HandlerBoundary.h).
void ConnectClick(QWidget* widget, DesktopServices& desktop, std::function<void()> handler);
