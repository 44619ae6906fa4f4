// The exit keypad and the wrong-code notice on the fake platform: touches at the keypad's
// buttons, what each confirmation asks of the desktop, and the two layouts.

// Touches go through the window system as on the kiosk: to the child under the point, and not
// at all to a window that a modal one blocks.
#define QTEST_QPA_MOUSE_HANDLING

#include "KioskFixture.h"
#include "StderrCapture.h"
#include "content/WebWindow.h"
#include "operator/ExitKeypad.h"
#include "operator/OperatorNotice.h"
#include "secrets/KeypadThrottle.h"
#include "secrets/PasscodeHash.h"
#include "shell/MainMenuWindow.h"
#include "ui/KioskForm.h"

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QtTest>

#include <utility>

namespace {

const QString Dot = QStringLiteral("●");

QPushButton* DigitButton(QChar digit) {
    const QList<QPushButton*> buttons = {Form26->Button2, Form26->Button3, Form26->Button4,
                                         Form26->Button5, Form26->Button6};
    const int index = digit.unicode() - u'1';
    return index >= 0 && index < buttons.size() ? buttons[index] : nullptr;
}

// Touches the digit buttons in turn.
void Enter(const QString& digits) {
    for (QChar digit : digits) {
        QPushButton* button = DigitButton(digit);
        QVERIFY2(button, "the keypad has the digits 1 to 5 only");
        QTest::mouseClick(button, Qt::LeftButton);
    }
}

// The visitor is in the web window; the operator touches its help button.
void OpenKeypadOverWebWindow() {
    Form2->ShowInFront();
    Form2->SpeedButton9Click();
}

// Touches "退出系统" and returns at once.
void PressConfirm() {
    QTest::mouseClick(Form26->Button1, Qt::LeftButton);
}

// Touches "退出系统" and waits until the entry has been checked and acted on.
void Confirm() {
    PressConfirm();
    QTRY_VERIFY_WITH_TIMEOUT(!Form26->Deciding(), 10000);
}

QStringList Names(const QList<KioskForm*>& forms) {
    QStringList names;
    for (const KioskForm* form : forms)
        names << form->objectName();
    return names;
}

// Qt messages written while a test runs.
QStringList* capturedMessages = nullptr;
void CaptureMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (capturedMessages)
        *capturedMessages << message;
}

} // namespace

class KeypadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void openingClearsEntryAndPutsKeypadInFrontOfWebWindow();
    void eachDigitAddsOneDot_data();
    void eachDigitAddsOneDot();
    void returnHidesAndKeepsEntryReopeningClearsIt();
    void confirm_data();
    void confirm();
    void confirmingAgainStartsCommandAgain_data();
    void confirmingAgainStartsCommandAgain();
    void documentedDefaultCodes_data();
    void documentedDefaultCodes();
    void exitWhileDisplayModeUnreadableStillTerminates();
    void entryIsCheckedOffTheUiThread();
    void confirmationWhileAWrongEntryIsCheckedIsCheckedAfterIt();
    void fiveWrongConfirmationsAreThrottled();
    void theDelayOutlivesARestart();
    void aRightCodeKeepsTheWrongOnesBeforeIt();
    void aClockSetBackLeavesTheDelayAsSet();
    void theFileOfTheVersionBeforeIsReadOn();
    void aStateFileNotOursMeansNoDelay_data();
    void aStateFileNotOursMeansNoDelay();
    void keypadIsNotModalWebWindowStillTakesTouches();
    void touchingPanelBackgroundDoesNothing();
    void wrongCodeNoticeHidesWhenTouched();
    void layout_data();
    void layout();
    void textsFitFontsAndColours();
    void keypadCentredOnScreenWhenShown_data();
    void keypadCentredOnScreenWhenShown();

private:
    // The kiosk started on the fake platform, with cheap hashes of the test codes (a real cost
    // would only slow every confirmation) and the display found at 1280 x 1024.
    void StartWithTestCodes(KioskFixture& k);

    QString shutdownHash_, serviceExitHash_, exitHash_, shellHash_;
};

