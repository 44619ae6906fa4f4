#pragma once

#include <QObject>

class QSocketNotifier;
struct Platform;

// SIGTERM, SIGINT and SIGHUP (a supervised session ends the kiosk that way, and so does the
// system's shutdown) end the kiosk with status 0 through its own exit path, which puts the
// display mode back; by default they killed it where it stood (status 143, which the session
// counts as a failure).
//
// CatchExitSignals gives the three signals their handler; the kiosk runs it as its very first
// code, before the libraries' initialisers and main (main.cpp), so that a stop at any moment is
// kept: before the application object exists, inside the toolkit's or the engine's start,
// during the exit. The handler only notes the first signal's number and writes it into a pipe.
// A handler rather than a blocked signal mask: a blocked mask is inherited by every process the
// engine starts, which a stop could then not end; exec resets a handler to the default action.
// It stays for the life of the process. Calling it again does nothing.
void CatchExitSignals();

// Reads what the handler noted, from the event loop (a nested one too: a box on screen, the
// start-up's wait for the new display mode). During the start-up a signal is only noted, and a
// box on screen is closed (a window set cannot end half made): whoever starts the kiosk asks
// StopAsked() between its steps, and once the window set exists hands over the exit with
// EndThrough.
class ExitSignals : public QObject {
    Q_OBJECT
public:
    explicit ExitSignals(QObject* parent = nullptr);
    // Writes the line of a signal that came after the event loop was left.
    ~ExitSignals() override;

    // Whether a signal asked the kiosk to end. The first one seen, here or from the event loop,
    // is written to the operator log: "ended by signal N".
    bool StopAsked();
    // From now on a signal ends the kiosk of `platform` as its exit button does
    // (EndAsFromTheExitButton), from the event loop, once; a signal noted before does so at
    // once.
    void EndThrough(Platform& platform);

private:
    void OnSignalNoted();

    Platform* platform_ = nullptr; // the window set's, once it exists
    QSocketNotifier* notifier_ = nullptr;
    int signal_ = 0;
    bool exitRun_ = false;
};
