// What a deployment must hold besides its settings, and the refusal to run as root.
#include "NotRoot.h"
#include "core/DeploymentCheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds small deployments in temporary folders and compares what the checks report about files,
// directories and operator programs with the expected wording. The file tests lay out
// empty-looking fixtures with Touch and permission bits, run one check, and only then assert.
// Where access rights matter, the call runs under a NotRoot guard, because root passes nearly
// every permission test and the failing rows would find nothing wrong. Rows write {dir} for the
// temporary folder, whose name is known only at run time. The last test needs no files: it hands
// the root flag and the override value straight to RootRefusal.
bool Touch(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// Mode 0755: others may enter and read, but not write. QTemporaryDir makes its folder for the
// owner alone, so without this a check running as another user could not reach the fixtures, and
// the rows meant to pass would fail.
constexpr QFile::Permissions Open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                    QFile::ExeOther;

} // namespace

// Qt Test runs a slot with a _data partner once per row, so each row starts from a new temporary
// folder and sees no permissions left by another.
class DeploymentCheckTest : public QObject {
    Q_OBJECT
private slots:
    void fileProblem_data();
    void fileProblem();
    void startupFilesStopAtAnUnusableDirectory_data();
    void startupFilesStopAtAnUnusableDirectory();
    void everyPageIsChecked();
    void operatorPrograms_data();
    void operatorPrograms();
    void rootRefused_data();
    void rootRefused();
};

// The rows share one folder layout, made in fileProblem; a row picks only the name to look up
// there. The expected text is a beginning, not the whole message, so wording added after it does
// not fail the row.
void DeploymentCheckTest::fileProblem_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected"); // "" when usable

    QTest::newRow("present") << "snap1.BMP"
                             << "";
    QTest::newRow("chinese name present") << "单位简介.htm"
                                          << "";
    QTest::newRow("missing") << "blank.html"
                             << "missing";
    // Only snap1r.bmp is made, so the names differ in case alone. The row needs a case-sensitive
    // file system; on another kind the file would simply be found.
    QTest::newRow("other case only")
        << "snap1r.BMP"
        << "missing (there is snap1r.bmp: file names are case-sensitive)";
    QTest::newRow("a directory") << "jzm1.htm"
                                 << "is a directory, not a file";
    // With the mend: owner, group and mode for the kiosk's user.
    QTest::newRow("unreadable")
        << "jzm2.htm"
        << "no permission to read it (as user nobody): chown root:nobody {dir}/jzm2.htm; chmod "
           "0640 {dir}/jzm2.htm";
}

void DeploymentCheckTest::fileProblem() {
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(QFile::setPermissions(dir.path(), Open));
    QVERIFY(Touch(dir.filePath(QStringLiteral("snap1.BMP"))));
    QVERIFY(Touch(dir.filePath(QStringLiteral("单位简介.htm"))));
    QVERIFY(Touch(dir.filePath(QStringLiteral("snap1r.bmp"))));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("jzm1.htm")));
    QVERIFY(Touch(dir.filePath(QStringLiteral("jzm2.htm"))));
    // Mode 0200 leaves no read bit for owner, group or others, so reading is refused to any
    // ordinary user, whoever owns the file.
    QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("jzm2.htm")), QFile::WriteOwner));

    // Declared outside the block so that the result outlives the guard, which covers the checked
    // call and nothing else.
    std::optional<QString> problem;
    {
        const NotRoot asNobody;
        problem = FileProblem(dir.path(), name);
    }
    // An empty expectation means there must be no problem at all, not a problem with an empty
    // text. The conditional in the message keeps an empty optional from being dereferenced.
    if (expected.isEmpty())
        QVERIFY2(!problem, problem ? qPrintable(*problem) : "");
    else
        QVERIFY2(problem &&
                     problem->startsWith(expected.replace(QStringLiteral("{dir}"), dir.path())),
                 problem ? qPrintable(*problem) : "none");
}

void DeploymentCheckTest::startupFilesStopAtAnUnusableDirectory_data() {
    QTest::addColumn<QString>("content"); // how ContentDir is made, inside a temporary folder
    QTest::addColumn<QString>("expected");
    QTest::newRow("usable") << "directory"
                            << "";
    QTest::newRow("missing") << "nothing"
                             << "does not exist";
    QTest::newRow("a file") << "file"
                            << "is not a directory";
    QTest::newRow("unreadable")
        << "locked"
        << "no permission to read it (as user nobody): chown -R root:nobody {dir}/content; chmod "
           "-R g+rX {dir}/content";
}

