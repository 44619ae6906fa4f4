/*
 * Holds the shared load, show and click sequence in one general function. The overloads per window
 * type only supply that window's own CppWebBrowser1, so the window must already be built and its
 * pointer non-null.
 */
#include "OpenPage.h"

#include "BrowserControl.h"
#include "KioskForm.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit6.h"

void OpenPage(KioskForm* window, BrowserControl& browser, const QString& address) {
    browser.Navigate(address);
    // Shown before the click, so that the click lands on this window's page.
    window->ShowInFront();
    window->KioskPlatform().desktop.ClickAtPointer(PointerButton::Left);
}

void OpenPage(TForm2* window, const QString& address) {
    OpenPage(window, *window->CppWebBrowser1, address);
}

void OpenPage(TForm3* window, const QString& address) {
    OpenPage(window, *window->CppWebBrowser1, address);
}

void OpenPage(TForm6* window, const QString& address) {
    OpenPage(window, *window->CppWebBrowser1, address);
}
