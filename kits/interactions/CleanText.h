#pragma once
// The cleaner every interaction script gets as S.clean for viewer-supplied
// text (names, answers) before it shows them on air: control characters
// out, at most 24 characters, and "•••" for a blocked word.

#include <QString>

namespace pellavo::interaction {

QString cleanText(const QString& text);

}  // namespace pellavo::interaction
