#include "ExitSignals.h"

#include "OperatorLog.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};

// Written by the handler, read by the notifier. One pair for the process.
int pipeEnds[2] = {-1, -1};

void OnSignal(int number) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // Nothing else is safe in a signal handler; a full pipe already holds a request to end.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = saved;
}

} // namespace

ExitSignals::ExitSignals(std::function<void()> exit, QObject* parent)
    : QObject(parent), exit_(std::move(exit)) {
    if (pipeEnds[0] < 0 && ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        WriteOperatorLog(QStringLiteral("cannot watch for SIGTERM; the display mode is not put "
                                        "back when the kiosk is ended by a signal"));
        return;
    }
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        bool any = false;
        while (::read(pipeEnds[0], &byte, 1) == 1)
            any = true;
        if (!any)
            return;
        WriteOperatorLog(QStringLiteral("ended by signal %1").arg(int(byte)));
        if (exit_)
            exit_();
    });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : Signals)
        ::sigaction(number, &action, nullptr);
}

ExitSignals::~ExitSignals() {
    for (const int number : Signals)
        std::signal(number, SIG_DFL);
}
