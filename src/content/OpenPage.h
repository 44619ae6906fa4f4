#pragma once

#include <QString>

class BrowserControl;
class KioskForm;
class TForm2;
class TForm3;
class TForm6;

// The one way a page reaches the screen: loads the address into the window's browser, brings
// the window to the front and clicks at the pointer, which is where the visitor has just
// touched, so that the page takes the keyboard focus the side panel's keys need.
void OpenPage(KioskForm* window, BrowserControl& browser, const QString& address);

void OpenPage(TForm2* window, const QString& address);
void OpenPage(TForm3* window, const QString& address);
void OpenPage(TForm6* window, const QString& address);
