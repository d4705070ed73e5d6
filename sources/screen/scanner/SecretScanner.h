#pragma once
// The secret scanner: reads the text of a screen picture and finds the
// secrets in it. It keeps no state between calls (apart from patterns compiled
// once), so several screen sources may scan at the same time.
//
// Boxes are normalised to the picture: the unit square, origin at the
// bottom-left corner, y growing upwards. Character positions and counts are
// user-perceived characters (grapheme clusters).

#include "platform/picture/Geometry.h"
#include "platform/picture/PixelBuffer.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo {

namespace SecretScanner {

// The box of characters [a, b) of a line's text, or none when it cannot be told.
using PartBox = std::function<std::optional<RectF>(int a, int b)>;

struct Line {
  QString text;
  RectF box;
  PartBox part;  // may be empty: callers then use `box`
};

struct Hit {
  RectF box;
  QString kind;
  bool openLeft = false;   // the secret may go on past the left edge of `box`
  bool openRight = false;  // ... past the right edge
  double cell = 0;         // width of one character, as a fraction of the picture's width
  bool operator==(const Hit&) const = default;
};

// Whether the text recogniser could be loaded in this process. Without it
// every call of `recognize` gives no lines.
bool recognizerAvailable();

// The threads that one recognition on the calling thread may take: 1 once
// the thread has recognised, as the screen sources' queues must.
int recognitionThreads();

// Recognises the text of `frame` (32-bit BGRA), limited to `region` (clipped
// to the unit square) unless none is given. No lines for an empty or tiny
// region or a failed recognition. Synchronous; the first call on a thread
// loads the recogniser for that thread.
std::vector<Line> recognize(const PixelBufferRef& frame, std::optional<RectF> region = std::nullopt,
                            bool accurate = true);

// The box of one line's characters [a, b), from the boxes of its words: the
// range is widened to whole words, a first or last word reaches the line's
// edge, and the cut inside the first and last word is placed by equal
// character widths. `wordBox` boxes a whole-word range of the text.
std::optional<RectF> partBox(const QString& text, const RectF& lineBox,
                             const std::function<std::optional<RectF>(int a, int b)>& wordBox, int a, int b);

// Lines in reading order (rows from the top, fragments left to right), the
// close fragments of one row joined into one line.
std::vector<Line> joinRows(const std::vector<Line>& lines);

// Shannon entropy in bits per character.
double entropy(const QString& text);

// Lower case; o → 0; l, i, | → 1; hyphens, underscores, spaces, full stops,
// colons and tabs dropped. How screen text is compared with known secrets.
QString normalize(const QString& text);

}  // namespace SecretScanner

// The normal form and, for each character of it, the character position of
// the source character it came from.
std::pair<QString, std::vector<int>> normalizeWithMap(const QString& text);

// Small tests on recognised text.
bool looksLikeSecretToken(const QString& text, int minimumLength);
bool looksLikeFragment(const QString& text);
bool looksLikeSecretValue(const QString& text);
bool looksRandom(const QString& text);

// The secrets among the recognised lines of one scan. `known` holds secrets
// already in normal form; `strict` adds the random-string rule.
std::vector<SecretScanner::Hit> detectSecrets(const std::vector<SecretScanner::Line>& lines, bool strict,
                                              const QStringList& known);

}  // namespace pellavo
