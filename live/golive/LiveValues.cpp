/*
 * Cuts caption text down to its newest words: of 30 words the first two go, and blank text stays
 * empty.
 */
#include "live/golive/LiveValues.h"

namespace pellavo {

QString captionTail(const QString& words) {
  QStringList pieces = words.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (pieces.size() > 28) pieces = pieces.mid(pieces.size() - 28);
  QString text = pieces.join(QLatin1Char(' '));
  if (!text.isEmpty()) text.replace(0, 1, text.left(1).toUpper());
  return text;
}

}  // namespace pellavo
