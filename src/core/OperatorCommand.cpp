/*
 * Runs an operator's command line as a detached-style QProcess and turns a failure into one log
 * line and one queued notice. StartOperatorCommand splits the text, connects its handlers and then
 * starts the process. From there either errorOccurred (no start) or finished (an end of some kind)
 * reports and schedules the deletion, so the caller's pointer is good only until then.
 */
#include "core/OperatorCommand.h"

#include "core/CommandLine.h"
#include "core/OperatorLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <memory>

QProcess* StartOperatorCommand(const QString& commandLine,
                               std::function<void(const QString& notice)> failed,
                               CommandLife life) {
    // Split as the settings check judged it (CommandLine.h).
    QStringList parts = SplitCommandLine(commandLine);
    if (parts.isEmpty())
        return nullptr;
    const QString program = parts.takeFirst();

    // No parent: a process object that is never deleted is never killed, so a shell the
    // operator opened outlives a kiosk that ends.
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments(parts);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());

    // Shared by the two handlers below, of which one at most reports for a given process.
    auto report = std::make_shared<std::function<void(const QString&, const QString&)>>(
        [failed = std::move(failed)](const QString& log, const QString& notice) {
            WriteOperatorLog(log);
            // Queued: a start that fails at once reports from inside start(), and the notice
            // must come after the operator's handler has returned.
            if (failed)
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [failed, notice] { failed(notice); },
                    Qt::QueuedConnection);
        });
    QObject::connect(
        process, &QProcess::errorOccurred, process,
        [process, program, report](QProcess::ProcessError error) {
            // A crash also arrives here, but finished follows it and does the report and the
            // deletion; acting on both would tell the operator twice.
            if (error != QProcess::FailedToStart)
                return;
            (*report)(QStringLiteral("could not start %1: %2").arg(program, process->errorString()),
                      QStringLiteral("命令无法启动：%1").arg(program));
            process->deleteLater();
        });
    auto started = std::make_shared<QElapsedTimer>();
    QObject::connect(process, &QProcess::started, process, [started] { started->start(); });
    QObject::connect(
        process, &QProcess::finished, process,
        [process, program, report, life, started](int exitCode, QProcess::ExitStatus status) {
            // The timer is valid only once started has been signalled. A StaysOpen command ending
            // with 0 after 400 ms counts as not started; an Ends command doing the same is a
            // success.
            const bool atOnce = started->isValid() && started->elapsed() < 1000;
            if (status == QProcess::NormalExit && exitCode == 0 && life == CommandLife::StaysOpen &&
                atOnce)
                (*report)(QStringLiteral("could not start %1: it ended within a second of its "
                                         "start")
                              .arg(program),
                          QStringLiteral("命令无法启动：%1（启动后立即结束）").arg(program));
            else if (status == QProcess::CrashExit)
                (*report)(QStringLiteral("command %1 ended abnormally").arg(program),
                          QStringLiteral("命令异常结束：%1").arg(program));
            else if (exitCode != 0)
                (*report)(
                    QStringLiteral("command %1 failed with status %2").arg(program).arg(exitCode),
                    QStringLiteral("命令执行失败：%1（状态 %2）").arg(program).arg(exitCode));
            process->deleteLater();
        });
    // Comes after the connections, since a failed start can signal from inside start().
    process->start();
    return process;
}
