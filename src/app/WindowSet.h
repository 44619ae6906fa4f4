#pragma once

#include "app/IdleReset.h"
#include "platform/Platform.h"

#include <QDateTime>

#include <functional>

// Creates the nine windows once, in their fixed order. For each: its controls from its layout,
// its constructor body, its OnCreate handler (an exception there is shown in the exception box
// and creation goes on), then it is shown if its layout says so. An exception anywhere else
// ends the start: it is shown in the exception box and false is returned.
bool CreateWindowSet(Platform& platform);

// Brings the main window in front, as the message loop does when it starts.
void ShowMainWindow();

// Destroys every window and clears the global references (the end of the run, and tests).
void DestroyWindowSet();

// Puts the window set back for the next visitor: every window but the main menu (and the
// rest-day notice, the operator's) hidden, the keypad closed and emptied, the engine's browsing
// data cleared, each content window emptied with its blank page and the banner loaded anew,
// the selections and the keyboard's state forgotten; one line in the operator log. A modal box
// still up is closed first and nothing else done (BoxClosed): the handler that opened it
// finishes before the windows go.
// Why: the visitor left (IdleResetSeconds), or the office's hours ended; its log line says which.
enum class ResetCause { Idle, OfficeHours };
ResetOutcome ResetForNextVisitor(Platform& platform, ResetCause cause = ResetCause::Idle);

// The end the main menu's exit button gives: the display mode put back, then the application
// ends. For the signals that end the kiosk from outside.
void EndAsFromTheExitButton(Platform& platform);

// The idle reset of the running window set; null when IdleResetSeconds is 0.
IdleReset* WindowSetIdleReset();

class OfficeHoursControl;
// The office's hours of the running window set, on the machine's clock; null without
// OfficeHours.
OfficeHoursControl* WindowSetOfficeHours();
// The office's hours on `clock` for the window set of `platform`.
OfficeHoursControl* StartOfficeHours(Platform& platform, std::function<QDateTime()> clock);

// Maps the family names the layouts use onto installed families.
void InstallFontSubstitutions();
