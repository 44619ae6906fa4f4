// The settings file as a file: each way a deployer's file can be wrong gets its own message,
// with the line where there is one, instead of "ContentDir: missing or empty" for all of them.
#include "NotRoot.h"
#include "core/KioskSettings.h"
#include "core/SettingsFile.h"
#include "core/SettingsTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// Splits each UTF-16 unit into two bytes by shifting, so the result does not depend on the host's
// byte order. ';' (U+003B) becomes 3B 00 in little-endian and 00 3B in big-endian.
QByteArray Utf16(const QString& text, bool bigEndian, bool byteOrderMark) {
    QByteArray out;
    if (byteOrderMark)
        out = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        // The length is given because each pointer leads to a single char with no terminator, and
        // one of the two is zero for ASCII text.
        out += bigEndian ? QByteArray{&high, 1} + QByteArray{&low, 1}
                         : QByteArray{&low, 1} + QByteArray{&high, 1};
    }
    return out;
}

const QString SomeSettings = QStringLiteral("; a deployment\nContentDir=content\n"
                                            "SupportPhone=0591-8765432\n");

// True only if the file opened and took every byte. QFile closes, and so flushes, on return,
// before a caller has the file checked.
bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

} // namespace

class SettingsFileTest : public QObject {
    Q_OBJECT
private slots:
    void text_data();
    void text();
    void fileSystem_data();
    void fileSystem();
    void noPermission();
    void loadingSaysWhatIsWrongWithTheFile();
};

