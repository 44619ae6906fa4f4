#include "secrets/KeypadDecision.h"

#include "secrets/PasscodeHash.h"

KeypadAction DecideKeypad(const QString& enteredCode, const KioskSettings& settings) {
    // No code is empty, and each verification costs tens of milliseconds on the keypad's worker
    // while the visitor waits for the answer.
    if (enteredCode.isEmpty())
        return KeypadAction::Nothing;
    // The order is the precedence when a deployment gives two settings the same code; stopping
    // at the first match also spares the remaining verifications.
    if (VerifyPasscode(enteredCode, settings.ShutdownCode))
        return KeypadAction::Shutdown;
    if (VerifyPasscode(enteredCode, settings.ServiceExitCode))
        return KeypadAction::ServiceExit;
    if (VerifyPasscode(enteredCode, settings.ExitCode))
        return KeypadAction::Exit;
    if (VerifyPasscode(enteredCode, settings.ShellCode))
        return KeypadAction::Shell;
    return KeypadAction::Nothing;
}
