#pragma once

#include "core/KioskSettings.h"
#include "secrets/KeypadDecision.h"

#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>

#include <functional>

// Decides a confirmed entry on a worker thread. Each code costs an Argon2id verification of
// tens to hundreds of milliseconds; on the UI thread four of them froze the keypad and every
// window with it.
class KeypadVerifier : public QObject {
    Q_OBJECT
public:
    using Decide = std::function<KeypadAction(const QString&, const KioskSettings&)>;

    // `decide` is the decision to run; tests put their own in to watch where it runs.
    explicit KeypadVerifier(QObject* parent = nullptr, Decide decide = DecideKeypad);
    // Waits for a decision still running; its result is dropped.
    ~KeypadVerifier() override;

    // Starts deciding `entered` against the settings' codes and returns at once; Decided
    // follows. Returns false and starts nothing while an earlier decision is still running.
    bool Start(const QString& entered, const KioskSettings& settings);
    // From Start until Decided has been emitted.
    bool Busy() const { return busy_; }

signals:
    // On this object's thread (the UI thread), once for each successful Start.
    void Decided(KeypadAction action);

private:
    Decide decide_;
    bool busy_ = false;
    // One worker: decisions never run side by side, each allocating its own Argon2 memory.
    QThreadPool pool_;
    QFutureWatcher<KeypadAction> watcher_;
};
