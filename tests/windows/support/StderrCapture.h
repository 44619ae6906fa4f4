#pragma once

#include <QFile>
#include <QStringList>
#include <QTemporaryFile>

#include <cstdio>

#include <unistd.h>

// Sends everything written to file descriptor 2 into a temporary file while it lives, so a test
// can read the operator log exactly as an operator would. What was captured is passed on to the
// real stderr at the end, so a failing test still shows it.
class StderrCapture {
public:
    StderrCapture() {
        if (!file_.open())
            return;
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(file_.handle(), STDERR_FILENO);
    }
    ~StderrCapture() {
        std::fflush(stderr);
        if (saved_ < 0)
            return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        const QByteArray text = Text();
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    QByteArray Text() {
        std::fflush(stderr);
        QFile reader(file_.fileName());
        return reader.open(QIODevice::ReadOnly) ? reader.readAll() : QByteArray();
    }
    // The lines that start with `prefix` ("kiosk: " for the operator log), without line breaks.
    QStringList Lines(const QString& prefix = QStringLiteral("kiosk: ")) {
        QStringList lines;
        for (const QString& line : QString::fromUtf8(Text()).split(QLatin1Char('\n')))
            if (line.startsWith(prefix))
                lines << line;
        return lines;
    }

private:
    QTemporaryFile file_;
    int saved_ = -1;
};
