// How the settings loader reads the four operator codes: hash strings arrive intact whether the
// deployer quoted them or not, and a code in the clear stops the start naming its key.

#include "core/KioskSettings.h"
#include "core/SettingsTable.h"
#include "secrets/KeypadDecision.h"
#include "secrets/PasscodeHash.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Everything else the loader requires, valid under the web window's own allow-list.
const char* const BaseIni = "ContentDir=content\n"
                            "CityPortalUrl=http://www.lc.gov.cn/\n"
                            "DistrictPortalUrl=http://www.hx.lc.gov.cn/\n"
                            "NewsPortalUrl=http://news.lcnews.cn/\n"
                            "PortalServerUrl=http://10.1.2.3\n"
                            "RegionFragments=\".lc,.hx,.dq\"\n"
                            "GovSuffix=.gov.cn\n"
                            "CityDomainFragment=lcnews.cn\n"
                            "PortalServerFragment=10.1.2.3\n"
                            "WeatherPathFragment=weather/12345\n"
                            "SupportPhone=0000-1234567\n";

// Appends codeLines to BaseIni and loads the result through LoadKioskSettings. BaseIni supplies
// the other required keys, so the outcome depends on the code lines. They come last, so a section
// header in them does not take BaseIni's keys into its section.
SettingsResult LoadWith(const QTemporaryDir& dir, const QString& codeLines) {
    // A new file each time: QSettings caches a parsed file by path, size and modification time,
    // so rewriting one file within the same second with as many bytes would read the old one.
    static int files = 0;
    // The counter is static, so numbering runs on across rows and test functions that share one
    // directory: kiosk-1.ini, kiosk-2.ini and so on.
    const QString path = dir.filePath(QStringLiteral("kiosk-%1.ini").arg(++files));
    QFile file(path);
    // A failed write comes back as a settings error, so callers report it like a failed load. Its
    // key "(test)" equals no code key, so codeInTheClearStopsTheStart fails on it too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return SettingsError{QStringLiteral("(test)"), QStringLiteral("cannot write the file")};
    file.write(BaseIni);
    file.write(codeLines.toUtf8());
    // Closing flushes QFile's buffer; without it the loader could read a file that lacks its last
    // lines.
    file.close();
    return LoadKioskSettings(path);
}

// Lets hashRoundTrips pick the member by the key named in its row. An unknown key gives a text
// equal to no hash, so a misspelt row fails instead of passing.
QString Field(const KioskSettings& s, const QString& key) {
    if (key == QLatin1String("ExitCode"))
        return s.ExitCode;
    if (key == QLatin1String("ShutdownCode"))
        return s.ShutdownCode;
    if (key == QLatin1String("ServiceExitCode"))
        return s.ServiceExitCode;
    if (key == QLatin1String("ShellCode"))
        return s.ShellCode;
    return QStringLiteral("(no such key)");
}

// Hash strings as the loader will meet them, with every character an INI reader might mangle:
// '$', '=', ',', '+' and '/'. The cheap one is of "23".
const QString CheapHash = QStringLiteral("$argon2id$v=19$m=8,t=1,p=1$X/YYpvBHwMK5vJS+AGw4lQ$"
                                         "C01btxuQdW5Ge17Ox7bPl6kSkVtZ6JZ7hpzFBPWBIek");
const QString ServiceExitHash = QLatin1String(DefaultCodeHashes::ServiceExitCode);

} // namespace

class TestSettingsCodes : public QObject {
    Q_OBJECT

private:
    // Shared by all rows and removed with its files when the test object is destroyed.
    QTemporaryDir dir_;

private slots:
    // QtTest runs this first and skips the test functions if it fails, so LoadWith can rely on the
    // directory.
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // Four keys, three hashes and two ways of writing them give 24 rows; four more vary the layout
    // around the value.
    void hashRoundTrips_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("expected");

