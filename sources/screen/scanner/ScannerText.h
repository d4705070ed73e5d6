#pragma once
// A text seen as user-perceived characters (grapheme clusters), for the
// scanner's positions and counts. Character classes are those of the first
// code point of a cluster.

#include <QString>

#include <optional>
#include <vector>

namespace pellavo::scanner {

class Chars {
 public:
  explicit Chars(const QString& text);

  int size() const { return static_cast<int>(starts_.size()) - 1; }
  const QString& text() const { return text_; }
  // First code point of character i.
  char32_t at(int i) const;
  // UTF-16 offset of character i (i == size() gives the text's length).
  int utf16(int i) const { return starts_[static_cast<size_t>(i)]; }
  // The character position at a UTF-16 offset; none inside a character.
  std::optional<int> charAt(int utf16Offset) const;
  QString mid(int a, int b) const { return text_.mid(utf16(a), utf16(b) - utf16(a)); }

 private:
  QString text_;
  std::vector<int> starts_;
};

int charCount(const QString& text);

bool isSpace(char32_t c);
bool isLetter(char32_t c);
bool isNumber(char32_t c);
bool isUpper(char32_t c);
bool isLower(char32_t c);

}  // namespace pellavo::scanner
