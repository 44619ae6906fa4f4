#pragma once

#include <QString>

class QDialog;

// The kiosk runs with no window manager: nothing draws a dialog's frame or caption, and "stay
// on top" means nothing. Every box the kiosk shows draws its own frame and caption (the
// application title), has buttons large enough for a finger, and is raised above the kiosk's
// windows once it is on screen: a modal box hidden behind them would freeze the kiosk.
void SetDialogCaption(const QString& caption);
int ExecAbove(QDialog& dialog);
// The same box without holding the rest of the kiosk: it answers through its finished signal.
void ShowAbove(QDialog& dialog);
