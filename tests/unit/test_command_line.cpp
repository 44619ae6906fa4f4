// The operator's command lines are started without a shell: shell syntax in one would reach the
// program as a literal argument, so the settings check names it; quoted, it is the program's.
#include "core/CommandLine.h"

#include <QProcess>
#include <QtTest>

class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    void shellSyntax_data();
    void shellSyntax();
};

void CommandLineTest::shellSyntax_data() {
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("piece"); // the shell syntax named; "" when there is none
    QTest::addColumn<QString>("where"); // how the program would get it

    const QString none;
    QTest::newRow("default shutdown") << "systemctl poweroff" << none << none;
    QTest::newRow("default shell") << "xterm -e bash -l" << none << none;
    // Quoted, it is for the program (here a shell) to read.
    QTest::newRow("shell started for it")
        << "sh -c \"systemctl poweroff || shutdown -h now\"" << none << none;
    QTest::newRow("quoted in the middle of a word") << "echo a\"*\"b" << none << none;
    // Three quotes in a row are a literal quote, inside the quoted part.
    QTest::newRow("literal quotes inside quotes")
        << "echo \"say \"\"\"hi; there\"\"\" now\"" << none << none;
    QTest::newRow("dollar alone and a digit after it") << "printf 5$ $1" << none << none;
    QTest::newRow("tilde inside a word") << "xterm -title a~b" << none << none;

    QTest::newRow("and") << "systemctl poweroff && echo gone"
                         << "&&"
                         << "would reach systemctl as the argument \"&&\"";
    QTest::newRow("or") << "systemctl poweroff || shutdown -h now"
                        << "||"
                        << "would reach systemctl as the argument \"||\"";
    QTest::newRow("semicolon stuck to a word")
        << "systemctl poweroff; sleep 1"
        << ";"
        << "would reach systemctl as the argument \"poweroff;\"";
    QTest::newRow("pipe") << "xterm -e bash -l | logger"
                          << "|"
                          << "would reach xterm as the argument \"|\"";
    QTest::newRow("redirection") << "systemctl poweroff >/dev/null 2>&1"
                                 << ">"
                                 << "would reach systemctl as the argument \">/dev/null\"";
    QTest::newRow("background") << "xterm &"
                                << "&"
                                << "would reach xterm as the argument \"&\"";
    QTest::newRow("command substitution") << "xterm -T $(hostname)"
                                          << "$("
                                          << "would reach xterm as the argument \"$(hostname)\"";
    QTest::newRow("backquotes") << "xterm -T `hostname`"
                                << "`"
                                << "would reach xterm as the argument \"`hostname`\"";
    QTest::newRow("variable") << "xterm -e $SHELL"
                              << "$SHELL"
                              << "would reach xterm as the argument \"$SHELL\"";
    QTest::newRow("variable in braces")
        << "${HOME}/bin/term"
        << "${"
        << "would be part of the program's name \"${HOME}/bin/term\"";
    QTest::newRow("pattern") << "xterm -e /usr/local/bin/*.sh"
                             << "*"
                             << "would reach xterm as the argument \"/usr/local/bin/*.sh\"";
    QTest::newRow("home directory") << "~/bin/shutdown-now"
                                    << "~"
                                    << "would be part of the program's name \"~/bin/shutdown-now\"";
    QTest::newRow("single quotes") << "xterm -e 'bash -l'"
                                   << "'"
                                   << "would reach xterm as the argument \"'bash\"";
    QTest::newRow("outside the quotes of the same line")
        << "sh -c \"sleep 1\"; reboot"
        << ";"
        << "would reach sh as the argument \"sleep 1;\"";
}

void CommandLineTest::shellSyntax() {
    QFETCH(QString, commandLine);
    QFETCH(QString, piece);
    QFETCH(QString, where);
    // The words are the ones QProcess would make of the line, so the check judges what runs.
    QCOMPARE(SplitCommandLine(commandLine), QProcess::splitCommand(commandLine));
    const std::optional<QString> problem = ShellSyntaxProblem(commandLine);
    if (piece.isEmpty()) {
        QVERIFY2(!problem, problem ? qPrintable(*problem) : "");
        return;
    }
    QVERIFY2(problem, "accepted");
    QVERIFY2(problem->startsWith(QStringLiteral("\"%1\" is shell syntax, but the command is "
                                                "started without a shell: it %2 (")
                                     .arg(piece, where)),
             qPrintable(*problem));
}

QTEST_APPLESS_MAIN(CommandLineTest)
#include "test_command_line.moc"
