#pragma once

#include "Platform.h"

// Creates the nine windows once, in their fixed order. For each: its controls from its layout,
// its constructor body, its OnCreate handler (an exception there is shown in the exception box
// and creation goes on), then it is shown if its layout says so. An exception anywhere else
// ends the start: it is shown in the exception box and false is returned.
bool CreateWindowSet(Platform& platform);

// Brings the main window in front, as the message loop does when it starts.
void ShowMainWindow();

// Destroys every window and clears the global references (the end of the run, and tests).
void DestroyWindowSet();

// Maps the family names the layouts use onto installed families.
void InstallFontSubstitutions();
