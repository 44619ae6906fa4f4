#include "app/ExitSignals.h"

#include "app/WindowSet.h"
#include "core/OperatorLog.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};

// Both are constant-initialised, so they are ready before any initialiser of the program runs.
// Written by the handler, read by the notifier. One pair for the process.
int pipeEnds[2] = {-1, -1};
// The first signal not yet seen by an ExitSignals (0: none). The handler may run on any thread.
std::atomic<int> pending{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only use a lock-free atomic");

void OnSignal(int number) {
    const int saved = errno;
    int none = 0;
    pending.compare_exchange_strong(none, number);
    const unsigned char byte = static_cast<unsigned char>(number);
    // Nothing else is safe in a signal handler; a full pipe already holds a request to end.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = saved;
}

void CloseBoxOnScreen() {
    // The stop goes on once the box's handler has returned.
    if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        box->reject();
}

} // namespace

void CatchExitSignals() {
    // Without the pipe nothing would read what the handler notes: the signals keep their default
    // action, and ExitSignals says so.
    if (pipeEnds[0] >= 0 || ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : Signals)
        ::sigaction(number, &action, nullptr);
}

ExitSignals::ExitSignals(QObject* parent) : QObject(parent) {
    CatchExitSignals();
    if (pipeEnds[0] < 0) {
        WriteOperatorLog(QStringLiteral("cannot watch for SIGTERM; the display mode is not put "
                                        "back when the kiosk is ended by a signal"));
        return;
    }
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        while (::read(pipeEnds[0], &byte, 1) == 1) {
        }
        OnSignalNoted();
    });
}

ExitSignals::~ExitSignals() {
    StopAsked();
}

bool ExitSignals::StopAsked() {
    if (signal_ == 0) {
        signal_ = pending.exchange(0);
        if (signal_ != 0)
            WriteOperatorLog(QStringLiteral("ended by signal %1").arg(signal_));
    }
    return signal_ != 0;
}

void ExitSignals::EndThrough(Platform& platform) {
    platform_ = &platform;
    if (StopAsked())
        OnSignalNoted();
}

void ExitSignals::OnSignalNoted() {
    if (!StopAsked())
        return;
    CloseBoxOnScreen();
    if (platform_ && !exitRun_) {
        exitRun_ = true;
        EndAsFromTheExitButton(*platform_);
    }
}
