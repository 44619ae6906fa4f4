// kiosk-passcode run as a deployer runs it: a code on standard input, a hash on standard output.

#include "secrets/PasscodeHash.h"

#include <QProcess>
#include <QtTest>

namespace {

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The tool's path comes from CTest, which knows where the build put it.
QString ToolPath() {
    return qEnvironmentVariable("KIOSK_PASSCODE_TOOL");
}

Run RunTool(const QByteArray& input, const QStringList& arguments = {}) {
    QProcess tool;
    tool.start(ToolPath(), arguments);
    if (!tool.waitForStarted(10000))
        return {};
    tool.write(input);
    tool.closeWriteChannel();
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit)
        return {};
    return {tool.exitCode(), tool.readAllStandardOutput(), tool.readAllStandardError()};
}

} // namespace

class TestPasscodeTool : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (ToolPath().isEmpty())
            QFAIL("KIOSK_PASSCODE_TOOL is not set; run this test through ctest");
    }

    void printsAHashOfTheCode_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("code");
        QTest::newRow("two digits and a newline") << QByteArray("23\n") << "23";
        QTest::newRow("no newline at the end") << QByteArray("23") << "23";
        QTest::newRow("CR LF line end") << QByteArray("23\r\n") << "23";
        QTest::newRow("one digit") << QByteArray("5\n") << "5";
        QTest::newRow("documented shutdown code") << QByteArray("4415241\n") << "4415241";
        QTest::newRow("only the first line is read") << QByteArray("23\n45\n") << "23";
    }

    void printsAHashOfTheCode() {
        QFETCH(QByteArray, input);
        QFETCH(QString, code);

        const Run run = RunTool(input);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QByteArray());
        // One line, ready to paste.
        QVERIFY(run.out.endsWith('\n'));
        QCOMPARE(run.out.count('\n'), 1);
        const QString hash = QString::fromLatin1(run.out.chopped(1));
        QVERIFY2(hash.startsWith(QLatin1String("$argon2id$v=19$")), qPrintable(hash));
        QVERIFY(VerifyPasscode(code, hash));
        QVERIFY(!VerifyPasscode(code + QLatin1Char('1'), hash));
        QVERIFY(!VerifyPasscode(code.chopped(1), hash));
        // The kiosk pays the cost written into the string at every confirmation.
        QVERIFY2(hash.contains(QStringLiteral("m=%1,t=%2,p=1$")
                                   .arg(KioskPasscodeCost.memLimit / 1024)
                                   .arg(KioskPasscodeCost.opsLimit)),
                 qPrintable(hash));
    }

    void refusesWhatIsNoKeypadCode_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("nothing at all") << QByteArray();
        QTest::newRow("empty line") << QByteArray("\n");
        QTest::newRow("digit beyond the keypad") << QByteArray("6\n");
        QTest::newRow("zero") << QByteArray("120\n");
        QTest::newRow("letter") << QByteArray("12a\n");
        QTest::newRow("leading blank") << QByteArray(" 12\n");
        QTest::newRow("blank inside") << QByteArray("1 2\n");
        QTest::newRow("trailing blank") << QByteArray("12 \n");
        QTest::newRow("tab") << QByteArray("12\t\n");
        QTest::newRow("blank line first") << QByteArray("\n23\n");
        QTest::newRow("full-width digit") << QByteArray("1\xef\xbc\x92\n");
        QTest::newRow("long code with a 9 at the end") << QByteArray("44152419\n");
    }

    void refusesWhatIsNoKeypadCode() {
        QFETCH(QByteArray, input);

        const Run run = RunTool(input);
        QVERIFY(run.exitCode > 0);
        QCOMPARE(run.out, QByteArray());
        QVERIFY(run.err.startsWith("kiosk-passcode: "));
        // The message never repeats what was typed.
        const QByteArray typed = input.trimmed();
        if (!typed.isEmpty())
            QVERIFY2(!run.err.contains(typed), run.err.constData());
    }

    void helpTellsHowToQuoteTheValue() {
        const Run run = RunTool(QByteArray(), {QStringLiteral("--help")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.contains("Usage: kiosk-passcode"));
        QVERIFY(run.out.contains("ExitCode=\"$argon2id$v=19$m="));
    }

    // --verify: the hash string as kiosk.ini holds it, then the code, both on standard input.
    void verifiesAHashAgainstACode_data() {
        QTest::addColumn<QByteArray>("hashLine");
        QTest::addColumn<QByteArray>("codeLine");
        QTest::addColumn<int>("exitCode");
        const QByteArray hash =
            HashPasscode(QStringLiteral("2314"), MinimalPasscodeCost).toLatin1();
        QTest::newRow("the code's hash") << hash + '\n' << QByteArray("2314\n") << 0;
        QTest::newRow("quoted as in kiosk.ini") << '"' + hash + "\"\n" << QByteArray("2314\n") << 0;
        QTest::newRow("CR LF line ends") << hash + "\r\n" << QByteArray("2314\r\n") << 0;
        QTest::newRow("no newline after the code") << hash + '\n' << QByteArray("2314") << 0;
        QTest::newRow("another code") << hash + '\n' << QByteArray("2315\n") << 4;
        QTest::newRow("one digit more") << hash + '\n' << QByteArray("23141\n") << 4;
        QTest::newRow("one digit less") << hash + '\n' << QByteArray("231\n") << 4;
        QTest::newRow("an empty hash line") << QByteArray("\n") << QByteArray("2314\n") << 4;
        QTest::newRow("a hash cut short") << hash.chopped(4) + '\n' << QByteArray("2314\n") << 4;
        QTest::newRow("the code where the hash belongs")
            << QByteArray("2314\n") << QByteArray("2314\n") << 4;
        QTest::newRow("a code beyond the keypad") << hash + '\n' << QByteArray("2316\n") << 1;
        QTest::newRow("no code line") << hash + '\n' << QByteArray() << 1;
    }

    void verifiesAHashAgainstACode() {
        QFETCH(QByteArray, hashLine);
        QFETCH(QByteArray, codeLine);
        QFETCH(int, exitCode);

        const Run run = RunTool(hashLine + codeLine, {QStringLiteral("--verify")});
        QCOMPARE(run.exitCode, exitCode);
        // The answer is the exit status alone: neither the code nor the hash is ever shown.
        QCOMPARE(run.out, QByteArray());
        if (exitCode != 1)
            QCOMPARE(run.err, QByteArray());
        QVERIFY2(!run.err.contains("2314") && !run.err.contains("$argon2id"), run.err.constData());
    }

    void verifyTakesNoOtherArgument() {
        const QByteArray hash =
            HashPasscode(QStringLiteral("2314"), MinimalPasscodeCost).toLatin1();
        const Run run =
            RunTool(hash + "\n2314\n", {QStringLiteral("--verify"), QStringLiteral("2314")});
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QByteArray());
        QVERIFY(!run.err.contains("2314"));
    }

    // A code passed as an argument would sit in the shell's history: refused, and not repeated.
    void refusesTheCodeAsAnArgument() {
        const Run run = RunTool(QByteArray("23\n"), {QStringLiteral("4415241")});
        QVERIFY(run.exitCode > 0);
        QCOMPARE(run.out, QByteArray());
        QVERIFY(!run.err.isEmpty());
        QVERIFY(!run.err.contains("4415241"));
    }
};

QTEST_GUILESS_MAIN(TestPasscodeTool)
#include "test_passcode_tool.moc"