// The test deployment's codes. The exit code is a deployment's two digits.
static const QString TestShutdownCode = QStringLiteral("4415241");
static const QString TestServiceExitCode = QStringLiteral("5142254");
static const QString TestExitCode = QStringLiteral("23");
static const QString TestShellCode = QStringLiteral("1445412");

static const QStringList ExitLog = {QStringLiteral("SetDisplayMode 1280x1024"),
                                    QStringLiteral("Terminate")};

void KeypadTest::initTestCase() {
    shutdownHash_ = HashPasscode(TestShutdownCode, MinimalPasscodeCost);
    serviceExitHash_ = HashPasscode(TestServiceExitCode, MinimalPasscodeCost);
    exitHash_ = HashPasscode(TestExitCode, MinimalPasscodeCost);
    shellHash_ = HashPasscode(TestShellCode, MinimalPasscodeCost);
    for (const QString* hash : {&shutdownHash_, &serviceExitHash_, &exitHash_, &shellHash_})
        QVERIFY(hash->startsWith(QStringLiteral("$argon2id$")));
}

void KeypadTest::StartWithTestCodes(KioskFixture& k) {
    k.settings.ShutdownCode = shutdownHash_;
    k.settings.ServiceExitCode = serviceExitHash_;
    k.settings.ExitCode = exitHash_;
    k.settings.ShellCode = shellHash_;
    k.fake->desktop.screenSize = QSize(1280, 1024);
    QVERIFY(k.Start());
    k.fake->log.Clear();
}

void KeypadTest::openingClearsEntryAndPutsKeypadInFrontOfWebWindow() {
    KioskFixture k;
    StartWithTestCodes(k);
    OpenKeypadOverWebWindow();
    QVERIFY(Form26->isVisible());
    QCOMPARE(Form26->EnteredCode, QString());
    QCOMPARE(Form26->Label1->text(), QString());
    QCOMPARE(Names(KioskForm::StackingOrder()).last(2),
             (QStringList{QStringLiteral("Form2"), QStringLiteral("Form26")}));

    // Opened again while shown: whatever was entered is gone.
    Enter(QStringLiteral("341"));
    Form2->SpeedButton9Click();
    QCOMPARE(Form26->EnteredCode, QString());
    QCOMPARE(Form26->Label1->text(), QString());
    QCOMPARE(k.FrontName(), QStringLiteral("Form26"));
    QVERIFY(k.Log().isEmpty());
}

void KeypadTest::eachDigitAddsOneDot_data() {
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("display");
    QTest::newRow("one") << QStringLiteral("1") << QStringLiteral("●");
    QTest::newRow("each button once") << QStringLiteral("12345") << QStringLiteral("●●●●●");
    QTest::newRow("backwards") << QStringLiteral("54321") << QStringLiteral("●●●●●");
    QTest::newRow("same digit repeated") << QStringLiteral("444") << QStringLiteral("●●●");
    QTest::newRow("ten digits, no limit")
        << QStringLiteral("5432112345") << QStringLiteral("●●●●●●●●●●");
    QTest::newRow("longer than any code")
        << QStringLiteral("441524144152414415241") << QString(21, Dot.front());
}

void KeypadTest::eachDigitAddsOneDot() {
    QFETCH(QString, digits);
    QFETCH(QString, display);
    KioskFixture k;
    StartWithTestCodes(k);
    OpenKeypadOverWebWindow();
    Enter(digits);
    QCOMPARE(Form26->EnteredCode, digits);
    QCOMPARE(Form26->Label1->text(), display);
    QVERIFY(k.Log().isEmpty());
}

void KeypadTest::returnHidesAndKeepsEntryReopeningClearsIt() {
    KioskFixture k;
    StartWithTestCodes(k);
    OpenKeypadOverWebWindow();
    Enter(QStringLiteral("1"));

    // The touch lands on the words "返  回"; the flat button over them takes it.
    const QPoint onWords = Form26->Label4->geometry().center();
    QTest::mouseClick(Form26->Panel1, Qt::LeftButton, {}, onWords);
    QVERIFY(!Form26->isVisible());
    QCOMPARE(k.FrontName(), QStringLiteral("Form2"));
    QCOMPARE(Form26->EnteredCode, QStringLiteral("1"));
    QCOMPARE(Form26->Label1->text(), Dot);

    // The "1" entered before no longer counts: "1" + "23" would match nothing.
    Form2->SpeedButton9Click();
    QCOMPARE(Form26->Label1->text(), QString());
    Enter(TestExitCode);
    Confirm();
    QCOMPARE(k.Log(), ExitLog);
}

