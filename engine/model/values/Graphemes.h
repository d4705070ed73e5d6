#pragma once
// Lengths as people count them: user-perceived characters (extended grapheme
// clusters), so a joined family emoji or a letter with its accent is one.

#include <QString>

namespace pellavo {

qsizetype graphemeCount(const QString& text);
// The first `count` user-perceived characters of `text`.
QString graphemeLeft(const QString& text, qsizetype count);

}  // namespace pellavo