        // Made once, outside the loops, because each row needs the same string both in its file
        // text and as its expected value.
        const QString fresh = HashPasscode(QStringLiteral("23"), MinimalPasscodeCost);
        const std::pair<const char*, QString> hashes[] = {
            {"cheap hash", CheapHash},
            {"default service exit hash", ServiceExitHash},
            {"fresh hash", fresh},
        };
        for (const char* key : {"ExitCode", "ShutdownCode", "ServiceExitCode", "ShellCode"}) {
            for (const auto& [label, hash] : hashes) {
                // The two-argument arg() fills both places in one pass, so the text put in for %1
                // is not searched for %2.
                QTest::addRow("%s, %s, quoted", key, label)
                    << key << QStringLiteral("%1=\"%2\"\n").arg(QLatin1String(key), hash) << hash;
                // QSettings splits an unquoted value at its commas into a list. The cheap hash's
                // m=8,t=1,p=1 thus falls into three pieces, and the row passes only if they are
                // joined again with their commas.
                QTest::addRow("%s, %s, unquoted", key, label)
                    << key << QStringLiteral("%1=%2\n").arg(QLatin1String(key), hash) << hash;
            }
        }
        QTest::newRow("blanks around the equals sign, quoted")
            << "ExitCode" << QStringLiteral("ExitCode = \"%1\"\n").arg(CheapHash) << CheapHash;
        QTest::newRow("blanks around the equals sign, unquoted")
            << "ExitCode" << QStringLiteral("ExitCode = %1\n").arg(CheapHash) << CheapHash;
        // BaseIni's keys stand before any section and this one stands under [General]; QSettings
        // treats both as top level, so the key must be found without a prefix.
        QTest::newRow("in the [General] section")
            << "ShellCode" << QStringLiteral("[General]\nShellCode=%1\n").arg(fresh) << fresh;
        // The carriage return must not stay on the end of the hash, where it would spoil the
        // comparison and any later check of a passcode.
        QTest::newRow("CR LF line ends")
            << "ExitCode" << QStringLiteral("ExitCode=%1\r\n").arg(CheapHash) << CheapHash;
    }

    void hashRoundTrips() {
        QFETCH(QString, key);
        QFETCH(QString, lines);
        QFETCH(QString, expected);

        const SettingsResult result = LoadWith(dir_, lines);
        // QFAIL returns from the function, so the std::get below is reached only when the variant
        // holds settings and cannot throw.
        if (const auto* error = std::get_if<SettingsError>(&result))
            QFAIL(qPrintable(error->Text()));
        QCOMPARE(Field(std::get<KioskSettings>(result), key), expected);
    }

    // Left out, the exit code is unset and the others fall back to the built-in hashes.
    void absentCodes_data() {
        QTest::addColumn<QString>("lines");
        // Each row expects the same four values, so no column holds them.
        QTest::newRow("no code lines") << QString();
        QTest::newRow("ExitCode empty") << QStringLiteral("ExitCode=\n");
        QTest::newRow("ExitCode quoted empty") << QStringLiteral("ExitCode=\"\"\n");
    }

    void absentCodes() {
        QFETCH(QString, lines);

        const SettingsResult result = LoadWith(dir_, lines);
        if (const auto* error = std::get_if<SettingsError>(&result))
            QFAIL(qPrintable(error->Text()));
        const auto& s = std::get<KioskSettings>(result);
        // QString's == treats null and empty as equal, so this accepts either form of "unset".
        QCOMPARE(s.ExitCode, QString());
        QCOMPARE(s.ShutdownCode, QLatin1String(DefaultCodeHashes::ShutdownCode));
        QCOMPARE(s.ServiceExitCode, QLatin1String(DefaultCodeHashes::ServiceExitCode));
        QCOMPARE(s.ShellCode, QLatin1String(DefaultCodeHashes::ShellCode));
    }

    void codeInTheClearStopsTheStart_data() {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("key");
        QTest::newRow("two-digit exit code") << "ExitCode=12\n"
                                             << "ExitCode";
        QTest::newRow("quoted exit code") << "ExitCode=\"12\"\n"
                                          << "ExitCode";
        QTest::newRow("documented shutdown code") << "ShutdownCode=4415241\n"
                                                  << "ShutdownCode";
        QTest::newRow("service exit code") << "ServiceExitCode=5142254\n"
                                           << "ServiceExitCode";
        QTest::newRow("shell code") << "ShellCode=1445412\n"
                                    << "ShellCode";
        // The first code line is valid, so the error must name the second key. The service exit
        // hash under ShutdownCode also shows that a hash is accepted under another code's key.
        QTest::newRow("clear code beside a valid hash")
            << QStringLiteral("ShutdownCode=\"%1\"\nShellCode=1445412\n").arg(ServiceExitHash)
            << "ShellCode";
    }

    void codeInTheClearStopsTheStart() {
        QFETCH(QString, lines);
        QFETCH(QString, key);

        const SettingsResult result = LoadWith(dir_, lines);
        // Null when the file loaded, which is the failure this test looks for.
        const auto* error = std::get_if<SettingsError>(&result);
        QVERIFY2(error, "a code in the clear was accepted");
        // The key is compared exactly, then looked for in the full text, since the text is what a
        // deployer reads.
        QCOMPARE(error->key, key);
        QVERIFY(error->Text().contains(key));
    }

    // End to end: a hash the tool would print, pasted either way, opens the exit.
    void loadedExitCodeExits_data() {
        // The rows hold only the pattern; the test makes the hash itself and puts it in for %1.
        QTest::addColumn<QString>("format");
        QTest::newRow("quoted") << "ExitCode=\"%1\"\n";
        QTest::newRow("unquoted") << "ExitCode=%1\n";
    }

    void loadedExitCodeExits() {
        QFETCH(QString, format);

        const QString hash = HashPasscode(QStringLiteral("23"), MinimalPasscodeCost);
        const SettingsResult result = LoadWith(dir_, format.arg(hash));
        if (const auto* error = std::get_if<SettingsError>(&result))
            QFAIL(qPrintable(error->Text()));
        const auto& s = std::get<KioskSettings>(result);
        QCOMPARE(DecideKeypad(QStringLiteral("23"), s), KeypadAction::Exit);
        // "2" is the first digit of the right code: a beginning must not count as a match. The
        // other three codes hold their built-in hashes here, so it must match none of those
        // either.
        QCOMPARE(DecideKeypad(QStringLiteral("2"), s), KeypadAction::Nothing);
    }
};

QTEST_GUILESS_MAIN(TestSettingsCodes)
#include "test_settings_codes.moc"
