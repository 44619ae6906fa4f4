// The desktop service's operator commands, offscreen: a command that cannot start or that fails
// puts a notice on screen naming it. That a command that succeeds shows none is a unit test.
#include "platform/x11/X11DesktopServices.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

class DesktopCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void failedCommandIsShownOnScreen_data();
    void failedCommandIsShownOnScreen();
};

void DesktopCommandsTest::failedCommandIsShownOnScreen_data() {
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("notice");
    QTest::newRow("missing shell") << "x-session-manager"
                                   << "命令无法启动：x-session-manager";
    QTest::newRow("refused shutdown") << "false"
                                      << "命令执行失败：false（状态 1）";
}

void DesktopCommandsTest::failedCommandIsShownOnScreen() {
    QFETCH(QString, commandLine);
    QFETCH(QString, notice);
    X11DesktopServices desktop(QStringLiteral("区政务信息触摸屏"));

    // The notice is modal: it is read and dismissed from a timer inside its own loop.
    QStringList shown;
    QTimer dismiss;
    dismiss.setInterval(10);
    connect(&dismiss, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown << box->text();
            box->accept();
        }
    });
    dismiss.start();

    desktop.RunCommand(commandLine);
    QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 10000);
    QCOMPARE(shown, QStringList{notice});
}

QTEST_MAIN(DesktopCommandsTest)
#include "test_desktop_commands.moc"
