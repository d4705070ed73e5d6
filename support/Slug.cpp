#include "support/Slug.h"

#include <QHash>
#include <QLocale>
#include <QStringList>

namespace pellavo {

QString kitSlug(const QString& text) {
  static const QHash<QChar, QChar> turkish{{QChar(0x011F), 'g'}, {QChar(0x00FC), 'u'}, {QChar(0x015F), 's'},
                                           {QChar(0x0131), 'i'}, {QChar(0x00F6), 'o'}, {QChar(0x00E7), 'c'},
                                           {QChar(0x0130), 'i'}, {QChar('I'), 'i'}};
  QString mapped = text;
  for (QChar& c : mapped) c = turkish.value(c, c);
  const QString decomposed = mapped.normalized(QString::NormalizationForm_KD);
  QString folded;
  for (const QChar c : decomposed)
    if (c.category() != QChar::Mark_NonSpacing) folded += c;
  static const QLocale english(QStringLiteral("en_US"));
  folded = english.toLower(folded);
  QStringList runs;
  QString run;
  for (const QChar c : folded) {
    if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))) {
      run += c;
    } else if (!run.isEmpty()) {
      runs << run;
      run.clear();
    }
  }
  if (!run.isEmpty()) runs << run;
  QString slug = runs.join(QLatin1Char('-')).left(40);
  while (slug.startsWith(QLatin1Char('-'))) slug.remove(0, 1);
  while (slug.endsWith(QLatin1Char('-'))) slug.chop(1);
  return slug.isEmpty() ? QStringLiteral("paket") : slug;
}

}  // namespace pellavo
