#pragma once
// The small text, colour, icon and avatar kit of the page view, shared with
// the canvas scripts that draw alerts, chat looks and page parts. Text is set
// in script units: fonts are sized in points on a 72-dpi device, so one point
// is one unit, and the painter's scale makes the pixels.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QPaintDevice;
class QTextLayout;

namespace pellavo {

QColor colorFromRGBInt(int64_t rgb, double alpha = 1.0);

// "Inter", else "Inter Variable", else none; computed once.
std::optional<QString> interFamily();
// Whether the Roboto family is installed; computed once.
bool robotoAvailable();

// The 72-dpi device that text is measured against, so that point sizes are units.
QPaintDevice* textDevice();
// The dots per metre of that device, for the pictures text is drawn into.
inline constexpr int kTextDotsPerMeter = 2835;

struct PageIcon {
  struct Part {
    QPainterPath path;
    QString fill;
  };
  double w = 24;
  double h = 24;
  std::vector<Part> parts;
  bool evenOdd = false;
};

namespace PageKit {

struct Style {
  double size = 14;
  int weight = 400;
  QColor color = QColor(255, 255, 255);
  double line = 20;
  bool italic = false;
  bool system = false;
  bool inter = false;
  std::optional<QString> family;

  // Cached process-wide.
  static QFont font(int weight, bool italic, bool system, bool inter, const std::optional<QString>& family,
                    double size);
  QFont font() const { return font(weight, italic, system, inter, family, size); }
};

// Text whose runs each carry one font and one colour.
struct Run {
  QString text;
  QFont font;
  QColor color;
};
using AttributedText = std::vector<Run>;

AttributedText attributedText(const QString& text, const Style& style);

// One laid-out line, drawn with its baseline at a point.
class Line {
 public:
  Line(const AttributedText& text);
  double width() const { return width_; }
  double ascent() const { return ascent_; }
  void draw(QPainter& painter, double x, double baseline) const;
  QString text() const;
  // Each run of the line as it lies: from `left` to `right` past the line's
  // start, and how far the line reaches below its baseline.
  struct Piece {
    Run run;
    double left = 0;
    double right = 0;
  };
  std::vector<Piece> pieces() const;
  double descent() const;

 private:
  std::shared_ptr<QTextLayout> layout_;
  double width_ = 0;
  double ascent_ = 0;
};

// Lines of at most `firstWidth` (the first) and `laterWidth` (the rest), each
// at least 24; the last permitted line takes all the remaining text, cut at
// its end with "…" in the attributes of the text's last character.
std::vector<Line> breakLines(const AttributedText& text, int maxLines, double firstWidth, double laterWidth);

// The longest start of `text` that fits `width` with "…" (in the attributes
// of the text's last character) after it; the text itself when it fits; none
// when not even the ellipsis fits behind one character.
std::optional<AttributedText> truncateEnd(const AttributedText& text, double width);

double typographicWidth(const AttributedText& text);

// How many of the web pictures are already loaded. Asking starts the
// downloads of the others, so callers use it to fetch ahead of drawing and
// redraw when the count rises. Missing and empty addresses are skipped.
int readyPictureCount(const std::vector<std::optional<QString>>& addresses);

// A contact sheet of the frames from `start` on, three 960 × 540 cells a row
// from the top, written as `folder`/`name`.png; nothing without frames, and a
// failed write is ignored.
void writeSheet(const QString& name, int start, const std::vector<QImage>& frames, const QString& folder);

// A round picture, or the name's initial on a colour chosen from the name.
void drawAvatar(QPainter& painter, const std::optional<QImage>& picture, const QString& name, const QRectF& rect);
// The index (0…9) of the avatar colour of a name.
int avatarColorIndex(const QString& name);

}  // namespace PageKit

}  // namespace pellavo
