#include "core/DateText.h"

namespace {

// Sunday first, three characters a name.
const QString WeekdayTable = QStringLiteral("星期日星期一星期二星期三星期四星期五星期六");
constexpr qsizetype WeekdayNameLength = 3;

} // namespace

QString DateLabelText(const QDate& date) {
    if (!date.isValid())
        return QString();
    // QDate counts Monday as 1 and Sunday as 7; the table starts with Sunday.
    const qsizetype weekday = date.dayOfWeek() % 7;
    return QStringLiteral("%1年%2月%3日 %4")
        .arg(date.year())
        .arg(date.month())
        .arg(date.day())
        .arg(WeekdayTable.mid(weekday * WeekdayNameLength, WeekdayNameLength));
}
