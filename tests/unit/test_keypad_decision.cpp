// The keypad's decision over the four codes, and the hash matching it rests on.

#include "core/KioskSettings.h"
#include "secrets/KeypadDecision.h"
#include "secrets/PasscodeHash.h"

#include <QtTest>

// Checks which action a keypad entry leads to, and which strings a code verifies against. The
// decision test hashes a row's four codes into a KioskSettings and asks DecideKeypad; the defaults
// test does the same with the built-in hashes. The other tests call HashPasscode and
// VerifyPasscode directly, with malformed strings, with costs around the cap and with two hashes
// of one code. Declaring KeypadAction to Qt's metatype system lets the rows carry the expected
// action in a data column.
Q_DECLARE_METATYPE(KeypadAction)

namespace {

// A code setting left out of the deployment.
const QString Unset = QStringLiteral("(unset)");

// Hashes at the least cost: these fixtures check matching, not the cost.
QString CheapHash(const QString& code) {
    // Unset becomes a null string, as if the setting were absent. An empty code is something else:
    // it is hashed like any other text, which gives a well-formed hash of nothing.
    return code == Unset ? QString() : HashPasscode(code, MinimalPasscodeCost);
}

// All four parameters are strings, so a swapped pair still compiles; the order here is the column
// order of decision_data.
KioskSettings WithCodes(const QString& shutdown, const QString& serviceExit, const QString& exit,
                        const QString& shell) {
    KioskSettings s;
    s.ShutdownCode = CheapHash(shutdown);
    s.ServiceExitCode = CheapHash(serviceExit);
    s.ExitCode = CheapHash(exit);
    s.ShellCode = CheapHash(shell);
    return s;
}

// Sets three codes only: ExitCode stays as KioskSettings constructs it.
KioskSettings Defaults() {
    KioskSettings s;
    s.ShutdownCode = QLatin1String(DefaultCodeHashes::ShutdownCode);
    s.ServiceExitCode = QLatin1String(DefaultCodeHashes::ServiceExitCode);
    s.ShellCode = QLatin1String(DefaultCodeHashes::ShellCode);
    return s;
}

} // namespace

