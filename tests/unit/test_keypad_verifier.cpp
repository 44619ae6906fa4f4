// The keypad's decision runs off the UI thread and comes back on it.
#include "secrets/KeypadVerifier.h"
#include "secrets/PasscodeHash.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

Q_DECLARE_METATYPE(KeypadAction)

class TestKeypadVerifier : public QObject {
    Q_OBJECT

private slots:
    // A decision that waits for the test: while it waits, the test's own thread (the UI
    // thread) runs on, which it could not if the decision ran there.
    void decidesOnAWorkerAndAnswersOnTheCallersThread() {
        QSemaphore started;
        QSemaphore release;
        QThread* decidedOn = nullptr;
        QString seenEntry;
        KeypadVerifier verifier(nullptr, [&](const QString& entered, const KioskSettings&) {
            decidedOn = QThread::currentThread();
            seenEntry = entered;
            started.release();
            release.tryAcquire(1, 10000);
            return KeypadAction::Shell;
        });
        QThread* answeredOn = nullptr;
        QList<KeypadAction> answers;
        connect(&verifier, &KeypadVerifier::Decided, this, [&](KeypadAction action) {
            answeredOn = QThread::currentThread();
            answers << action;
        });

        QString entry = QStringLiteral("1445412");
        QVERIFY(verifier.Start(entry, KioskSettings()));
        entry.clear(); // the caller's entry may change while the decision runs
        QVERIFY(started.tryAcquire(1, 10000));
        QVERIFY(decidedOn != QThread::currentThread());
        QCOMPARE(seenEntry, QStringLiteral("1445412"));
        QVERIFY(verifier.Busy());
        // One at a time: a second confirmation while the first is decided starts nothing.
        QVERIFY(!verifier.Start(QStringLiteral("23"), KioskSettings()));
        QCoreApplication::processEvents();
        QVERIFY(answers.isEmpty());

        release.release();
        QTRY_COMPARE_WITH_TIMEOUT(answers, QList<KeypadAction>{KeypadAction::Shell}, 10000);
        QCOMPARE(answeredOn, QThread::currentThread());
        QVERIFY(!verifier.Busy());
        QCOMPARE(started.available(), 0); // the refused second Start never ran
    }

    // The real decision over real hashes, one confirmation after another.
    void realDecisionsInTurn() {
        KioskSettings settings;
        settings.ExitCode = HashPasscode(QStringLiteral("23"), MinimalPasscodeCost);
        settings.ShellCode = HashPasscode(QStringLiteral("1445412"), MinimalPasscodeCost);
        KeypadVerifier verifier;
        QSignalSpy decided(&verifier, &KeypadVerifier::Decided);
        const QList<std::pair<QString, KeypadAction>> visits = {
            {QStringLiteral("23"), KeypadAction::Exit},
            {QStringLiteral("24"), KeypadAction::Nothing},
            {QStringLiteral("1445412"), KeypadAction::Shell},
        };
        for (const auto& [entered, expected] : visits) {
            QVERIFY(verifier.Start(entered, settings));
            QTRY_COMPARE_WITH_TIMEOUT(decided.size(), 1, 10000);
            QCOMPARE(decided.takeFirst().at(0).value<KeypadAction>(), expected);
        }
    }

    // Going away while a decision runs waits for it and drops its answer.
    void destroyedWhileDeciding() {
        QSemaphore started;
        bool answered = false;
        {
            KeypadVerifier verifier(nullptr, [&](const QString&, const KioskSettings&) {
                started.release();
                QThread::msleep(50); // still running when the verifier goes
                return KeypadAction::Exit;
            });
            connect(&verifier, &KeypadVerifier::Decided, this, [&] { answered = true; });
            QVERIFY(verifier.Start(QStringLiteral("23"), KioskSettings()));
            QVERIFY(started.tryAcquire(1, 10000));
        }
        QCoreApplication::processEvents();
        QVERIFY(!answered);
    }
};

QTEST_GUILESS_MAIN(TestKeypadVerifier)
#include "test_keypad_verifier.moc"
