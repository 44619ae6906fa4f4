#pragma once

#include <QElapsedTimer>

// Requests of one page that come one after another (each within a few seconds of the last one
// being answered): after the third, the page is no longer heard until it is left. A page that
// keeps asking for windows or raising boxes would otherwise hold the visitor answering them.
class PageBurst {
public:
    static constexpr int Heard = 3;
    static constexpr int GapMs = 3000;
    // A request arrives: whether it is heard.
    bool Admit();
    // The request has been answered.
    void Answered() { sinceAnswered_.start(); }
    void Reset();
    // Nothing more is heard until Reset.
    void Silence();

private:
    int streak_ = 0;
    bool deaf_ = false;
    QElapsedTimer sinceAnswered_;
};
