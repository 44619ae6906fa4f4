// The web window's browser events: link policy and new-window redirection.
#include "Unit2.h"

namespace Unit2 {
QString PendingUrl;
QString HoverUrl;
} // namespace Unit2

void TForm2::ConnectBrowserEvents() {}

void TForm2::CppWebBrowser1BeforeNavigate2(const QString&, bool&) {}

void TForm2::CppWebBrowser1NewWindow2(bool&) {}

void TForm2::CppWebBrowser1StatusTextChange(const QString&) {}

void TForm2::CppWebBrowser1DocumentComplete() {}