void KeypadTest::confirm_data() {
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("line"); // the operator log's, or none
    const QStringList nothing;
    const QString exitCode = QStringLiteral("kiosk: ended by the exit code");
    const QString serviceExit = QStringLiteral("kiosk: ended by the service exit code");
    QTest::newRow("nothing entered") << QString() << nothing << QString();
    QTest::newRow("wrong code") << QStringLiteral("12345") << nothing << QString();
    QTest::newRow("shutdown") << TestShutdownCode
                              << QStringList{QStringLiteral("RunCommand systemctl poweroff")}
                              << QStringLiteral("kiosk: the shutdown code was entered: running "
                                                "ShutdownCommand");
    QTest::newRow("shutdown code and one digit more")
        << TestShutdownCode + u'1' << nothing << QString();
    QTest::newRow("shutdown code less its last digit")
        << TestShutdownCode.chopped(1) << nothing << QString();
    QTest::newRow("service exit") << TestServiceExitCode << ExitLog << serviceExit;
    QTest::newRow("two-digit exit code") << TestExitCode << ExitLog << exitCode;
    QTest::newRow("exit code and one digit more") << TestExitCode + u'2' << nothing << QString();
    QTest::newRow("first digit of the exit code") << TestExitCode.left(1) << nothing << QString();
    QTest::newRow("shell") << TestShellCode
                           << QStringList{QStringLiteral("RunCommand x-session-manager")}
                           << QStringLiteral(
                                  "kiosk: the shell code was entered: running ShellCommand");
}

void KeypadTest::confirm() {
    QFETCH(QString, digits);
    QFETCH(QStringList, log);
    QFETCH(QString, line);
    KioskFixture k;
    StartWithTestCodes(k);
    OpenKeypadOverWebWindow();

    QStringList messages;
    capturedMessages = &messages;
    const QtMessageHandler previous = qInstallMessageHandler(CaptureMessage);
    StderrCapture err;
    Enter(digits);
    Confirm();
    qInstallMessageHandler(previous);
    capturedMessages = nullptr;

    QCOMPARE(k.Log(), log);
    // Whatever it decided, the keypad stays in front with the entry and its dots.
    QCOMPARE(k.FrontName(), QStringLiteral("Form26"));
    QCOMPARE(Form26->EnteredCode, digits);
    QCOMPARE(Form26->Label1->text(), QString(digits.size(), Dot.front()));
    // The operator log says which code it was, and what was typed is written nowhere.
    QCOMPARE(err.Lines(), line.isEmpty() ? QStringList() : QStringList{line});
    if (!digits.isEmpty())
        for (const QString& message : messages)
            QVERIFY2(!message.contains(digits), qPrintable(message));
    // Anywhere on stderr; a digit or two could be part of anything.
    if (digits.size() >= 4)
        QVERIFY(!QString::fromUtf8(err.Text()).contains(digits));
}

void KeypadTest::confirmingAgainStartsCommandAgain_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("started");
    QTest::newRow("shutdown") << TestShutdownCode
                              << QStringLiteral("RunCommand systemctl poweroff");
    QTest::newRow("shell") << TestShellCode << QStringLiteral("RunCommand x-session-manager");
}

void KeypadTest::confirmingAgainStartsCommandAgain() {
    QFETCH(QString, code);
    QFETCH(QString, started);
    KioskFixture k;
    StartWithTestCodes(k);
    OpenKeypadOverWebWindow();
    Enter(code);
    Confirm();
    Confirm();
    QCOMPARE(k.Log(), (QStringList{started, started}));
    // More digits extend the same entry, which then matches nothing.
    Enter(QStringLiteral("5"));
    Confirm();
    QCOMPARE(k.Log().size(), 2);
    QCOMPARE(Form26->EnteredCode, code + u'5');
    QVERIFY(Form26->isVisible());
}

