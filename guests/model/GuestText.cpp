/*
 * Turns strings sent by guests into short text without control characters; the JSON overloads feed
 * the string ones, and handles pass through the text cleaning first.
 */
#include "guests/model/GuestText.h"

namespace pellavo {

QString cleanGuestText(const QString& text) {
  QString joined;
  joined.reserve(text.size());
  bool inControl = false;
  for (const QChar c : text) {
    // A run counts once: "a\r\nb" becomes "a b".
    if (c.category() == QChar::Other_Control) {
      if (!inControl) joined += QLatin1Char(' ');
      inControl = true;
      continue;
    }
    inControl = false;
    joined += c;
  }
  joined.replace(QLatin1String("{{"), QLatin1String("("));
  joined.replace(QLatin1String("}}"), QLatin1String(")"));
  return joined.trimmed().left(kGuestTextLimit);
}

QString cleanGuestText(const QJsonValue& value) { return cleanGuestText(value.isString() ? value.toString() : QString()); }

QString cleanGuestHandle(const QString& text) {
  QString handle = cleanGuestText(text);
  // Spaces go first, so "@ @ali" becomes "@@ali" and then loses both signs.
  handle.remove(QLatin1Char(' '));
  while (handle.startsWith(QLatin1Char('@'))) handle.remove(0, 1);
  return handle;
}

QString cleanGuestHandle(const QJsonValue& value) {
  return cleanGuestHandle(value.isString() ? value.toString() : QString());
}

}  // namespace pellavo
