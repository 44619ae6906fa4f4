#pragma once

// Saves the display size into Form1 and switches the display to 1024 x 768.
void SwitchDisplayMode();
// Puts back the size saved by SwitchDisplayMode.
void RestoreDisplayMode();
