// Bad deployments, as an office's IT person makes them, against the real kiosk binary (it stops
// before its first window, so no display is needed) and against kiosk-check: the same message,
// and the status that says the kiosk does not start.
//
// Run as root, both programs run as user nobody: root reads every file, the kiosk's own user
// does not.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <grp.h>
#include <unistd.h>

namespace {

// Each value selects one change that badDeployment makes to its fresh copy of the deployment, or
// to the paths it hands over, before running the programs. None and RunAsRoot leave all of that as
// it is; RunAsRoot differs only in how the kiosk process is started.
enum class Fault {
    None,
    SettingsMissing,
    SettingsDirectory,
    SettingsUnreadable,
    SettingsUtf16,
    SettingsBinary,
    SettingsEmpty,
    SettingsSyntax,
    CodeInTheClear,
    ContentDirMissing,
    ContentDirUnreadable,
    BlankPageMissing,
    GlyphInOtherCase,
    GlyphMissing,
    PageMissing,
    BannerMissing,
    RunAsRoot,
};

// In the table it skips one of the two programs; in an Outcome it marks a process that gave no
// exit status. No real exit code is negative, so the two uses cannot be mistaken for a result.
constexpr int NotRun = -1;
// Serves as the group id as well as the user id in Run. The check tool is given the account by
// name instead, so number and name have to mean the same user on the test machine.
constexpr uid_t Nobody = 65534;

// The status is the exit code of a normal end, 128 for a crash, or NotRun when the wait for the
// process failed; in that last case only err is filled.
struct Outcome {
    int status = NotRun;
    QString out;
    QString err;
};

// A write that takes fewer bytes than given counts as a failure, so a half-made fault stops the
// row instead of testing something else.
bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// Flat copy: only the files directly in the source folder are taken, so content placed in a
// subfolder would be absent from the copy. QFile::copy does not overwrite, so an existing target
// also makes it fail.
bool CopyTree(const QString& from, const QString& to) {
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::Files);
    while (it.hasNext()) {
        it.next();
        if (!QFile::copy(it.filePath(), QDir(to).filePath(it.fileName())))
            return false;
    }
    return true;
}

// Puts the byte order mark first, then each 16-bit unit low byte first: "=" (U+003D) becomes 3D
// 00. A character beyond U+FFFF is two QChars and so comes out as its surrogate pair.
QByteArray Utf16WithMark(const QByteArray& utf8) {
    QByteArray out("\xFF\xFE");
    for (const QChar c : QString::fromUtf8(utf8)) {
        out += char(c.unicode() & 0xFF);
        out += char(c.unicode() >> 8);
    }
    return out;
}

// A copy of the sample deployment in a folder everyone may pass through.
class Deployment {
public:
    // QTemporaryDir makes its folder for the owner alone. Opening it to read and pass through lets
    // user nobody reach the files when the test runs as root; otherwise every row would fail on
    // the folder and not on its own fault. The extra "empty" folder serves both as a settings path
    // that is a directory and as a kiosk folder without a banner.
    Deployment() {
        QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadGroup | QFile::ExeGroup |
                                               QFile::ReadOther | QFile::ExeOther);
        const QString source = qEnvironmentVariable("KIOSK_SOURCE_DIR");
        ok_ = CopyTree(source + QLatin1String("/deploy/content"), ContentDir()) &&
              QFile::copy(source + QLatin1String("/deploy/kiosk.ini"), SettingsPath()) &&
              QDir(dir_.path()).mkdir(QStringLiteral("empty"));
    }
    bool Ok() const { return ok_ && dir_.isValid(); }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    QString SettingsPath() const { return Path(QStringLiteral("kiosk.ini")); }
    QString ContentDir() const { return Path(QStringLiteral("content")); }
    QString Content(const QString& name) const { return QDir(ContentDir()).filePath(name); }
    // Gives an empty array when the file cannot be read, so it has to be called before a fault
    // takes the file's permissions or contents away.
    QByteArray SettingsText() const {
        QFile file(SettingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir dir_;
    bool ok_ = false;
};

// Runs a program to its end and collects its output, blocking the test meanwhile. With asNobody
// the caller must be root, since the child could not change its ids otherwise.
Outcome Run(const QString& program, const QStringList& arguments,
            const QProcessEnvironment& environment, bool asNobody) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    if (asNobody) {
        // This runs in the child between fork and exec. The order matters: once setuid has given
        // up root, the process may no longer change its groups. _exit ends the child without
        // running the exit handlers inherited from the test, and 125 matches no status in the
        // table.
        process.setChildProcessModifier([] {
            if (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0)
                _exit(125);
        });
    }
    process.start();
    Outcome outcome;
    // The status stays NotRun here, which fails the later comparison because rows expecting NotRun
    // never start the program. The second wait lets the killed process be collected before
    // QProcess is destroyed.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        outcome.err = QStringLiteral("did not end within 60 s");
        return outcome;
    }
    outcome.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 128;
    outcome.out = QString::fromUtf8(process.readAllStandardOutput());
    outcome.err = QString::fromUtf8(process.readAllStandardError());
    return outcome;
}

} // namespace

