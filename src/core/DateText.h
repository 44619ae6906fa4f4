#pragma once

#include <QDate>
#include <QString>

// The main menu's date label: "2006年3月9日 星期四".
QString DateLabelText(const QDate& date);
