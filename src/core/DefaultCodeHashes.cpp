#include "KioskSettings.h"

// The documented default codes, kept only as hashes so that the codes themselves appear nowhere
// in the kiosk itself. Made once with HashPasscode at KioskPasscodeCost (m=32 MiB, t=6); a
// verification pays the cost written in the string, so these set the keypad's confirmation time
// when a deployment keeps the defaults.
namespace DefaultCodeHashes {
const char* const ShutdownCode = "$argon2id$v=19$m=32768,t=6,p=1$Fh205mFeGpWOezwtcjWijQ$"
                                 "UtBliaqmvz3ED6FU7wG7znMNKFMfpn62GS6291ocCv0";
const char* const ServiceExitCode = "$argon2id$v=19$m=32768,t=6,p=1$LVx911LhKkeARKKczujcog$"
                                    "BJcnfyqfrXuhVEx4MwtnmV+B6lqLn4AuRLI9uz+ec0w";
const char* const ShellCode = "$argon2id$v=19$m=32768,t=6,p=1$sHrXjb2A+wwLDv2JIjwlRA$zr0TFv7u/u/"
                              "khbX6Brfxti5svQzlmyGnm2RHk90Htc0";
} // namespace DefaultCodeHashes