// Lets Fault travel through QVariant, which the test table and QFETCH need. The macro specialises
// a template of Qt's, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Fault)

class BadDeploymentsTest : public QObject {
    Q_OBJECT
private slots:
    void badDeployment_data();
    void badDeployment();
};

// Messages are fragments to be found within a line, not whole lines. Their %1 stands for the row's
// temporary folder, which does not exist yet when the table is built; badDeployment fills it in.
void BadDeploymentsTest::badDeployment_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("message"); // in the kiosk's stderr line and kiosk-check's FAIL line
    QTest::addColumn<int>("kioskStatus"); // NotRun: the kiosk would start
    QTest::addColumn<int>("checkStatus"); // NotRun: not a deployment kiosk-check reads

    QTest::newRow("settings file not found")
        << Fault::SettingsMissing << "kiosk.ini: (file): settings file %1/nowhere.ini not found"
        << 2 << 2;
    QTest::newRow("settings file is a directory")
        << Fault::SettingsDirectory << "%1/empty is a directory, not a settings file" << 2 << 2;
    // The fragment stops before the user's name because that depends on who runs the test: nobody
    // under root, otherwise the tester's own account.
    QTest::newRow("settings file unreadable")
        << Fault::SettingsUnreadable << "no permission to read settings file %1/kiosk.ini (as user "
        << 2 << 2;
    QTest::newRow("settings file in utf-16")
        << Fault::SettingsUtf16 << "%1/kiosk.ini is UTF-16 (little-endian), not UTF-8" << 2 << 2;
    QTest::newRow("settings file is binary")
        << Fault::SettingsBinary << "%1/kiosk.ini is not UTF-8 text" << 2 << 2;
    QTest::newRow("settings file empty")
        << Fault::SettingsEmpty << "%1/kiosk.ini is empty" << 2 << 2;
    QTest::newRow("settings line without a value")
        << Fault::SettingsSyntax << "%1/kiosk.ini line 4: not a setting (Name=value)" << 2 << 2;
    QTest::newRow("code in the clear")
        << Fault::CodeInTheClear << "kiosk.ini: ExitCode: holds a code in the clear" << 2 << 2;
    QTest::newRow("content directory missing")
        << Fault::ContentDirMissing
        << "kiosk.ini: ContentDir: content directory %1/missing: does not exist" << 2 << 2;
    QTest::newRow("content directory unreadable")
        << Fault::ContentDirUnreadable
        << "kiosk.ini: ContentDir: content directory %1/content: no permission to read it" << 2
        << 2;
    QTest::newRow("blank page missing")
        << Fault::BlankPageMissing
        << "kiosk.ini: ContentDir: blank page %1/content/blank.html: missing" << 2 << 2;
    QTest::newRow("glyph bitmap in another case")
        << Fault::GlyphInOtherCase
        << "glyph bitmap %1/content/snap1.BMP: missing (there is snap1.bmp: file names are "
           "case-sensitive)"
        << 2 << 2;
    QTest::newRow("glyph bitmap missing")
        << Fault::GlyphMissing << "glyph bitmap %1/content/snap1r.BMP: missing" << 2 << 2;
    // The kiosk starts without these; kiosk-check says what visitors would miss.
    QTest::newRow("catalogue page missing")
        << Fault::PageMissing << "page %1/content/jzm3.htm: missing" << NotRun << 1;
    QTest::newRow("banner missing")
        << Fault::BannerMissing << "banner %1/empty/循环播放.swf: missing" << NotRun << 1;
    QTest::newRow("valid") << Fault::None << "" << NotRun << 0;
    QTest::newRow("run as root")
        << Fault::RunAsRoot
        << "refusing to run as root: the kiosk runs as its own unprivileged user" << 2 << NotRun;
}

