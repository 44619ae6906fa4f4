// The warnings of published default codes are written by the check itself, as soon as it has
// them: they came through the event loop before, and a kiosk stopped before its loop ran (or
// while a box held it) never wrote them.
#include "StderrCapture.h"
#include "TestSettings.h"
#include "app/PublishedCodesWarning.h"

#include <QtTest>

#include <chrono>
#include <thread>

class PublishedCodesWarningTest : public QObject {
    Q_OBJECT
private slots:
    void writtenWithoutTheEventLoop() {
        StderrCapture err;
        const PublishedCodesWarning warning(TestSettings(QStringLiteral("/nonexistent")));
        // No event is processed here: the lines come from the check's own thread.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (err.Lines().size() < 3 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        QStringList keys;
        for (const QString& line : err.Lines()) {
            QVERIFY2(line.startsWith(QStringLiteral("kiosk: warning: kiosk.ini: ")) &&
                         line.contains(QStringLiteral("is still the published default code")),
                     qPrintable(line));
            keys << line.section(QLatin1Char(':'), 3, 3).trimmed();
        }
        QCOMPARE(keys, (QStringList{"ShutdownCode", "ServiceExitCode", "ShellCode"}));
    }
};

QTEST_MAIN(PublishedCodesWarningTest)
#include "test_published_codes_warning.moc"
