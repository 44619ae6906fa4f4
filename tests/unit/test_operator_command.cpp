// The operator's commands: a command that cannot start, or that fails, gives one notice naming
// it, from the event loop; one that succeeds gives none.
#include "core/OperatorCommand.h"

#include "../windows/support/StderrCapture.h"

#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(CommandLife)

class OperatorCommandTest : public QObject {
    Q_OBJECT
private slots:
    void outcome_data();
    void outcome();
    void argumentsReachTheProgramWithoutAShell();
};

void OperatorCommandTest::outcome_data() {
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("notice"); // "" when none is expected
    QTest::addColumn<QString>("log");
    QTest::addColumn<CommandLife>("life");

    QTest::newRow("not installed")
        << "/nonexistent/x-session-manager --now"
        << "命令无法启动：/nonexistent/x-session-manager"
        << "kiosk: could not start /nonexistent/x-session-manager" << CommandLife::Ends;
    QTest::newRow("not on the path")
        << "no-such-kiosk-command"
        << "命令无法启动：no-such-kiosk-command"
        << "kiosk: could not start no-such-kiosk-command" << CommandLife::Ends;
    // As a refused "systemctl poweroff" does: it starts, and ends with status 1.
    QTest::newRow("refused") << "false"
                             << "命令执行失败：false（状态 1）"
                             << "kiosk: command false failed with status 1" << CommandLife::Ends;
    QTest::newRow("other status") << "sh -c \"exit 3\""
                                  << "命令执行失败：sh（状态 3）"
                                  << "kiosk: command sh failed with status 3" << CommandLife::Ends;
    QTest::newRow("killed") << "sh -c \"kill -9 $$\""
                            << "命令异常结束：sh"
                            << "kiosk: command sh ended abnormally" << CommandLife::Ends;
    QTest::newRow("succeeds") << "true"
                              << ""
                              << "" << CommandLife::Ends;
    // A terminal whose shell refuses the user closes at once with status 0: as good as not
    // started. One that stays open past a second and then ends well is the operator's own end.
    QTest::newRow("terminal closes at once")
        << "true"
        << "命令无法启动：true（启动后立即结束）"
        << "kiosk: could not start true: it ended within" << CommandLife::StaysOpen;
    QTest::newRow("terminal closed by the operator") << "sleep 1.5"
                                                     << ""
                                                     << "" << CommandLife::StaysOpen;
    QTest::newRow("terminal fails at once")
        << "false"
        << "命令执行失败：false（状态 1）"
        << "kiosk: command false failed with status 1" << CommandLife::StaysOpen;
}

void OperatorCommandTest::outcome() {
    QFETCH(QString, commandLine);
    QFETCH(QString, notice);
    QFETCH(QString, log);
    QFETCH(CommandLife, life);
    StderrCapture stderrCapture;
    QStringList notices;
    bool returned = false;
    QPointer<QProcess> process = StartOperatorCommand(
        commandLine, [&](const QString& text) { notices << text + (returned ? "" : " (inside)"); },
        life);
    returned = true;
    QVERIFY(process);
    // Nothing is reported from inside the call, even for a program that cannot start.
    QVERIFY(notices.isEmpty());
    QTRY_VERIFY(process.isNull());
    QCoreApplication::processEvents(); // the queued notice, if any
    if (notice.isEmpty()) {
        QCOMPARE(notices, QStringList());
        QCOMPARE(stderrCapture.Lines(), QStringList());
        return;
    }
    QCOMPARE(notices, QStringList{notice});
    const QStringList lines = stderrCapture.Lines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith(log), qPrintable(lines[0]));
}

void OperatorCommandTest::argumentsReachTheProgramWithoutAShell() {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("a b;c"));
    QStringList notices;
    QPointer<QProcess> process = StartOperatorCommand(
        QStringLiteral("touch \"%1\"").arg(target), [&](const QString& text) { notices << text; });
    QTRY_VERIFY(process.isNull());
    QCoreApplication::processEvents();
    QCOMPARE(notices, QStringList());
    QVERIFY(QFile::exists(target));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a b;c")});
}

QTEST_GUILESS_MAIN(OperatorCommandTest)
#include "test_operator_command.moc"
