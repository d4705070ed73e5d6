#pragma once
// Texts made acceptable to the platforms before they are sent, and reply text
// made safe to parse.

#include <QString>

namespace pellavo {

// "<3" as a heart, then "<" and ">" as single angle quotation marks.
QString withoutAngleSigns(const QString& text);
// A YouTube title: the signs above replaced, then the first 100 characters.
QString youtubeTitle(const QString& text);
// A YouTube description: the signs replaced, then at most 5000 UTF-8 bytes
// without a broken character at the end.
QString youtubeDescription(const QString& text);
// Every scalar below U+0020 removed except the line feed.
QString removeControlCharacters(const QString& text);

}  // namespace pellavo