void KeypadTest::documentedDefaultCodes_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("shutdown") << QStringLiteral("4415241")
                              << QStringList{QStringLiteral("RunCommand systemctl poweroff")};
    QTest::newRow("service exit") << QStringLiteral("5142254") << ExitLog;
    QTest::newRow("shell") << QStringLiteral("1445412")
                           << QStringList{QStringLiteral("RunCommand x-session-manager")};
    QTest::newRow("a near miss") << QStringLiteral("1445413") << QStringList();
}

// The hashes the kiosk ships with, at their full cost, against the codes they stand for.
void KeypadTest::documentedDefaultCodes() {
    QFETCH(QString, code);
    QFETCH(QStringList, log);
    KioskFixture k; // TestSettings keeps the built-in default hashes
    k.fake->desktop.screenSize = QSize(1280, 1024);
    QVERIFY(k.Start());
    k.fake->log.Clear();
    OpenKeypadOverWebWindow();
    Enter(code);
    Confirm();
    QCOMPARE(k.Log(), log);
}

void KeypadTest::exitWhileDisplayModeUnreadableStillTerminates() {
    KioskFixture k;
    StartWithTestCodes(k);
    k.fake->desktop.displayModeReadable = false;
    OpenKeypadOverWebWindow();
    Enter(TestServiceExitCode);
    Confirm();
    QCOMPARE(k.Log(), ExitLog);
    QCOMPARE(k.fake->desktop.screenSize, QSize(1024, 768)); // left as it was
}

// The check of an entry costs Argon2id verifications: it runs on a worker, and the keypad goes on
// taking digits until the answer comes back and is acted on.
void KeypadTest::entryIsCheckedOffTheUiThread() {
    KioskFixture k;
    // The shell code at the kiosk's own cost: its check takes tens of milliseconds, so the
    // touches below all land while it runs, however fast the machine.
    const QString cheap = std::exchange(shellHash_, HashPasscode(TestShellCode, KioskPasscodeCost));
    const auto restore = qScopeGuard([&] { shellHash_ = cheap; });
    StartWithTestCodes(k);
    OpenKeypadOverWebWindow();
    Enter(TestShellCode);
    PressConfirm();
    QVERIFY(Form26->Deciding());
    QVERIFY(k.Log().isEmpty()); // not yet acted on
    // Still responsive: a digit lands; a second confirmation meanwhile starts nothing more.
    Enter(QStringLiteral("5"));
    QCOMPARE(Form26->Label1->text(), QString(TestShellCode.size() + 1, Dot.front()));
    PressConfirm();
    QTRY_COMPARE_WITH_TIMEOUT(k.Log(), QStringList{QStringLiteral("RunCommand x-session-manager")},
                              10000);
    QVERIFY(!Form26->Deciding());
    // The answer was for the entry as it was confirmed.
    QCOMPARE(Form26->EnteredCode, TestShellCode + u'5');
}

void KeypadTest::confirmationWhileAWrongEntryIsCheckedIsCheckedAfterIt() {
    KioskFixture k;
    // The exit code at the kiosk's own cost: the first digit alone is still being checked
    // when the second digit and its confirmation land.
    const QString cheap = std::exchange(exitHash_, HashPasscode(TestExitCode, KioskPasscodeCost));
    const auto restore = qScopeGuard([&] { exitHash_ = cheap; });
    StartWithTestCodes(k);
    OpenKeypadOverWebWindow();
    Enter(TestExitCode.left(1));
    PressConfirm();
    QVERIFY(Form26->Deciding());
    Enter(TestExitCode.mid(1));
    PressConfirm();
    QTRY_COMPARE_WITH_TIMEOUT(k.Log(), ExitLog, 20000);
    QVERIFY(!Form26->Deciding());
}