class TestKeypadDecision : public QObject {
    Q_OBJECT

private slots:
    // Codes are written in the clear in the rows and hashed only when the row runs. The exit code
    // has two digits and the others seven, so the rows also show that no fixed length is assumed.
    void decision_data() {
        QTest::addColumn<QString>("shutdown");
        QTest::addColumn<QString>("serviceExit");
        QTest::addColumn<QString>("exit");
        QTest::addColumn<QString>("shell");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<KeypadAction>("expected");

        const QString s = QStringLiteral("4415241");
        const QString x = QStringLiteral("5142254");
        const QString e = QStringLiteral("23");
        const QString h = QStringLiteral("1445412");
        using A = KeypadAction;

        QTest::newRow("shutdown code") << s << x << e << h << s << A::Shutdown;
        QTest::newRow("service exit code") << s << x << e << h << x << A::ServiceExit;
        QTest::newRow("two-digit exit code") << s << x << e << h << e << A::Exit;
        QTest::newRow("shell code") << s << x << e << h << h << A::Shell;
        QTest::newRow("no code") << s << x << e << h << "12345" << A::Nothing;

        // Whole texts only: no prefix, no extension, no partial match.
        QTest::newRow("shutdown code and one more digit")
            << s << x << e << h << "44152411" << A::Nothing;
        QTest::newRow("prefix of the shutdown code") << s << x << e << h << "441524" << A::Nothing;
        QTest::newRow("exit code and one more digit") << s << x << e << h << "231" << A::Nothing;
        QTest::newRow("first digit of the exit code") << s << x << e << h << "2" << A::Nothing;
        QTest::newRow("exit code twice") << s << x << e << h << "2323" << A::Nothing;
        QTest::newRow("shell code with a digit in front")
            << s << x << e << h << "11445412" << A::Nothing;
        QTest::newRow("empty entry") << s << x << e << h << "" << A::Nothing;

        // An unset code matches nothing, least of all an empty entry.
        QTest::newRow("exit code unset, its old digits") << s << x << Unset << h << e << A::Nothing;
        QTest::newRow("exit code unset, service exit still exits")
            << s << x << Unset << h << x << A::ServiceExit;
        QTest::newRow("all unset, empty entry")
            << Unset << Unset << Unset << Unset << "" << A::Nothing;
        QTest::newRow("all unset, some entry")
            << Unset << Unset << Unset << Unset << "12" << A::Nothing;
        // Even a code hashed from the empty text is never matched by confirming no digits.
        QTest::newRow("empty entry against a hash of the empty text") << ""
                                                                      << ""
                                                                      << ""
                                                                      << ""
                                                                      << "" << A::Nothing;

        // Two settings with the same code: the earlier test wins.
        QTest::newRow("shutdown = service exit") << "11"
                                                 << "11" << e << h << "11" << A::Shutdown;
        QTest::newRow("shutdown = exit") << "11" << x << "11" << h << "11" << A::Shutdown;
        QTest::newRow("shutdown = exit, exit code set only there")
            << "11" << Unset << "11" << Unset << "11" << A::Shutdown;
        QTest::newRow("service exit = shell") << s << "11" << e << "11"
                                              << "11" << A::ServiceExit;
        QTest::newRow("service exit = exit") << s << "11"
                                             << "11" << h << "11" << A::ServiceExit;
        QTest::newRow("exit = shell") << s << x << "11"
                                      << "11"
                                      << "11" << A::Exit;
        QTest::newRow("shutdown = shell") << "11" << x << e << "11"
                                          << "11" << A::Shutdown;
        // With the six pairs above, this fixes the order of the tests: shutdown, service exit,
        // exit, shell. Equal codes still have different salted hashes here, so a tie shows only by
        // verifying the entry, never by comparing the settings' strings.
        QTest::newRow("all four the same") << "11"
                                           << "11"
                                           << "11"
                                           << "11"
                                           << "11" << A::Shutdown;
    }

    void decision() {
        QFETCH(QString, shutdown);
        QFETCH(QString, serviceExit);
        QFETCH(QString, exit);
        QFETCH(QString, shell);
        QFETCH(QString, entered);
        QFETCH(KeypadAction, expected);

        QCOMPARE(DecideKeypad(entered, WithCodes(shutdown, serviceExit, exit, shell)), expected);
    }

    // The built-in hashes are those of the documented codes, at the kiosk's own cost.
    void defaults_data() {
        // There is no row for the exit code, since Defaults sets none. The two near misses, one
        // digit too many and a last digit off by one, must fail against the built-in hashes as
        // they do against the cheap ones.
        QTest::addColumn<QString>("entered");
        QTest::addColumn<KeypadAction>("expected");
        QTest::newRow("4415241 shuts down") << "4415241" << KeypadAction::Shutdown;
        QTest::newRow("5142254 exits") << "5142254" << KeypadAction::ServiceExit;
        QTest::newRow("1445412 starts the shell") << "1445412" << KeypadAction::Shell;
        QTest::newRow("no digits") << "" << KeypadAction::Nothing;
        QTest::newRow("shutdown code and one more digit") << "44152414" << KeypadAction::Nothing;
        QTest::newRow("last digit wrong") << "5142253" << KeypadAction::Nothing;
    }

    void defaults() {
        QFETCH(QString, entered);
        QFETCH(KeypadAction, expected);
        QCOMPARE(DecideKeypad(entered, Defaults()), expected);
    }

