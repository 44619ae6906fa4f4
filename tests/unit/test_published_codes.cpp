// The codes printed in the documentation: in force while a key is left out or holds a hash of
// the published code, whatever its salt; a code of the deployment's own is not reported.
#include "TestSettings.h"
#include "secrets/PasscodeHash.h"
#include "secrets/PublishedCodes.h"

#include <QtTest>

class PublishedCodesTest : public QObject {
    Q_OBJECT
private slots:
    void reported_data();
    void reported();
};

void PublishedCodesTest::reported_data() {
    QTest::addColumn<QString>("shutdown");
    QTest::addColumn<QString>("serviceExit");
    QTest::addColumn<QString>("shell");
    QTest::addColumn<QStringList>("keys");

    const QString builtIn = QStringLiteral("<built-in>");
    const QString own = HashPasscode(QStringLiteral("3141"), MinimalPasscodeCost);
    QTest::newRow("all left at the built-in defaults")
        << builtIn << builtIn << builtIn
        << QStringList{"ShutdownCode", "ServiceExitCode", "ShellCode"};
    // What an operator gets by hashing the printed code with kiosk-passcode: a new salt.
    QTest::newRow("published code hashed anew")
        << own << HashPasscode(QStringLiteral("5142254"), MinimalPasscodeCost) << own
        << QStringList{"ServiceExitCode"};
    QTest::newRow("all the deployment's own") << own << own << own << QStringList{};
    // Another code's published value is not this code's default.
    QTest::newRow("shell code set to the shutdown default")
        << own << own << HashPasscode(QStringLiteral("4415241"), MinimalPasscodeCost)
        << QStringList{};
}

void PublishedCodesTest::reported() {
    QFETCH(QString, shutdown);
    QFETCH(QString, serviceExit);
    QFETCH(QString, shell);
    QFETCH(QStringList, keys);
    KioskSettings settings = TestSettings(QStringLiteral("/nonexistent"));
    settings.SettingsFile = QStringLiteral("/srv/kiosk/site.ini");
    const QString builtIn = QStringLiteral("<built-in>");
    if (shutdown != builtIn)
        settings.ShutdownCode = shutdown;
    if (serviceExit != builtIn)
        settings.ServiceExitCode = serviceExit;
    if (shell != builtIn)
        settings.ShellCode = shell;
    QStringList reported;
    for (const SettingsError& error : PublishedCodesInForce(settings)) {
        reported << error.key;
        // Named by the file read, and the hint keeps the code out of the shell's history: typed
        // at the tool's prompt, not echoed into a pipe.
        QVERIFY2(error.Text().startsWith(QStringLiteral("site.ini: ") + error.key + ": "),
                 qPrintable(error.Text()));
        QVERIFY2(error.Text().endsWith(
                     QStringLiteral("(run kiosk-passcode, type the digits 1-5 at its prompt)")),
                 qPrintable(error.Text()));
        QVERIFY2(!error.Text().contains(QLatin1String("echo")), qPrintable(error.Text()));
        for (const char* code : {"4415241", "5142254", "1445412"})
            QVERIFY2(!error.Text().contains(QLatin1String(code)), qPrintable(error.Text()));
    }
    QCOMPARE(reported, keys);
}

QTEST_GUILESS_MAIN(PublishedCodesTest)
#include "test_published_codes.moc"
