/*
 * Reads the office's exceptions from text into a map by date, and answers for a day from that map
 * first and the weekday second. Loading a file only adds reading it and wording the error; the
 * parsing is separate and works on bytes. The first bad line ends the parse with an error, so a
 * calendar is never returned half filled.
 */
#include "core/WorkingCalendar.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

std::variant<WorkingCalendar, WorkingCalendar::Error>
WorkingCalendar::Parse(const QByteArray& text) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8.decode(text);
    if (utf8.hasError())
        return Error{0, QStringLiteral("is not UTF-8 text")};
    // The last group takes any word, so that a wrong one gets its own message below instead of the
    // one about the date.
    static const QRegularExpression form(
        QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})\\s+(\\S+)$"));
    WorkingCalendar calendar;
    // The line each date was given on: a date given twice is a mistake whichever words.
    QMap<QDate, int> givenOn;
    const QStringList lines = decoded.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int number = int(i) + 1;
        QString line = lines[i];
        const qsizetype comment = line.indexOf(QLatin1Char('#'));
        if (comment >= 0)
            line.truncate(comment);
        // Trimming also drops the carriage return that a file with Windows line ends leaves after
        // the split.
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        const QRegularExpressionMatch match = form.match(line);
        const QDate date = match.hasMatch()
                               ? QDate(match.captured(1).toInt(), match.captured(2).toInt(),
                                       match.captured(3).toInt())
                               : QDate();
        // Catches both a line of the wrong form and a date that does not exist: 2026-02-30 fits
        // the pattern, but QDate finds it invalid.
        if (!date.isValid())
            return Error{number, QStringLiteral("\"%1\" is not a date (YYYY-MM-DD) followed by "
                                                "off or on")
                                     .arg(line)};
        const QString word = match.captured(4);
        DayKind kind = DayKind::Working;
        if (word == QLatin1String("off"))
            kind = DayKind::Rest;
        else if (word != QLatin1String("on"))
            return Error{
                number,
                QStringLiteral("\"%1\": the word after the date must be off or on").arg(word)};
        // Checked before the insert, which would otherwise let the later line silently replace the
        // earlier.
        if (const auto before = givenOn.constFind(date); before != givenOn.cend())
            return Error{number, QStringLiteral("%1 is given again (first on line %2)")
                                     .arg(date.toString(Qt::ISODate))
                                     .arg(*before)};
        givenOn.insert(date, number);
        calendar.days_.insert(date, kind);
    }
    return calendar;
}

std::variant<WorkingCalendar, QString> WorkingCalendar::Load(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return QStringLiteral("%1: cannot be read (%2)").arg(name, path);
    auto parsed = Parse(file.readAll());
    if (auto* error = std::get_if<Error>(&parsed)) {
        if (error->line == 0)
            return QStringLiteral("%1: %2").arg(name, error->message);
        return QStringLiteral("%1 line %2: %3").arg(name).arg(error->line).arg(error->message);
    }
    return std::get<WorkingCalendar>(std::move(parsed));
}

std::optional<DayKind> WorkingCalendar::Says(QDate date) const {
    if (const auto found = days_.constFind(date); found != days_.cend())
        return *found;
    return std::nullopt;
}

DayKind WorkingCalendar::Day(QDate date) const {
    if (const std::optional<DayKind> said = Says(date))
        return *said;
    // Qt numbers the days from Monday as 1 to Sunday as 7; 2026-10-10, a Saturday, is 6 and rests
    // unless the calendar has it "on".
    const int weekday = date.dayOfWeek();
    return weekday == Qt::Saturday || weekday == Qt::Sunday ? DayKind::Rest : DayKind::Working;
}
