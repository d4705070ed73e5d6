/*
 * Counts and cuts text by stepping from one grapheme boundary to the next, so a cut never splits a
 * cluster.
 */
#include "engine/model/values/Graphemes.h"

#include <QTextBoundaryFinder>

namespace pellavo {

qsizetype graphemeCount(const QString& text) {
  if (text.isEmpty()) return 0;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype count = 0;
  while (finder.toNextBoundary() != -1) ++count;
  return count;
}

QString graphemeLeft(const QString& text, qsizetype count) {
  if (count <= 0) return {};
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype seen = 0;
  qsizetype at = 0;
  while (seen < count) {
    const qsizetype next = finder.toNextBoundary();
    // The text ran out first: asking for 5 of "abc" gives all of "abc".
    if (next == -1) return text;
    at = next;
    ++seen;
  }
  return text.left(at);
}

}  // namespace pellavo
