#pragma once
// How a TextStyle becomes a font and attributed text, and the two text
// bitmaps every drawn text is made of: a block laid out in a box and a single
// line for tickers. Pure: the editor, the stage screen and any renderer queue
// may call these at the same time.
//
// Bitmaps are BGRA, premultiplied, first row at the top; positions in the
// comments below are in the picture plane (origin bottom left) like the
// renderer's.

#include "platform/picture/PixelBuffer.h"
#include "engine/model/TextStyle.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QPaintDevice;
class QTextLayout;

namespace pellavo {

// The style's size × scale in pixels, its weight, its family when the font
// library has it, else the interface family.
QFont textFont(const TextStyle& style, double scale);

struct PartStyle;
// The font of a chat or caption part: the style's weight when it has one,
// else `weight`; its family when the library has it, else the interface family.
QFont partStyleFont(const PartStyle& style, TextStyle::Weight weight, double pixelSize);

struct TextAttributes {
  QString text;  // upper-cased when the style says so
  QFont font;
  TextStyle::Align align = TextStyle::Align::leading;
  QColor color;
};
TextAttributes textAttributes(const QString& text, const TextStyle& style, double scale);
// Upper-cases with the application's locale (Turkish dotted and dotless i).
QString upperCasedForApp(const QString& text);

// The left end of every line's baseline in a frame `frameHeight` tall, first
// line first, y up from the frame's bottom.
std::vector<QPointF> lineOrigins(const QTextLayout& layout, double frameHeight);

// The block layout that text bitmaps draw and text fitting measures, so a
// fitted box always holds the drawn text: line feeds break lines inside one
// paragraph, an empty text or empty last line still takes a line (U+200B),
// lines wrap at `wrapWidth` (top line at y 0). `device` sets the resolution.
struct TextBlockLayout {
  std::unique_ptr<QTextLayout> layout;
  TextAttributes attributes;
  double height = 0;        // of all lines
  double naturalWidth = 0;  // of the widest line
};
TextBlockLayout layoutTextBlock(const QString& text, const TextStyle& style, double wrapWidth, double scale,
                                QPaintDevice* device);

struct TextBitmap {
  PixelBufferRef buffer;
  int pad = 0;
};
std::optional<TextBitmap> textBlockImage(const QString& text, const TextStyle& style, double width, double height,
                                         double scale);
// One line, vertically centred, starting at x = 0.
PixelBufferRef textLineImage(const TextAttributes& attributes, double width, double height);
// The advance width of the attributed text on one line.
double typographicWidth(const TextAttributes& attributes);

// The shadow's blur radius and offset of textBlockImage, per unit of scale.
inline constexpr double kTextShadowBlur = 10;
inline constexpr double kTextShadowDrop = 3;
inline constexpr double kTextShadowAlpha = 0.55;
// Blurs an 8-bit alpha plane (rows of `width` bytes) in place, as the text shadows are.
void blurShadowAlpha(std::vector<uint8_t>& alpha, int width, int height, double sigma);

}  // namespace pellavo