void DeploymentCheckTest::startupFilesStopAtAnUnusableDirectory() {
    QFETCH(QString, content);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(QFile::setPermissions(dir.path(), Open));
    KioskSettings settings;
    settings.ContentDir = dir.filePath(QStringLiteral("content"));
    // Anything but "file" and "nothing" makes a real directory; "nothing" leaves the path absent.
    // "locked" is that same directory with its mode narrowed afterwards, so its files exist and
    // only access to them is missing.
    if (content == QLatin1String("file")) {
        QVERIFY(Touch(settings.ContentDir));
    } else if (content != QLatin1String("nothing")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("content")));
        for (const char* name : {"blank.html", "snap1.BMP", "snap1r.BMP"})
            QVERIFY(Touch(settings.LocalPage(QLatin1String(name))));
        if (content == QLatin1String("locked"))
            QVERIFY(QFile::setPermissions(settings.ContentDir,
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    QList<DeploymentFinding> findings;
    {
        const NotRoot asNobody;
        findings = CheckStartupFiles(settings);
    }
    if (expected.isEmpty()) {
        // A usable directory lets the check go on past it: four findings, against the single one
        // of the failing rows.
        QCOMPARE(findings.size(), 4);
        for (const DeploymentFinding& f : findings)
            QVERIFY2(f.Passed(), qPrintable(f.what + QLatin1String(": ") + f.problem));
        return;
    }
    // The files inside are not looked at: the directory's own problem is the one to fix.
    QCOMPARE(findings.size(), 1);
    QCOMPARE(findings[0].key, QStringLiteral("ContentDir"));
    QVERIFY(findings[0].what.contains(settings.ContentDir));
    QVERIFY2(findings[0].problem.startsWith(expected.replace(QStringLiteral("{dir}"), dir.path())),
             qPrintable(findings[0].problem));
}

// The content directory is the temporary folder itself, and no NotRoot guard is used, so the
// folder needs no wider mode: the user who made it also checks it.
void DeploymentCheckTest::everyPageIsChecked() {
    QTemporaryDir dir;
    KioskSettings settings;
    settings.ContentDir = dir.path();
    for (const QString& name : LocalPageFiles())
        QVERIFY(Touch(settings.LocalPage(name)));
    // Only names from LocalPageFiles were created, so a successful removal also proves that
    // jzm6.htm is on that list.
    QVERIFY(QFile::remove(settings.LocalPage(QStringLiteral("jzm6.htm"))));

    const QList<DeploymentFinding> findings = CheckLocalPages(settings);
    // The number is written out on purpose of comparison: taking it from LocalPageFiles would let
    // a page dropped from the list go unnoticed. A page added or removed has to change it here
    // too.
    QCOMPARE(findings.size(), 29);
    QStringList failed;
    for (const DeploymentFinding& f : findings)
        if (!f.Passed())
            failed << f.what;
    // Comparing the whole list shows both that the removed page is reported and that no other page
    // is.
    QCOMPARE(failed, QStringList{QStringLiteral("page ") + settings.LocalPage("jzm6.htm")});
}

// The path rows turn on order. In the first, locked/term is executable but its directory is closed
// to nobody, and empty holds nothing, so the search must reach bin/term. A program that is not
// found keeps its bare name in the finding, since there is no full path to show.
void DeploymentCheckTest::operatorPrograms_data() {
    QTest::addColumn<QString>("shellCommand"); // {dir}: a temporary folder
    QTest::addColumn<QString>("searchPath");
    QTest::addColumn<QString>("what");    // of the shell command's finding
    QTest::addColumn<QString>("problem"); // "" when it can be run

    // bin holds the programs term (executable), plain (not executable) and folder (a
    // directory); locked is a directory user nobody may not search.
    QTest::newRow("on the path") << "term -e bash -l"
                                 << "{dir}/locked:{dir}/empty:{dir}/bin"
                                 << "shell command's program {dir}/bin/term"
                                 << "";
    QTest::newRow("not on the path")
        << "konsole -e bash -l"
        << "{dir}/empty:{dir}/bin"
        << "shell command's program konsole"
        << "not found on PATH ({dir}/empty:{dir}/bin): the shell code would open no terminal";
    QTest::newRow("on the path, not executable")
        << "plain"
        << "{dir}/bin"
        << "shell command's program {dir}/bin/plain"
        << "user nobody may not run it (not executable): the shell code would open no terminal";
    // As execvp does, the search goes on past one that cannot be run.
    QTest::newRow("not executable first, executable further on")
        << "term"
        << "{dir}/other:{dir}/bin"
        << "shell command's program {dir}/bin/term"
        << "";
    QTest::newRow("a directory on the path")
        << "folder"
        << "{dir}/bin"
        << "shell command's program {dir}/bin/folder"
        << "is a directory, not a program: the shell code would open no terminal";
    // A command with a slash is not searched for, so an empty search path does no harm.
    QTest::newRow("a path") << "{dir}/bin/term -e bash"
                            << ""
                            << "shell command's program {dir}/bin/term"
                            << "";
    QTest::newRow("a path that does not exist")
        << "/opt/terminal/bin/term"
        << "{dir}/bin"
        << "shell command's program /opt/terminal/bin/term"
        << "does not exist: the shell code would open no terminal";
    // The kiosk runs in its content directory.
    QTest::newRow("a path from the content directory") << "../bin/term"
                                                       << ""
                                                       << "shell command's program {dir}/bin/term"
                                                       << "";
}

void DeploymentCheckTest::operatorPrograms() {
    QFETCH(QString, shellCommand);
    QFETCH(QString, searchPath);
    QFETCH(QString, what);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    QVERIFY(QFile::setPermissions(dir.path(), Open));
    // The order matters: mkdir creates one level only, so bin must come before bin/folder.
    for (const char* sub : {"bin", "bin/folder", "empty", "other", "content", "locked"})
        QVERIFY(QDir(dir.path()).mkdir(QLatin1String(sub)));
    for (const char* sub : {"bin", "empty", "other", "content"})
        QVERIFY(QFile::setPermissions(dir.filePath(QLatin1String(sub)), Open));
    // Touch creates files without any execute bit; only bin/term and locked/term get one below.
    // That leaves bin/plain and other/term as the programs that exist but cannot be run.
    for (const char* file : {"bin/term", "bin/plain", "locked/term", "other/term"})
        QVERIFY(Touch(dir.filePath(QLatin1String(file))));
    QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("bin/term")), Open));
    QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("locked/term")), Open));
    QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("locked")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Takes its text by value, because replace changes the string in place.
    const auto expand = [&](QString text) {
        return text.replace(QStringLiteral("{dir}"), dir.path());
    };
    KioskSettings settings;
    settings.ContentDir = dir.filePath(QStringLiteral("content"));
    settings.ShutdownCommand = QStringLiteral("true");
    settings.ShellCommand = expand(shellCommand);

    QList<DeploymentFinding> findings;
    {
        const NotRoot asNobody;
        findings = CheckOperatorPrograms(settings, expand(searchPath));
    }
    QCOMPARE(findings.size(), 2);
    // The second finding is the shell command's; the first is counted but not examined. Here the
    // texts are compared whole, unlike the prefix matches of the file tests.
    QCOMPARE(findings[1].key, QStringLiteral("ShellCommand"));
    QCOMPARE(findings[1].what, expand(what));
    QCOMPARE(findings[1].problem, expand(problem));
}

