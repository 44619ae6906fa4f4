// The deployment check lists exactly the local pages the windows open: a page added to a
// catalogue, or renamed there, must be checked too.
#include "KioskFixture.h"
#include "catalogue/DepartmentCatalogue.h"
#include "catalogue/ProcedureCatalogue.h"
#include "core/DeploymentCheck.h"
#include "shell/MainMenuWindow.h"
#include "ui/KioskForm.h"
#include "ui/SpeedButton.h"

#include <QSet>
#include <QtTest>

class LocalPagesTest : public QObject {
    Q_OBJECT
private slots:
    void deploymentCheckListsEveryPageTheWindowsOpen();
};

void LocalPagesTest::deploymentCheckListsEveryPageTheWindowsOpen() {
    KioskFixture k;
    QVERIFY(k.Start());
    // Every touch control of the main menu and of both catalogues, but the main menu's exit.
    for (KioskForm* window : {static_cast<KioskForm*>(Form1), static_cast<KioskForm*>(Form4),
                              static_cast<KioskForm*>(Form5)}) {
        for (SpeedButton* button : window->findChildren<SpeedButton*>()) {
            if (window == Form1 && button->objectName() == QLatin1String("SpeedButton9"))
                continue;
            window->ShowInFront();
            QTest::mouseClick(button, Qt::LeftButton);
        }
    }

    QString prefix = k.settings.LocalPage(QStringLiteral("x"));
    prefix.chop(1);
    QSet<QString> opened;
    for (const QString& entry : k.Log()) {
        const qsizetype at = entry.indexOf(prefix);
        if (entry.startsWith(QLatin1String("Navigate ")) && at > 0)
            opened.insert(entry.mid(at + prefix.size()));
    }
    opened.remove(QStringLiteral("blank.html")); // a start-up file, checked on its own
    const QStringList listed = LocalPageFiles();
    QCOMPARE(QSet<QString>(listed.begin(), listed.end()).size(), listed.size());
    QCOMPARE(opened, QSet<QString>(listed.begin(), listed.end()));
}

QTEST_MAIN(LocalPagesTest)
#include "test_local_pages.moc"