void SettingsFileTest::text_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected"); // a fragment of the message; "" when accepted
    QTest::addColumn<int>("line");         // 0: the message names no line

    const QByteArray base = SomeSettings.toUtf8();
    QTest::newRow("empty") << QByteArray() << "is empty" << 0;
    // Spaces, tabs and both kinds of line end count as nothing, so the file gets the same message
    // as one of zero bytes.
    QTest::newRow("blank lines only") << QByteArray("\n  \r\n\t\n") << "is empty" << 0;
    QTest::newRow("utf-16 le with mark")
        << Utf16(SomeSettings, false, true) << "is UTF-16 (little-endian), not UTF-8" << 0;
    // With no mark, the zero bytes are the sign: the text starts 3B 00 here, and 00 3B in the
    // big-endian row.
    QTest::newRow("utf-16 le without mark")
        << Utf16(SomeSettings, false, false) << "is UTF-16 (little-endian), not UTF-8" << 0;
    QTest::newRow("utf-16 be with mark")
        << Utf16(SomeSettings, true, true) << "is UTF-16 (big-endian), not UTF-8" << 0;
    QTest::newRow("utf-16 be without mark")
        << Utf16(SomeSettings, true, false) << "is UTF-16 (big-endian), not UTF-8" << 0;
    // This mark, FF FE 00 00, begins with the UTF-16 little-endian mark FF FE, so the longer one
    // has to be recognised first. The length 8 keeps the zero bytes, at which the literal would
    // otherwise end.
    QTest::newRow("utf-32 le with mark")
        << QByteArray("\xFF\xFE\x00\x00K\x00\x00\x00", 8) << "is UTF-32 (little-endian)" << 0;
    // Zero bytes alone must not make a file UTF-16: this one gets the general message.
    QTest::newRow("binary with nul bytes")
        << QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x00\x00\x04\x00", 20)
        << "is not UTF-8 text (it holds NUL bytes)" << 0;
    // DE AD is a well-formed two-byte sequence; the fault starts at BE, a continuation byte with
    // no lead byte before it.
    QTest::newRow("binary without nul bytes")
        << QByteArray("\xde\xad\xbe\xef\xfe\xfe\x81\x82") << "not UTF-8 text" << 1;
    // "电话" in the Chinese Windows code page (GBK), on the third line.
    QTest::newRow("gbk text") << base + QByteArray("SupportPhone2=\xb5\xe7\xbb\xb0\n")
                              << "not UTF-8 text" << 4;
    // C0 AF spells '/' in two bytes where one is enough, which UTF-8 forbids.
    QTest::newRow("overlong utf-8") << QByteArray("A=1\nB=\xc0\xaf\n") << "not UTF-8 text" << 2;
    // ED A0 80 would decode to U+D800, half of a surrogate pair and no character by itself.
    QTest::newRow("utf-16 surrogate in utf-8")
        << QByteArray("A=\xed\xa0\x80\n") << "not UTF-8 text" << 1;
    // E5 announces three bytes but the file ends after two, so the check must also look at a
    // sequence cut off by the end of the data.
    QTest::newRow("truncated sequence at end")
        << QByteArray("A=1\nB=\xe5\x8a") << "not UTF-8 text" << 2;
    QTest::newRow("line without equals")
        << base + QByteArray("GovSuffix .gov.cn\n") << "not a setting (Name=value)" << 4;
    QTest::newRow("hash comment") << QByteArray("ContentDir=content\n# the portals\n")
                                  << "comments start with ';'" << 2;
    QTest::newRow("quote not closed")
        << base + QByteArray("ExitCode=\"$argon2id$v=19$m=32768,t=5,p=1$abc\nShellCode=x\n")
        << "double quote is opened and not closed" << 4;
    QTest::newRow("quote opened inside a value")
        << QByteArray("A=ab\"c\nB=2\n") << "double quote is opened and not closed" << 1;
    // QSettings would read this key as kiosk/ContentDir, so the setting would look absent; the
    // header itself is reported instead.
    QTest::newRow("section of its own")
        << QByteArray("[kiosk]\nContentDir=content\n") << "section [kiosk] is not read" << 1;
    QTest::newRow("section header not closed")
        << QByteArray("A=1\n[General\nB=2\n") << "must end in ]" << 2;
    // The blank before the equals sign does not count as a name.
    QTest::newRow("no name before equals") << base + QByteArray(" =x\n") << "no setting name" << 4;
    // What QSettings reads as intended.
    QTest::newRow("valid") << base << "" << 0;
    // The mark EF BB BF stands before the ';', so it has to be skipped for the first line to be
    // seen as a comment.
    QTest::newRow("valid with utf-8 mark and crlf")
        << QByteArray("\xef\xbb\xbf; kiosk\r\nContentDir=content\r\n[General]\r\nA=1\r\n") << ""
        << 0;
    // B's value has three quote characters, the middle one escaped. Merely counting quotes would
    // find an odd number and refuse the line.
    QTest::newRow("valid quoted hash with commas and escaped quote")
        << base + QByteArray("ExitCode=\"$argon2id$v=19$m=32768,t=5,p=1$a$b\"\nB=\"x\\\"y\"\n")
        << "" << 0;
    // The backslash joins the two lines inside one pair of quotes. Taken alone, the second has no
    // equals sign and a stray closing quote, and would be refused.
    QTest::newRow("valid continued value")
        << QByteArray("RegionFragments=\".lanchuan,\\\n.songlin,.minjiang\"\nB=2\n") << "" << 0;
    QTest::newRow("valid chinese text")
        << QStringLiteral("SupportPhone=电话 0591\n").toUtf8() << "" << 0;
}

void SettingsFileTest::text() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QFETCH(int, line);
    // Needed for the messages only: the text is passed as bytes, and the test writes no file here.
    const QString path = QStringLiteral("/etc/kiosk/kiosk.ini");
    const auto error = CheckSettingsText(path, bytes);
    if (expected.isEmpty()) {
        // The ternary keeps an empty optional from being dereferenced when the message argument is
        // evaluated.
        QVERIFY2(!error, error ? qPrintable(error->Text()) : "");
        return;
    }
    QVERIFY2(error, "accepted");
    // These faults belong to the file as a whole, so the key is a fixed marker and not a setting's
    // name.
    QCOMPARE(error->key, QStringLiteral("(file)"));
    QVERIFY2(error->message.contains(expected), qPrintable(error->message));
    QVERIFY2(error->message.contains(path), qPrintable(error->message));
    if (line > 0)
        QVERIFY2(error->message.contains(QStringLiteral(" line %1: ").arg(line)),
                 qPrintable(error->message));
    else
        QVERIFY2(!error->message.contains(QStringLiteral(" line ")), qPrintable(error->message));
}