    // An unparseable setting must never match, in particular not a code written in the clear.
    void verifyRejectsWhatIsNoHash_data() {
        QTest::addColumn<QString>("hashString");

        // The spoiled strings are all derived from one good hash of "23", the code the test
        // enters. Each differs from a matching string in one way, so a row that verifies points at
        // the rule that was lost.
        const QString good = HashPasscode(QStringLiteral("23"), MinimalPasscodeCost);
        // Guards the rows themselves: if the format changed, the altered strings below would be
        // rejected for the wrong reason.
        QVERIFY(good.startsWith(QLatin1String("$argon2id$")));
        QTest::newRow("empty") << QString();
        QTest::newRow("the code in the clear") << QStringLiteral("23");
        QTest::newRow("cut short") << good.left(good.size() - 4);
        QTest::newRow("trailing text") << good + QStringLiteral("AAAA");
        // A C string function stops at the NUL and would see just the good hash, so the text after
        // it has to be noticed before the string is handed on as a C string.
        QTest::newRow("NUL and more after it") << good + QChar(u'\0') + QStringLiteral("x");
        QString altered = good;
        // The digest is the last field, so ten characters from the end falls inside it. The very
        // last character is avoided because in unpadded base64 some of its bits can be unused. The
        // replacement depends on what stands there, so that the character really changes.
        const qsizetype inDigest = good.size() - 10;
        altered[inDigest] = good.at(inDigest) == u'A' ? u'B' : u'A';
        QTest::newRow("digest altered") << altered;
        QTest::newRow("far too long") << good + QString(200, u'A');
        QTest::newRow("prefix only") << QStringLiteral("$argon2id$");
    }

    void verifyRejectsWhatIsNoHash() {
        QFETCH(QString, hashString);
        // The code entered is the right one, so a rejection can come only from the string.
        QVERIFY(!VerifyPasscode(QStringLiteral("23"), hashString));
    }

    // A verification pays the cost written into the string: beyond what the keypad affords it
    // is refused without being run, even for the right code.
    void verifyRefusesCostsBeyondTheCap_data() {
        QTest::addColumn<unsigned long long>("passes");
        QTest::addColumn<qint64>("memoryKiB");
        QTest::addColumn<bool>("matches");
        QTest::newRow("least cost") << 1ULL << qint64(8) << true;
        QTest::newRow("passes at the cap") << 10ULL << qint64(8) << true;
        QTest::newRow("one pass over the cap") << 11ULL << qint64(8) << false;
        // 64 * 1024 KiB is 65536 KiB, or 64 MiB, and is still accepted; the next row asks for
        // 65537. Both caps are thus inclusive, and each is tried with the other cost at its least.
        QTest::newRow("memory at the cap") << 1ULL << qint64(64 * 1024) << true;
        QTest::newRow("1 KiB over the memory cap") << 1ULL << qint64(64 * 1024 + 1) << false;
    }

    void verifyRefusesCostsBeyondTheCap() {
        QFETCH(unsigned long long, passes);
        QFETCH(qint64, memoryKiB);
        QFETCH(bool, matches);
        // PasscodeCost takes memory in bytes while the column and the hash string use KiB, so 8
        // becomes 8192 here. Hashing has no such cap: the rows over it still get a complete hash,
        // and only verifying refuses.
        const QString hash = HashPasscode(
            QStringLiteral("23"), PasscodeCost{passes, static_cast<std::size_t>(memoryKiB) * 1024});
        // Makes sure that the string carries the cost asked for, such as "m=8,t=11," for one pass
        // too many. Otherwise a failed or cheaper hash could make a row pass without touching the
        // cap.
        QVERIFY(hash.contains(QStringLiteral("m=%1,t=%2,").arg(memoryKiB).arg(passes)));
        QCOMPARE(VerifyPasscode(QStringLiteral("23"), hash), matches);
    }

    // Salted: hashing a code twice gives two strings, each of which verifies it.
    void hashIsSalted() {
        const QString code = QStringLiteral("23");
        const QString first = HashPasscode(code, MinimalPasscodeCost);
        const QString second = HashPasscode(code, MinimalPasscodeCost);
        // Because the strings differ, a code can be checked only through VerifyPasscode; hashing
        // the entry again and comparing would never match.
        QVERIFY(first != second);
        QVERIFY(VerifyPasscode(code, first));
        QVERIFY(VerifyPasscode(code, second));
        // The same digits in another order must fail, so the two successes above do not come from
        // a verifier that accepts everything.
        QVERIFY(!VerifyPasscode(QStringLiteral("32"), first));
    }
};

QTEST_APPLESS_MAIN(TestKeypadDecision)
#include "test_keypad_decision.moc"