// After five wrong confirmations, confirmations are ignored for 30 s, the right code
// too, and the keypad looks exactly as after a wrong one.
void KeypadTest::fiveWrongConfirmationsAreThrottled() {
    KioskFixture k;
    StartWithTestCodes(k);
    KeypadThrottle::Time now{std::chrono::hours(1)};
    Form26->Now = [&now] { return now; };
    OpenKeypadOverWebWindow();
    Enter(QStringLiteral("12"));
    for (int i = 0; i < 5; ++i) {
        Confirm();
        now += std::chrono::seconds(1);
    }
    QVERIFY(k.Log().isEmpty());

    const auto tryShellCode = [&] {
        Form2->SpeedButton9Click(); // reopened: the entry starts empty
        Enter(TestShellCode);
        PressConfirm();
    };
    now += std::chrono::milliseconds(28900); // 29.9 s after the fifth
    tryShellCode();
    QVERIFY(!Form26->Deciding()); // not even checked
    QVERIFY(k.Log().isEmpty());
    QCOMPARE(Form26->Label1->text(), QString(TestShellCode.size(), Dot.front()));
    QVERIFY(Form26->isVisible());
    QVERIFY(!Form27->isVisible());

    now += std::chrono::milliseconds(100);
    tryShellCode();
    QTRY_COMPARE_WITH_TIMEOUT(k.Log(), QStringList{QStringLiteral("RunCommand x-session-manager")},
                              10000);
}

// The main menu's exit is open to everyone and the kiosk comes straight back: a restart must
// not give a guesser five fresh tries.
void KeypadTest::theDelayOutlivesARestart() {
    KioskFixture k;
    StartWithTestCodes(k);
    const KeypadThrottle::Time start = std::chrono::steady_clock::now();
    OpenKeypadOverWebWindow();
    Enter(QStringLiteral("12"));
    for (int i = 0; i < 5; ++i)
        Confirm();
    QVERIFY(k.Log().isEmpty());
    const QString file = k.state.path() + QStringLiteral("/kiosk/keypad");
    QVERIFY(QFileInfo(file).isFile());
    QCOMPARE(QFileInfo(file).permissions() & (QFile::ReadOther | QFile::ReadGroup),
             QFileDevice::Permissions());

    k.Stop();
    StartWithTestCodes(k);
    const auto tryShellCode = [] {
        OpenKeypadOverWebWindow();
        Enter(TestShellCode);
        PressConfirm();
    };
    tryShellCode();
    QVERIFY(!Form26->Deciding()); // not even checked
    QVERIFY(k.Log().isEmpty());

    // The delay ends as it would have without the restart (30 s after the fifth wrong one,
    // however long the five took to check).
    Form26->Now = [start] { return start + std::chrono::minutes(5); };
    tryShellCode();
    QTRY_COMPARE_WITH_TIMEOUT(k.Log(), QStringList{QStringLiteral("RunCommand x-session-manager")},
                              10000);
}

// Four wrong codes, the exit code, and after the restart four fresh tries: the right code
// ended the kiosk but forgave nothing, so the first of those tries is the fifth.
void KeypadTest::aRightCodeKeepsTheWrongOnesBeforeIt() {
    KioskFixture k;
    StartWithTestCodes(k);
    OpenKeypadOverWebWindow();
    Enter(QStringLiteral("12"));
    for (int i = 0; i < 4; ++i)
        Confirm();
    OpenKeypadOverWebWindow();
    Enter(TestExitCode);
    Confirm();
    QCOMPARE(k.Log(), ExitLog);

    k.Stop();
    StartWithTestCodes(k);
    OpenKeypadOverWebWindow();
    Enter(QStringLiteral("12"));
    Confirm(); // the fifth wrong one
    OpenKeypadOverWebWindow();
    Enter(TestShellCode);
    PressConfirm();
    QVERIFY(!Form26->Deciding()); // not even checked
    QVERIFY(k.Log().isEmpty());
}

