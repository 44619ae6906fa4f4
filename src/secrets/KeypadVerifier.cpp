/*
 * Runs one decision at a time on a pool thread and brings its result back through a future, whose
 * watcher emits Decided on this object's thread.
 */
#include "secrets/KeypadVerifier.h"

#include <QPromise>

#include <memory>

KeypadVerifier::KeypadVerifier(QObject* parent, Decide decide)
    : QObject(parent), decide_(std::move(decide)) {
    pool_.setMaxThreadCount(1);
    connect(&watcher_, &QFutureWatcherBase::finished, this, [this] {
        // Cleared before Decided goes out, so a directly connected slot can call Start again.
        busy_ = false;
        const QFuture<KeypadAction> future = watcher_.future();
        emit Decided(future.resultCount() > 0 ? future.result() : KeypadAction::Nothing);
    });
}

KeypadVerifier::~KeypadVerifier() {
    // Disconnected before the wait, so a job that finishes now cannot emit from an object being
    // destroyed.
    watcher_.disconnect(this);
    pool_.waitForDone();
}

bool KeypadVerifier::Start(const QString& entered, const KioskSettings& settings) {
    if (busy_)
        return false;
    busy_ = true;
    // The job gets its own copies: the settings and the entry may change or go while it runs.
    auto promise = std::make_shared<QPromise<KeypadAction>>();
    watcher_.setFuture(promise->future());
    promise->start();
    pool_.start([promise, decide = decide_, entered, settings] {
        promise->addResult(decide(entered, settings));
        promise->finish();
    });
    return true;
}
