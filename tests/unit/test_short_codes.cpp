// The shutdown and shell codes of fewer than four digits, found by trying every shorter code
// against their hashes; the exit codes may be short (they do what the exit button does).
#include "TestSettings.h"
#include "secrets/PasscodeHash.h"
#include "secrets/ShortCodes.h"

#include <QtTest>

class ShortCodesTest : public QObject {
    Q_OBJECT
private slots:
    void reported_data();
    void reported();

private:
    QString message_; // of the first error reported
};

void ShortCodesTest::reported_data() {
    QTest::addColumn<QString>("shutdown");
    QTest::addColumn<QString>("shell");
    QTest::addColumn<QString>("exits"); // both exit codes
    QTest::addColumn<QStringList>("keys");

    const QString unset;
    const QString shortest = QStringLiteral("1");
    QTest::newRow("one digit") << shortest << QStringLiteral("1445412") << unset
                               << QStringList{"ShutdownCode"};
    QTest::newRow("two digits") << QStringLiteral("4415241") << QStringLiteral("52") << unset
                                << QStringList{"ShellCode"};
    QTest::newRow("three digits, the last of them")
        << QStringLiteral("555") << QStringLiteral("4415241") << unset
        << QStringList{"ShutdownCode"};
    QTest::newRow("both short") << QStringLiteral("123") << QStringLiteral("4") << unset
                                << QStringList{"ShutdownCode", "ShellCode"};
    QTest::newRow("four digits") << QStringLiteral("1111") << QStringLiteral("5555") << unset
                                 << QStringList{};
    QTest::newRow("a short code's digits and more")
        << QStringLiteral("1231") << QStringLiteral("44152") << unset << QStringList{};
    QTest::newRow("short exit codes are by design")
        << QStringLiteral("4415241") << QStringLiteral("1445412") << QStringLiteral("23")
        << QStringList{};
    QTest::newRow("unset") << unset << unset << unset << QStringList{};
}

void ShortCodesTest::reported() {
    QFETCH(QString, shutdown);
    QFETCH(QString, shell);
    QFETCH(QString, exits);
    QFETCH(QStringList, keys);
    const auto hash = [](const QString& code) {
        return code.isEmpty() ? QString() : HashPasscode(code, MinimalPasscodeCost);
    };
    KioskSettings settings = TestSettings(QStringLiteral("/nonexistent"));
    settings.ShutdownCode = hash(shutdown);
    settings.ShellCode = hash(shell);
    settings.ExitCode = hash(exits);
    settings.ServiceExitCode = hash(exits);
    QStringList reported;
    for (const SettingsError& error : ShortCodesInForce(settings)) {
        reported << error.key;
        QVERIFY(error.Text().contains(QStringLiteral("kiosk-passcode")));
        // The code itself is never written: the message is the same whatever the code.
        if (message_.isEmpty())
            message_ = error.message;
        QCOMPARE(error.message, message_);
    }
    QCOMPARE(reported, keys);
}

QTEST_GUILESS_MAIN(ShortCodesTest)
#include "test_short_codes.moc"