// The running delay is on the monotonic clock: a wall clock put back by 8 hours after five
// wrong codes leaves it at its 30 s.
void KeypadTest::aClockSetBackLeavesTheDelayAsSet() {
    KioskFixture k;
    StartWithTestCodes(k);
    KeypadThrottle::Time now{std::chrono::hours(1)};
    KeypadThrottle::WallTime wall = std::chrono::system_clock::now();
    Form26->Now = [&now] { return now; };
    Form26->WallNow = [&wall] { return wall; };
    OpenKeypadOverWebWindow();
    Enter(QStringLiteral("12"));
    for (int i = 0; i < 5; ++i)
        Confirm();
    QVERIFY(k.Log().isEmpty());

    wall -= std::chrono::hours(8);
    now += std::chrono::seconds(30);
    OpenKeypadOverWebWindow();
    Enter(TestShellCode);
    Confirm();
    QCOMPARE(k.Log(), QStringList{QStringLiteral("RunCommand x-session-manager")});
}

// An upgrade keeps the count: the previous version's file of four wrong codes in a row, then one
// more wrong code is the fifth; the file is then written in the new form.
void KeypadTest::theFileOfTheVersionBeforeIsReadOn() {
    KioskFixture k;
    const QString file = k.state.path() + QStringLiteral("/kiosk/keypad");
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QVERIFY(out.write("wrong 4\nuntil 0\n") > 0);
    }
    StartWithTestCodes(k);
    OpenKeypadOverWebWindow();
    Enter(QStringLiteral("12"));
    Confirm();
    OpenKeypadOverWebWindow();
    Enter(TestShellCode);
    PressConfirm();
    QVERIFY(!Form26->Deciding()); // not even checked
    QVERIFY(k.Log().isEmpty());

    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = in.readAll().split('\n');
    QCOMPARE(lines.size(), 7); // until, five wrong ones, and the empty rest after the last
    QVERIFY(lines.front().startsWith("until "));
    for (qsizetype i = 1; i <= 5; ++i)
        QVERIFY2(lines[i].startsWith("wrong at "), lines[i].constData());
    // The four of the version before count from the start: one time for all four.
    QCOMPARE(lines.mid(1, 4), QList<QByteArray>(4, lines[1]));
}

void KeypadTest::aStateFileNotOursMeansNoDelay_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("folderInstead");
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("garbage") << QByteArray("\x7f"
                                           "ELF\x02\x01\x01 not a throttle")
                             << false;
    QTest::newRow("cut short") << QByteArray("wrong 9\nunt") << false;
    QTest::newRow("a folder in its place") << QByteArray() << true;
}

// A state file that is not one of ours (or cannot be read) is no delay yet, never a failure;
// the keypad works as on a first start.
void KeypadTest::aStateFileNotOursMeansNoDelay() {
    QFETCH(QByteArray, content);
    QFETCH(bool, folderInstead);
    KioskFixture k;
    const QString file = k.state.path() + QStringLiteral("/kiosk/keypad");
    QVERIFY(QDir().mkpath(folderInstead ? file : k.state.path() + QStringLiteral("/kiosk")));
    if (!folderInstead) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(content), content.size());
    }
    StartWithTestCodes(k);
    OpenKeypadOverWebWindow();
    Enter(TestShellCode);
    Confirm();
    QCOMPARE(k.Log(), QStringList{QStringLiteral("RunCommand x-session-manager")});
}

void KeypadTest::keypadIsNotModalWebWindowStillTakesTouches() {
    KioskFixture k;
    StartWithTestCodes(k);
    OpenKeypadOverWebWindow();
    Enter(QStringLiteral("12"));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    // A touch on the page beside the keypad reaches the page.
    QWidget* page = k.Browser(QStringLiteral("Form2"))->Widget();
    struct PressCounter : QObject {
        int presses = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::MouseButtonPress)
                ++presses;
            return false;
        }
    } counter;
    page->installEventFilter(&counter);
    QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(20, 20));
    page->removeEventFilter(&counter);
    QCOMPARE(counter.presses, 1);

    // The keypad is still there with its entry, and takes further digits.
    QVERIFY(Form26->isVisible());
    Enter(QStringLiteral("3"));
    QCOMPARE(Form26->EnteredCode, QStringLiteral("123"));
}