// Only the exact value 1 lifts the refusal. "yes" and "0" are both refused, so the value is
// neither read as a general truth word nor merely tested for being set.
void DeploymentCheckTest::rootRefused_data() {
    QTest::addColumn<bool>("root");
    QTest::addColumn<QByteArray>("allowRoot");
    QTest::addColumn<bool>("refused");
    QTest::newRow("user") << false << QByteArray() << false;
    QTest::newRow("root") << true << QByteArray() << true;
    QTest::newRow("root allowed") << true << QByteArray("1") << false;
    QTest::newRow("root, other value") << true << QByteArray("yes") << true;
    QTest::newRow("root, zero") << true << QByteArray("0") << true;
}

void DeploymentCheckTest::rootRefused() {
    QFETCH(bool, root);
    QFETCH(QByteArray, allowRoot);
    QFETCH(bool, refused);
    const auto refusal = RootRefusal(root, allowRoot);
    QCOMPARE(bool(refusal), refused);
    if (refusal) {
        // One line, on its own: it is about the user, not about a setting.
        QCOMPARE(refusal->Text(), refusal->message);
        QVERIFY(refusal->message.contains(QStringLiteral("KIOSK_ALLOW_ROOT=1")));
    }
}

QTEST_APPLESS_MAIN(DeploymentCheckTest)
#include "test_deployment_check.moc"
