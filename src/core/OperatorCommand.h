#pragma once

#include <QString>

#include <functional>

class QProcess;

// Starts an operator's command line (the shutdown or the shell command) without a shell, split
// into program and arguments, and returns at once. When the program cannot be started, or ends
// with a failure status or by a signal, the operator log gets a line and `failed` gets a notice
// naming the program, once, from the event loop (never from inside this call). A refused
// `systemctl poweroff` exits with status 1 after its start succeeded: starting is not enough.
//
// The command's output goes to the kiosk's own stdout and stderr (the journal, under the
// service). A command still running when the kiosk ends is left running.
//
// A command that `StaysOpen` (the operator's terminal) and ends within a second of its start,
// even with status 0, is reported as one that failed to start: a terminal whose shell refuses
// the user ("This account is currently not available.") closes at once and says nothing else.
//
// Returns the process, deleted once it has ended; nullptr for an empty command line.
enum class CommandLife { Ends, StaysOpen };
QProcess* StartOperatorCommand(const QString& commandLine,
                               std::function<void(const QString& notice)> failed,
                               CommandLife life = CommandLife::Ends);
