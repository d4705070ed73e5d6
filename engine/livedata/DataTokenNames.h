#pragma once
// How a text field shows the live-data tokens it holds. The stream's own paths
// are Turkish words ("{{yayin.sohbet.yazar}}"), so a field shows such a token
// by the value's name in the interface language ("{{Chat › Author}}") and turns
// the name back into the path when the text is stored. Paths of the user's own
// sources are the user's words and show as written.

#include <QString>

namespace pellavo {

// The text with every token of a built-in path showing that path's name; the
// rest, blanks and a "|format" suffix inside a token included, stays as written.
QString tokensShown(const QString& stored);

// The inverse of tokensShown: every token holding a name becomes its path.
// A token typed with its path stays as typed.
QString tokensStored(const QString& shown);

}  // namespace pellavo
