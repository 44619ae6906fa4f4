#include "operator/ExitKeypad.h"

#include "core/KioskMetrics.h"
#include "core/KioskSettings.h"
#include "core/OperatorLog.h"
#include "secrets/KeypadDecision.h"
#include "secrets/KeypadThrottleFile.h"
#include "shell/MainMenuWindow.h"
#include "ui/DisplayModeSwitch.h"
#include "ui/HandlerBoundary.h"

#include <utility>

TForm26* Form26 = nullptr;

TForm26::TForm26(Platform& platform)
    : KioskForm(platform, QStringLiteral("Form26"), Placement::Centred, QSize(336, 270),
                Visibility::Hidden),
      throttleFile_(KeypadThrottleFilePath()),
      throttle_(LoadKeypadThrottle(throttleFile_, Now(), WallNow())) {
    setupUi(this);
    Label3->setText(QStringLiteral("电话：") + platform_.settings.SupportPhone + QLatin1Char(' ') +
                    platform_.settings.SupportPhone2);
    ConnectHandler(Button2, &QPushButton::clicked, this, &TForm26::Button2Click);
    ConnectHandler(Button3, &QPushButton::clicked, this, &TForm26::Button3Click);
    ConnectHandler(Button4, &QPushButton::clicked, this, &TForm26::Button4Click);
    ConnectHandler(Button5, &QPushButton::clicked, this, &TForm26::Button5Click);
    ConnectHandler(Button6, &QPushButton::clicked, this, &TForm26::Button6Click);
    ConnectHandler(Button1, &QPushButton::clicked, this, &TForm26::Button1Click);
    ConnectHandler(SpeedButton1, &SpeedButton::Click, this, &TForm26::SpeedButton1Click);
    ConnectHandler(&verifier_, &KeypadVerifier::Decided, this, &TForm26::Decided);
    // Panel1 takes no clicks of its own: a touch on the background reaches nothing.
}

void TForm26::AppendDigit(const QPushButton* digitButton) {
    // The display shows one dot per digit, never the digit itself.
    Label1->setText(Label1->text() + QStringLiteral("●"));
    EnteredCode += digitButton->text();
}

void TForm26::Button2Click() {
    AppendDigit(Button2);
}

void TForm26::Button3Click() {
    AppendDigit(Button3);
}

void TForm26::Button4Click() {
    AppendDigit(Button4);
}

void TForm26::Button5Click() {
    AppendDigit(Button5);
}

void TForm26::Button6Click() {
    AppendDigit(Button6);
}

void TForm26::Button1Click() {
    // No code is empty: nothing to check, and nothing a guesser learns from it.
    if (EnteredCode.isEmpty())
        return;
    if (verifier_.Busy()) {
        confirmWaiting_ = true;
        return;
    }
    if (!throttle_.Accepts(Now()))
        return;
    verifier_.Start(EnteredCode, platform_.settings);
}

namespace {

// The operator log's line for a right code: which code it was, never its digits.
QString LogLine(KeypadAction action) {
    switch (action) {
    case KeypadAction::Shutdown:
        return QStringLiteral("the shutdown code was entered: running ShutdownCommand");
    case KeypadAction::ServiceExit:
        return QStringLiteral("ended by the service exit code");
    case KeypadAction::Exit:
        return QStringLiteral("ended by the exit code");
    case KeypadAction::Shell:
        return QStringLiteral("the shell code was entered: running ShellCommand");
    case KeypadAction::Nothing:
        break;
    }
    return QString();
}

} // namespace

void TForm26::Decided(KeypadAction action) {
    if (action == KeypadAction::Nothing) {
        const KeypadThrottle::Time now = Now();
        throttle_.RecordWrong(now);
        KioskMetrics::Instance().CountKeypadWrong();
        SaveKeypadThrottle(throttleFile_, throttle_, now, WallNow());
        // The entry as it is now, if the operator confirmed again meanwhile.
        if (std::exchange(confirmWaiting_, false))
            Button1Click();
        return;
    }
    // A right code leaves the throttle as it is: the wrong ones before it still count.
    confirmWaiting_ = false;
    WriteOperatorLog(LogLine(action));
    const KioskSettings& settings = platform_.settings;
    switch (action) {
    case KeypadAction::Shutdown:
        // The kiosk stays as it is until the system's shutdown ends it.
        platform_.desktop.RunCommand(settings.ShutdownCommand);
        break;
    case KeypadAction::ServiceExit:
    case KeypadAction::Exit:
        // The display is put back first: nothing on the way out restores it afterwards.
        RestoreDisplayMode(platform_.desktop, SavedDisplayMode());
        platform_.desktop.Terminate();
        break;
    case KeypadAction::Shell:
        platform_.desktop.RunCommand(settings.ShellCommand);
        break;
    case KeypadAction::Nothing:
        break;
    }
}

std::optional<DisplayMode> TForm26::SavedDisplayMode() const {
    // The main menu switched the display at start and keeps the mode it found.
    return Form1 ? Form1->SavedMode : std::nullopt;
}

void TForm26::SpeedButton1Click() {
    Hide();
}

void TForm26::OpenEmpty() {
    ClearEntry();
    ShowInFront();
}

void TForm26::ClearEntry() {
    confirmWaiting_ = false;
    EnteredCode.clear();
    Label1->clear();
}