void KeypadTest::touchingPanelBackgroundDoesNothing() {
    KioskFixture k;
    StartWithTestCodes(k);
    OpenKeypadOverWebWindow();
    Enter(QStringLiteral("23"));
    // Between the digit row and the right edge; below the digit row; beside the confirm button.
    for (QPoint background : {QPoint(300, 140), QPoint(150, 170), QPoint(140, 205)}) {
        QCOMPARE(Form26->Panel1->childAt(background), nullptr);
        QTest::mouseClick(Form26->Panel1, Qt::LeftButton, {}, background);
    }
    QVERIFY(Form26->isVisible());
    QCOMPARE(k.FrontName(), QStringLiteral("Form26"));
    QCOMPARE(Form26->EnteredCode, QStringLiteral("23"));
    QVERIFY(k.Log().isEmpty());
}

void KeypadTest::wrongCodeNoticeHidesWhenTouched() {
    KioskFixture k;
    StartWithTestCodes(k);
    OpenKeypadOverWebWindow();
    QVERIFY(!Form27->isVisible());
    Form27->ShowInFront();
    // Only a left touch clicks it.
    QTest::mouseClick(Form27->Panel1, Qt::RightButton);
    QVERIFY(Form27->isVisible());
    QTest::mouseClick(Form27->Panel1, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!Form27->isVisible());
    QCOMPARE(k.FrontName(), QStringLiteral("Form26"));
    QVERIFY(k.Log().isEmpty());
}

void KeypadTest::layout_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QPoint>("position"); // in the parent
    QTest::addColumn<QSize>("size");      // invalid: the layout gives none
    QTest::addColumn<QString>("text");
    const QString f26 = QStringLiteral("Form26");
    const QString panel = QStringLiteral("Panel1");
    const QString group = QStringLiteral("GroupBox1");
    auto row = [](const QString& form, const char* control, const QString& parent, QPoint pos,
                  QSize size, const QString& text) {
        QTest::addRow("%s %s", qPrintable(form), control)
            << form << QString::fromLatin1(control) << parent << pos << size << text;
    };
    row(f26, "Panel1", f26, {0, 0}, {336, 270}, {});
    row(f26, "GroupBox1", panel, {8, 8}, {321, 97}, QStringLiteral("使用说明"));
    row(f26, "Label6", group, {8, 24}, {},
        QStringLiteral("在触摸屏未经过精确校对的情况下，请注意光标位置，"));
    row(f26, "Label7", group, {8, 48}, {},
        QStringLiteral("它始终跟随触点，并能帮助精确点击。本系统具有网"));
    row(f26, "Label8", group, {8, 72}, {},
        QStringLiteral("站过滤功能，访问其它非相关网站将受到限制。"));
    row(f26, "Label1", panel, {48, 110}, {}, {});
    row(f26, "Button2", panel, {40, 126}, {37, 33}, QStringLiteral("1"));
    row(f26, "Button3", panel, {84, 126}, {37, 33}, QStringLiteral("2"));
    row(f26, "Button4", panel, {128, 126}, {37, 33}, QStringLiteral("3"));
    row(f26, "Button5", panel, {172, 126}, {37, 33}, QStringLiteral("4"));
    row(f26, "Button6", panel, {216, 126}, {37, 33}, QStringLiteral("5"));
    row(f26, "Button1", panel, {50, 192}, {71, 30}, QStringLiteral("退出系统"));
    row(f26, "Image3", panel, {202, 174}, {33, 33}, {});
    row(f26, "Label4", panel, {200, 208}, {}, QStringLiteral("返  回"));
    row(f26, "SpeedButton1", panel, {188, 170}, {63, 57}, {});
    row(f26, "Image2", panel, {2, 226}, {60, 38}, {});
    row(f26, "Label5", panel, {74, 232}, {}, QStringLiteral("岚川市澄拓软件开发有限公司"));
    // The fixture's telephone texts.
    row(f26, "Label3", panel, {74, 252}, {}, QStringLiteral("电话：0591-8765432 13905912345"));
    row(QStringLiteral("Form27"), "Panel1", QStringLiteral("Form27"), {0, 0}, {188, 64},
        QStringLiteral("密码错误！"));
}

