#pragma once
// Clock and date patterns are Unicode date-format patterns ("HH:mm",
// "d MMMM EEEE"), formatted with ICU in the application's locale.

#include <QDateTime>
#include <QString>

namespace pellavo {

// Formats the moment in local time; formatters are kept per thread (at most
// 16, emptied whole), so any queue may call this.
QString formatClock(const QString& pattern, const QDateTime& date);
// The same with a named locale ("tr_TR", "en_US").
QString formatClock(const QString& pattern, const QDateTime& date, const QString& locale);

}  // namespace pellavo
