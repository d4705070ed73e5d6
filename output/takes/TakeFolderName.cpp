/*
 * Builds the folder name of a take from its title and the local time, finds a path that is still
 * free and estimates the disk use per hour. The functions keep no state; freeTakeFolder() looks at
 * the disk but creates nothing.
 */
#include "output/takes/TakeFolderName.h"

#include "support/Localized.h"

#include <QFileInfo>
#include <QTextBoundaryFinder>

namespace pellavo {
namespace {

bool isTrimmedSpace(QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; }

}  // namespace

QString cleanTakeTitle(const QString& title) {
  static const QString forbidden = QStringLiteral("/:\\?%*|\"<>\n\r\t");
  QString text = title;
  for (QChar& c : text)
    if (forbidden.contains(c)) c = QLatin1Char(' ');
  qsizetype from = 0;
  qsizetype to = text.size();
  while (from < to && isTrimmedSpace(text[from])) ++from;
  while (to > from && isTrimmedSpace(text[to - 1])) --to;
  text = text.mid(from, to - from);

  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  int kept = 0;
  qsizetype end = 0;
  // Counts graphemes, not UTF-16 units. The finder returns -1 once the text is used up, so a
  // shorter title is kept whole.
  while (kept < kTakeTitleCharacters) {
    const qsizetype next = graphemes.toNextBoundary();
    if (next < 0) {
      end = text.size();
      break;
    }
    end = next;
    ++kept;
  }
  text.truncate(end);
  if (text.isEmpty()) return localized("Kayıt");
  return text;
}

QString takeFolderName(const QString& title, const QDateTime& localNow) {
  return cleanTakeTitle(title) + QLatin1Char(' ') + localNow.toString(QStringLiteral("yyyy-MM-dd HH.mm"));
}

QString freeTakeFolder(const QString& base, const QString& name) {
  const QString first = base + QLatin1Char('/') + name;
  // exists() is false for a dangling link, which still takes the name.
  auto taken = [](const QString& path) {
    QFileInfo info(path);
    return info.exists() || info.isSymLink();
  };
  if (!taken(first)) return first;
  // Numbering starts at 2 because the plain name counts as the first: with "A" and "A (2)"
  // occupied the result is "A (3)".
  for (int n = 2;; ++n) {
    const QString candidate = QStringLiteral("%1 (%2)").arg(first).arg(n);
    if (!taken(candidate)) return candidate;
  }
}

int64_t estimatedTakeBytesPerHour(int64_t videoKbps, int fps, bool keepSources, int64_t sources,
                                  int64_t runningChannels) {
  // For 6000 kbit/s without sources, 30 fps gives 6,192,000 bits a second, or 2,786,400,000 bytes
  // an hour; 60 fps adds 3000 kbit/s and gives 4,136,400,000.
  const int64_t extra = fps >= 60 ? videoKbps / 2 : 0;
  int64_t bits = (videoKbps + extra) * 1000 + 192'000;
  if (keepSources) bits += 7'500'000 * sources + 192'000 * runningChannels;
  return bits / 8 * 3600;
}

}  // namespace pellavo