// Each row builds its own copy, damages it in one way and then runs the kiosk, the check tool or
// both against it. Both are held to the same message, but each to its own status.
void BadDeploymentsTest::badDeployment() {
    QFETCH(Fault, fault);
    QFETCH(QString, message);
    QFETCH(int, kioskStatus);
    QFETCH(int, checkStatus);
    const bool root = geteuid() == 0;
    if (fault == Fault::RunAsRoot && !root)
        QSKIP("only root can be refused");

    Deployment d;
    QVERIFY(d.Ok());
    QString settings = d.SettingsPath();
    // By default the check tool is pointed at the folder the kiosk binary lies in; the banner row
    // swaps it for the empty folder, which leaves the real one untouched.
    QString kioskDir = QFileInfo(qEnvironmentVariable("KIOSK_BINARY")).absolutePath();
    // Read before the switch, since several cases write the file anew from this text with
    // something added.
    const QByteArray ini = d.SettingsText();
    switch (fault) {
    case Fault::None:
    case Fault::RunAsRoot:
        break;
    case Fault::SettingsMissing:
        settings = d.Path(QStringLiteral("nowhere.ini"));
        break;
    case Fault::SettingsDirectory:
        settings = d.Path(QStringLiteral("empty"));
        break;
    case Fault::SettingsUnreadable:
        // Who must be shut out differs. Without root, the programs run as the file's owner, so the
        // owner's read right has to go. Under root they run as nobody, for whom it is enough that
        // group and others have none.
        if (!root)
            QVERIFY(QFile::setPermissions(settings, QFile::WriteOwner));
        else // root's file, group and others may not read it
            QVERIFY(QFile::setPermissions(settings, QFile::ReadOwner | QFile::WriteOwner));
        break;
    case Fault::SettingsUtf16:
        QVERIFY(Write(settings, Utf16WithMark(ini)));
        break;
    case Fault::SettingsBinary:
        // The length is given because the data holds zero bytes: without it the array would end at
        // the first one, after 7 of the 16 bytes. The literal is split after \x7f because the E
        // that follows would be read as another hex digit.
        QVERIFY(Write(settings, QByteArray("\x7f"
                                           "ELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00",
                                           16)));
        break;
    case Fault::SettingsEmpty:
        QVERIFY(Write(settings, QByteArray()));
        break;
    case Fault::SettingsSyntax:
        // The faulty line goes in front of the sample's text so that its number is known: a
        // comment, a valid setting and a blank line are 1 to 3, and the line without "=" is 4, as
        // the message expects. Blank and comment lines therefore have to be counted.
        QVERIFY(
            Write(settings, "; kiosk\nContentDir=content\n\nSupportPhone 0591-8765432\n" + ini));
        break;
    case Fault::CodeInTheClear:
        QVERIFY(Write(settings, ini + "ExitCode=12\n"));
        break;
    case Fault::ContentDirMissing:
        // The expected message names the folder beside the settings file, so the appended line has
        // to be the one that counts, and its relative name must not be taken from the working
        // directory.
        QVERIFY(Write(settings, ini + "ContentDir=missing\n"));
        break;
    case Fault::ContentDirUnreadable:
        // The same split as for the unreadable file: root keeps its own access and shuts nobody
        // out, while an ordinary user has to take the right from himself.
        QVERIFY(QFile::setPermissions(d.ContentDir(),
                                      root ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                           : QFile::WriteOwner));
        break;
    case Fault::BlankPageMissing:
        QVERIFY(QFile::remove(d.Content(QStringLiteral("blank.html"))));
        break;
    case Fault::GlyphInOtherCase:
        QVERIFY(QFile::rename(d.Content(QStringLiteral("snap1.BMP")),
                              d.Content(QStringLiteral("snap1.bmp"))));
        break;
    case Fault::GlyphMissing:
        QVERIFY(QFile::remove(d.Content(QStringLiteral("snap1r.BMP"))));
        break;
    case Fault::PageMissing:
        QVERIFY(QFile::remove(d.Content(QStringLiteral("jzm3.htm"))));
        break;
    case Fault::BannerMissing:
        kioskDir = d.Path(QStringLiteral("empty"));
        break;
    }
    const QString tempDir = QDir(d.Path(QString())).absolutePath();
    // Some messages have no placeholder, and QString::arg prints a warning when it finds none to
    // replace.
    if (message.contains(QLatin1String("%1")))
        message = message.arg(tempDir);

    // Variables set in the tester's shell must not change a row's outcome. KIOSK_SETTINGS is put
    // back below for the kiosk alone; the check tool gets the path as an argument.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("KIOSK_ALLOW_ROOT"));
    environment.remove(QStringLiteral("KIOSK_SETTINGS"));

    if (kioskStatus != NotRun) {
        QProcessEnvironment env = environment;
        env.insert(QStringLiteral("KIOSK_SETTINGS"), settings);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KIOSK_NO_ERROR_BOX"), QStringLiteral("1"));
        env.insert(QStringLiteral("HOME"), tempDir);
        // Under root the kiosk drops to nobody in every row but the one that expects the refusal;
        // otherwise that refusal would come up in place of the row's own message.
        const Outcome kiosk =
            Run(qEnvironmentVariable("KIOSK_BINARY"), {}, env, root && fault != Fault::RunAsRoot);
        // Only lines with the program's prefix count, so warnings from Qt or the system on stderr
        // do no harm. Exactly one is required: a second complaint about the same fault fails the
        // row too.
        const QStringList lines = kiosk.err.split(QLatin1Char('\n'))
                                      .filter(QRegularExpression(QStringLiteral("^kiosk: ")));
        // Both texts go into one arg call, which replaces in a single pass; in chained calls a
        // "%2" within the first text would be replaced as well.
        QVERIFY2(lines.size() == 1 && lines[0].contains(message),
                 qPrintable(QStringLiteral("expected one kiosk: line with \"%1\" in:\n%2")
                                .arg(message, kiosk.err)));
        QCOMPARE(kiosk.status, kioskStatus);
    }

    if (checkStatus != NotRun) {
        QStringList arguments{QStringLiteral("--kiosk-dir"), kioskDir, settings};
        // The tool itself stays root and is told which user to check for, unlike the kiosk, which
        // is started as that user. The last check below confirms from its output that it did so.
        if (root)
            arguments = QStringList{QStringLiteral("--user"), QStringLiteral("nobody")} + arguments;
        const Outcome check =
            Run(qEnvironmentVariable("KIOSK_CHECK_TOOL"), arguments, environment, false);
        const QStringList failures =
            check.out.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^FAIL ")));
        // A row without a message is the valid deployment. It needs its own branch, because it
        // expects no FAIL line at all where the others expect exactly one.
        if (message.isEmpty())
            QVERIFY2(failures.isEmpty(), qPrintable(check.out + check.err));
        else
            QVERIFY2(failures.size() == 1 && failures[0].contains(message),
                     qPrintable(QStringLiteral("expected one FAIL line with \"%1\" in:\n%2%3")
                                    .arg(message, check.out, check.err)));
        // Tells the severities apart: 2 where the kiosk would not start, 1 where it starts but
        // visitors would miss something, 0 for the valid deployment.
        QCOMPARE(check.status, checkStatus);
        if (root)
            QVERIFY2(check.out.contains(QStringLiteral("checks run as user nobody")),
                     qPrintable(check.out));
    }
}

QTEST_GUILESS_MAIN(BadDeploymentsTest)
#include "test_bad_deployments.moc"