void SettingsFileTest::fileSystem_data() {
    QTest::addColumn<QString>("name"); // inside a temporary directory
    QTest::addColumn<QString>("expected");
    QTest::newRow("not found") << "nowhere.ini"
                               << "not found";
    // Here a regular file stands where a directory should; the system reports that differently
    // from a missing name, but the deployer gets the same message.
    QTest::newRow("under a file") << "plain.ini/kiosk.ini"
                                  << "not found";
    QTest::newRow("a directory") << "folder"
                                 << "is a directory, not a settings file";
    QTest::newRow("a device") << "/dev/null"
                              << "is not a regular file";
    QTest::newRow("readable") << "plain.ini"
                              << "";
}

void SettingsFileTest::fileSystem() {
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    QVERIFY(Write(dir.filePath(QStringLiteral("plain.ini")), SomeSettings.toUtf8()));
    // absoluteFilePath leaves an absolute name as it is, so "/dev/null" stays the device while the
    // other names land in the temporary directory.
    const QString path = QDir(dir.path()).absoluteFilePath(name);
    const auto error = CheckSettingsFile(path);
    if (expected.isEmpty()) {
        QVERIFY2(!error, error ? qPrintable(error->Text()) : "");
        return;
    }
    QVERIFY2(error, "accepted");
    QVERIFY2(error->message.contains(expected), qPrintable(error->message));
    QVERIFY2(error->message.contains(path), qPrintable(error->message));
}

// Two causes in turn: first the directory lets others through and the file is unreadable, then the
// directory itself is closed. Each must get its own message.
void SettingsFileTest::noPermission() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("kiosk.ini"));
    QVERIFY(Write(file, SomeSettings.toUtf8()));
    // Mode 0711. QTemporaryDir creates its directory for the owner alone, so without this the
    // other user would be stopped there and the file's own mode would never matter.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ExeOwner | QFile::ExeGroup |
                                                  QFile::ExeOther));
    // Mode 0200: not even the owner may read it.
    QVERIFY(QFile::setPermissions(file, QFileDevice::WriteOwner));
    // Root reads every file: each check runs as another user, as the kiosk's own user would.
    std::optional<SettingsError> error;
    {
        // Lives for the one call, so the guard is gone before the checks below and the directory's
        // removal; the result is declared outside to outlast it.
        const NotRoot asNobody;
        error = CheckSettingsFile(file);
    }
    QVERIFY(error);
    QVERIFY2(error->message.startsWith(QStringLiteral("no permission to read settings file ")),
             qPrintable(error->message));
    QVERIFY2(error->message.contains(file), qPrintable(error->message));
    // The mend: owner, group and mode, for the user the kiosk runs as.
    QVERIFY2(
        error->message.endsWith(QStringLiteral(": chown root:nobody %1; chmod 0640 %1").arg(file)),
        qPrintable(error->message));

    // Back to 0700, without the execute bit for others. The file is still 0200, but now the
    // directory is the first obstacle and the message must name that.
    QVERIFY(
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    {
        const NotRoot asNobody;
        error = CheckSettingsFile(file);
    }
    QVERIFY(error);
    // Names the directory in the way, and the mend.
    QVERIFY2(
        error->message.contains(
            QStringLiteral("user nobody may not pass through %1: chmod o+x %1").arg(dir.path())),
        qPrintable(error->message));
}

void SettingsFileTest::loadingSaysWhatIsWrongWithTheFile() {
    // Through the kiosk's own loading: a UTF-16 file is named as such, not as a missing key.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("kiosk.ini"));
    // Little-endian with its mark. The text does hold a ContentDir line, so a complaint about that
    // key would mislead.
    QVERIFY(Write(file, Utf16(SomeSettings, false, true)));
    const SettingsResult result = LoadKioskSettings(file);
    const auto* error = std::get_if<SettingsError>(&result);
    QVERIFY(error);
    QVERIFY2(error->Text().contains(QStringLiteral("UTF-16")), qPrintable(error->Text()));
}

QTEST_APPLESS_MAIN(SettingsFileTest)
#include "test_settings_file.moc"