void KeypadTest::layout() {
    QFETCH(QString, form);
    QFETCH(QString, control);
    QFETCH(QString, parent);
    QFETCH(QPoint, position);
    QFETCH(QSize, size);
    QFETCH(QString, text);
    KioskFixture k;
    StartWithTestCodes(k);
    QWidget* window = form == QLatin1String("Form26") ? static_cast<QWidget*>(Form26) : Form27;
    auto* widget = window->findChild<QWidget*>(control);
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    QCOMPARE(widget->pos(), position);
    if (size.isValid())
        QCOMPARE(widget->size(), size);
    QString shown;
    if (auto* label = qobject_cast<QLabel*>(widget))
        shown = label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        shown = button->text();
    else if (auto* box = qobject_cast<QGroupBox*>(widget))
        shown = box->title();
    QCOMPARE(shown, text);
}

void KeypadTest::textsFitFontsAndColours() {
    KioskFixture k;
    StartWithTestCodes(k);
    OpenKeypadOverWebWindow();
    Enter(QStringLiteral("5432112345"));

    // Every text in its pixel font, whole: not cut at the control's edges, nor at the window's.
    for (QWidget* window : {static_cast<QWidget*>(Form26), static_cast<QWidget*>(Form27)}) {
        for (QLabel* label : window->findChildren<QLabel*>()) {
            if (label->text().isEmpty())
                continue;
            label->ensurePolished();
            QCOMPARE(label->font().pixelSize(), 12);
            QCOMPARE(label->font().family(), QStringLiteral("宋体"));
            const QFontMetrics metrics = label->fontMetrics();
            const QRect needed(label->mapTo(window, label->contentsRect().topLeft()),
                               QSize(metrics.horizontalAdvance(label->text()), metrics.height()));
            QVERIFY2(label->contentsRect().width() >= needed.width(),
                     qPrintable(label->objectName()));
            QVERIFY2(window->rect().contains(needed), qPrintable(label->objectName()));
        }
    }
    for (QPushButton* button : Form26->findChildren<QPushButton*>()) {
        button->ensurePolished();
        QCOMPARE(button->font().pixelSize(), 12);
        QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) < button->width() - 4,
                 qPrintable(button->objectName()));
        // The focus stays in the page behind.
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    }
    QCOMPARE(Form26->SpeedButton1->focusPolicy(), Qt::NoFocus);

    QVERIFY(Form26->Label4->font().bold());
    const QColor blue(Qt::blue);
    for (QLabel* label : {Form26->Label4, Form26->Label5, Form26->Label3})
        QCOMPARE(label->palette().color(QPalette::WindowText), blue);
    QCOMPARE(Form26->Label6->palette().color(QPalette::WindowText),
             QApplication::palette().color(QPalette::WindowText));

    // The pictures, at their own size from the top-left corner.
    QCOMPARE(Form26->Image3->pixmap().size(), QSize(35, 33));
    QCOMPARE(Form26->Image2->pixmap().size(), QSize(60, 38));
    // The return button lies over its icon and its words, so touching either returns.
    for (QLabel* under : {Form26->Image3, Form26->Label4})
        QCOMPARE(Form26->Panel1->childAt(under->geometry().center()), Form26->SpeedButton1);

    // The panel is silver where nothing else is drawn.
    const QImage shot = Form26->grab().toImage();
    QCOMPARE(QColor(shot.pixel(300, 140)), QColor(QStringLiteral("silver")));
}

void KeypadTest::keypadCentredOnScreenWhenShown_data() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QPoint>("position");
    QTest::newRow("1024x768") << QSize(1024, 768) << QPoint(344, 249);
    QTest::newRow("1280x1024") << QSize(1280, 1024) << QPoint(472, 377);
    QTest::newRow("800x600") << QSize(800, 600) << QPoint(232, 165);
}

void KeypadTest::keypadCentredOnScreenWhenShown() {
    QFETCH(QSize, screen);
    QFETCH(QPoint, position);
    KioskFixture k;
    StartWithTestCodes(k);
    k.fake->desktop.screenSize = screen;
    OpenKeypadOverWebWindow();
    QCOMPARE(Form26->geometry(), QRect(position, QSize(336, 270)));
}

QTEST_MAIN(KeypadTest)
#include "test_keypad.moc"
