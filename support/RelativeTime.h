#pragma once
// The short phrases the planning and guest views put next to a moment: how far
// it lies from now ("şimdi", "5 dakika önce", "in 2 hours") and when a plan
// starts ("Bugün 20:00", "Tomorrow 8:00 PM", or weekday, day, month and time),
// and the one written form of a date.
// Pure functions; the plain forms use the interface language's locale and the
// system's time zone, the explicit forms are for tests and fixed clocks.

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace pellavo {

// "şimdi" within 45 seconds either way, else the spelled-out relative phrase.
QString relativeTime(const QDateTime& date, const QDateTime& now);
QString relativeTime(const QDateTime& date, const QDateTime& now, const QLocale& locale);

// "Bugün %@" / "Yarın %@" with the time of day, else the abbreviated weekday,
// day, month and time in the locale's own order.
QString startPhrase(const QDateTime& date);
QString startPhrase(const QDateTime& date, const QDateTime& now, const QLocale& locale, const QTimeZone& zone);

// A date as the studio writes it in every view, in the locale's language:
// `full` "May 4, 2026, 1:30 PM" / "4 Mayıs 2026 13:30", `brief` without the
// year "May 4, 1:30 PM" / "4 May 13:30", `day` "May 4" / "4 Mayıs". Local time.
enum class CalendarForm { full, brief, day };
QString calendarText(const QDateTime& date, CalendarForm form, const QLocale& locale);

}  // namespace pellavo
