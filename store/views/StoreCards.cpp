/*
 * Arranges cards side by side in a scrolling strip, and builds two kinds of card that set text
 * beside art. Child positions are worked out in the resizeEvent handlers from the current widget
 * size. In the wide card, a picture change runs retint, which derives one colour and copies it
 * into the text panel and the fade next to it; both have to hold the same value or the join
 * between them shows. Text goes through two shared helpers, one measuring and one drawing, which
 * agree when given the same font, width and line limit.
 */
#include "store/views/StoreCards.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "store/views/StoreArt.h"
#include "store/views/StoreCarousel.h"
#include "store/views/StoreRows.h"
#include "store/views/StoreWall.h"
#include "store/views/media/StoreLive.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace pellavo {

namespace {

// Gap, margin and peek feed both the card layout and the wheel step, so the resting positions
// follow a change made here.
constexpr double kCardGap = 16, kMargin = 28, kPeek = 44, kPanelWidth = 290, kFadeWidth = 56;

QColor grey(double level) { return QColor::fromRgbF(float(level), float(level), float(level)); }

QColor white(double opacity) {
  QColor c(Qt::white);
  c.setAlphaF(float(opacity));
  return c;
}

// Draws up to `lines` lines of `text` from `top`, the last one elided; the height used.
double drawLines(QPainter& p, const QString& text, const QFont& font, const QColor& colour, double left, double top,
                 double width, int lines) {
  // Empty text takes no height, so a caller that adds the result to its y moves on by its own
  // fixed gap alone.
  if (text.isEmpty()) return 0;
  const QFontMetricsF m(font);
  const QStringList out = storeLaidOut(text, font, width, lines);
  p.setFont(font);
  p.setPen(colour);
  double y = top;
  for (const QString& l : out) {
    p.drawText(QRectF(left, y, width, m.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, l);
    y += m.lineSpacing();
  }
  return y - top;
}

// Height that drawLines would use for the same arguments. Text anchored to a bottom edge needs it
// before drawing, to find its top.
double linesHeight(const QString& text, const QFont& font, double width, int lines) {
  if (text.isEmpty()) return 0;
  return storeLaidOut(text, font, width, lines).size() * QFontMetricsF(font).lineSpacing();
}

QFont spaced(double px, gfx::UiWeight weight, double spacing) {
  QFont f = gfx::uiFont(px, weight);
  f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
  return f;
}

// The hero card's text panel: the tint behind its lines.
class HeroPanel final : public PressButton {
 public:
  HeroPanel(QString eyebrow, QString title, QString subtitle, QString detail, QWidget* parent)
      : PressButton(1.0, parent), eyebrow_(std::move(eyebrow)), title_(std::move(title)),
        subtitle_(std::move(subtitle)), detail_(std::move(detail)) {
    // Reads the members, because the parameters of the same texts have already been moved from.
    setAccessibleName(title_ + QStringLiteral(". ") + subtitle_);
    setFixedWidth(int(kPanelWidth));
  }
  // Written by StoreHeroCard::retint. The starting grey equals the fallback in panelColour.
  QColor fill = grey(0.18);

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override {
    p.fillRect(box, fill);
    const double left = box.left() + 24, width = box.width() - 48;
    double y = box.top() + 24;
    y += drawLines(p, appLocale().toUpper(eyebrow_), spaced(11, gfx::UiWeight::bold, 0.6), white(0.72), left, y, width, 1);
    y += 9;
    drawLines(p, title_, spaced(28, gfx::UiWeight::bold, -0.5), Qt::white, left, y, width, 3);
    // Subtitle and detail sit at the bottom, under the flexible space.
    const QFont subFont = gfx::uiFont(13, gfx::UiWeight::medium);
    const QFont detailFont = gfx::uiFont(11.5);
    double bottom = box.bottom() - 24;
    if (!detail_.isEmpty()) {
      const double h = linesHeight(detail_, detailFont, width, 1);
      drawLines(p, detail_, detailFont, white(0.6), left, bottom - h, width, 1);
      // The gap is taken off along with the line height, so without a detail the subtitle moves
      // down to the bottom inset itself.
      bottom -= h + 9;
    }
    if (!subtitle_.isEmpty()) {
      const double h = linesHeight(subtitle_, subFont, width, 3);
      drawLines(p, subtitle_, subFont, white(0.88), left, bottom - h, width, 3);
    }
  }

 private:
  QString eyebrow_, title_, subtitle_, detail_;
};

// The panel colour fading into the picture; takes no clicks.
class PanelFade final : public QWidget {
 public:
  explicit PanelFade(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
  QColor colour = grey(0.18);

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QLinearGradient g(0, 0, width(), 0);
    g.setColorAt(0, colour);
    // Keeps the panel's red, green and blue and drops just the alpha, so the far end of the fade
    // shows the picture unchanged.
    QColor clear = colour;
    clear.setAlphaF(0);
    g.setColorAt(1, clear);
    p.fillRect(rect(), g);
  }
};

// A symbol on a round grey gradient.
class SymbolArt final : public QWidget {
 public:
  SymbolArt(QString name, QWidget* parent) : QWidget(parent), name_(std::move(name)) {
    setFixedSize(128, 128);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    QLinearGradient g(box.topLeft(), box.bottomRight());
    g.setColorAt(0, grey(0.34));
    g.setColorAt(1, grey(0.13));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(box);
    const double side = gfx::symbolBoxForText(44);
    gfx::drawSymbol(p, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side), name_, white(0.92),
                    gfx::UiWeight::regular);
    p.setPen(QPen(white(0.08), 1));
    p.setBrush(Qt::NoBrush);
    // Half a pixel inwards on each side keeps the one pixel stroke, which is centred on its path,
    // within the widget.
    p.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
  }

 private:
  QString name_;
};

}  // namespace

// --- Pager

double StoreCarousel::cardWidth(double offered, size_t count, int perPage) {
  // With more cards than fit on a page, 44 pixels are held back so that the next card shows at the
  // edge. For 1000 offered and two per page, five cards are (1000 - 44 - 16) / 2 = 470 wide, while
  // exactly two cards are 492. perPage must be at least 1, as it is the divisor.
  const double peek = int(count) > perPage ? kPeek : 0;
  return (offered - peek - kCardGap * (perPage - 1)) / perPage;
}

StoreCarousel::StoreCarousel(std::vector<QWidget*> cards, int perPage, int height, QWidget* parent)
    : QWidget(parent), cards_(std::move(cards)), perPage_(perPage) {
  setFixedHeight(height);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  // Wheel events over the scroll area arrive at its viewport, so the filter has to sit there and
  // not on the area itself.
  scroll_->viewport()->installEventFilter(this);
  strip_ = new QWidget;
  strip_->setAutoFillBackground(false);
  // The strip becomes the parent and so the owner of the cards; cards_ keeps plain pointers in
  // display order.
  for (QWidget* card : cards_) card->setParent(strip_);
  scroll_->setWidget(strip_);
  // Repeated on purpose: QScrollArea::setWidget switches the background fill of its widget on.
  strip_->setAutoFillBackground(false);
}

void StoreCarousel::resizeEvent(QResizeEvent*) {
  scroll_->setGeometry(rect());
  // The floor of 10 keeps the width positive when the pager is narrower than its margins and gaps,
  // as it can be before the first real layout.
  const double w = std::max(10.0, cardWidth(width() - 2 * kMargin, cards_.size(), perPage_));
  double x = kMargin;
  for (QWidget* card : cards_) {
    // x stays a double and is rounded per card, so rounding errors do not add up along the row.
    card->setGeometry(int(std::round(x)), 0, int(std::round(w)), height());
    x += w + kCardGap;
  }
  // The last gap is replaced by the right margin. Two cards of 492 in a pager 1056 wide give 1044
  // - 16 + 28 = 1056, which leaves nothing to scroll.
  strip_->resize(int(std::ceil(std::max<double>(x - kCardGap + kMargin, width()))), height());
}

bool StoreCarousel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scroll_->viewport() && event->type() == QEvent::Wheel) {
    if (!scrolls()) return false;
    const QPoint delta = static_cast<QWheelEvent*>(event)->angleDelta();
    // Mainly vertical movement, and a tie, is passed on, so that it is not swallowed by the pager.
    if (std::abs(delta.x()) <= std::abs(delta.y())) return false;
    // Rests with a card at the start of the content, one card per gesture.
    const double step = cardWidth(width() - 2 * kMargin, cards_.size(), perPage_) + kCardGap;
    QScrollBar* bar = scroll_->horizontalScrollBar();
    // Rounds the current position to the nearest card before stepping. With a step of 486, a bar
    // at 486 is card 1, and a negative x delta sends it to 972. The bar itself limits a target
    // beyond its end.
    const int card = int(std::round(bar->value() / step)) + (delta.x() < 0 ? 1 : -1);
    bar->setValue(int(std::round(std::max(0, card) * step)));
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// --- Hero card

QColor StoreHeroCard::coverTint(const QImage& picture) {
  const QImage small = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                           .scaled(12, 12, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  double sw = 0, sr = 0, sg = 0, sb = 0;
  for (int y = 0; y < small.height(); ++y)
    for (int x = 0; x < small.width(); ++x) {
      const QColor c = small.pixelColor(x, y);
      const double r = c.redF(), g = c.greenF(), b = c.blueF();
      const double chroma = std::max({r, g, b}) - std::min({r, g, b});
      // Coloured pixels dominate: full chroma weighs 4.15 against 0.15 for grey, about 28 times as
      // much. The constant part keeps the sum above zero for an entirely grey picture.
      const double w = 4 * chroma * chroma + 0.15;
      sw += w;
      sr += w * r;
      sg += w * g;
      sb += w * b;
    }
  const QColor mean = QColor::fromRgbF(float(sr / sw), float(sg / sw), float(sb / sw));
  // Qt reports hue -1 for a colour without chroma, which fromHsvF does not accept. Zero is
  // harmless there, since the saturation is then 0 too.
  const float hue = std::max(0.0f, mean.hsvHueF());
  // A mean saturation of 0.4 becomes 0.5; from 0.48 upwards the result stays at 0.6.
  const float saturation = std::min(1.25f * mean.hsvSaturationF(), 0.6f);
  return QColor::fromHsvF(hue, saturation, 0.27f);
}

// Creation order sets the stacking: still, then wall, then fade on top. The closing retint needs
// both the panel and the fade, so it has to come after them.
StoreHeroCard::StoreHeroCard(const QString& eyebrow, const QString& title, const QString& subtitle,
                             const QString& detail, std::vector<StoreCenter::Item> items,
                             std::function<void(const StoreCenter::Item&)> open, std::function<void()> action,
                             const StorePictureLoader& pictures, QWidget* parent)
    : QWidget(parent), items_(std::move(items)), open_(std::move(open)) {
  auto* panel = new HeroPanel(eyebrow, title, subtitle, detail, this);
  panel_ = panel;
  // The action is copied into the handler, and an empty one makes the click do nothing.
  connect(panel_, &QAbstractButton::clicked, this, [action] { if (action) action(); });
  if (!items_.empty()) {
    // Stills only: the first item's picture stands for the collection's wall.
    media_ = new StoreMedia(items_.front(), false, pictures, this);
    media_->setCursor(Qt::PointingHandCursor);
    connect(media_, &StorePictureView::pictureChanged, this, &StoreHeroCard::retint);
    media_->installEventFilter(this);
    // The drifting wall lies over the still, which still gives the panel its tint.
    if (!StoreLive::shared().stillsOnly()) wall_ = new StoreWallView(items_, open_, action, pictures, this);
  }
  fade_ = new PanelFade(this);
  // A cover the cache already holds arrives before the card listens.
  retint();
}

// The panel and the fade each keep a copy of the colour for painting, so both are written and
// repainted together. A missing or null picture clears the tint and brings back the grey.
void StoreHeroCard::retint() {
  if (media_ && media_->picture() && !media_->picture()->isNull()) tint_ = coverTint(*media_->picture());
  else tint_.reset();
  static_cast<HeroPanel*>(panel_)->fill = panelColour();
  static_cast<PanelFade*>(fade_)->colour = panelColour();
  panel_->update();
  fade_->update();
}

bool StoreHeroCard::eventFilter(QObject* watched, QEvent* event) {
  // The still picture stands for the wall's first tile: a click opens that item.
  if (watched == media_ && event->type() == QEvent::MouseButtonRelease && open_ && !items_.empty()) {
    open_(items_.front());
    // Consumes the release, so the still does not handle it as well. Without an open callback the
    // event takes its normal way.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

QColor StoreHeroCard::panelColour() const { return tint_.value_or(grey(0.18)); }

// Still and wall share the same rectangle right of the panel, and the fade covers its first 56
// pixels. At a width of 1000 the picture runs from 290 to 1000 and the fade from 290 to 346.
void StoreHeroCard::resizeEvent(QResizeEvent*) {
  panel_->setGeometry(0, 0, int(kPanelWidth), height());
  if (media_) media_->setGeometry(int(kPanelWidth), 0, width() - int(kPanelWidth), height());
  if (wall_) wall_->setGeometry(int(kPanelWidth), 0, width() - int(kPanelWidth), height());
  fade_->setGeometry(int(kPanelWidth), 0, int(kFadeWidth), height());
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), 16, 16);
  // A mask also cuts the child widgets, whose square corners would otherwise cover the rounded
  // ones.
  setMask(QRegion(clip.toFillPolygon().toPolygon()));
}

void StoreHeroCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Shows wherever no child paints, such as the area right of the panel when there are no items.
  p.fillRect(rect(), panelColour());
}

// --- Feature card

StoreFeatureCard::StoreFeatureCard(const QString& eyebrow, const QString& title, const QString& text, Art art,
                                   std::function<void()> action, const StorePictureLoader& pictures, QWidget* parent)
    : PressButton(0.99, parent), eyebrow_(eyebrow), title_(title), text_(text), art_(std::move(art)) {
  setAccessibleName(title_);
  connect(this, &QAbstractButton::clicked, this, [action] { if (action) action(); });
  // Inspects the member, since the parameter was moved into it. Each branch sets artView_, which
  // resizeEvent and paintLabel use without a null check.
  if (const auto* item = std::get_if<StoreCenter::Item>(&art_)) {
    auto* icon = new StoreIcon(*item, 128, true, pictures, this);
    icon->setRound(true);
    artView_ = icon;
  } else if (const auto* icons = std::get_if<Icons>(&art_)) {
    // While stills only, the still fan stands in for the turning one.
    if (StoreLive::shared().stillsOnly()) artView_ = new StoreIconCluster(icons->items, pictures, this);
    else artView_ = new StoreIconCarousel(icons->items, pictures, this);
  } else {
    artView_ = new SymbolArt(std::get<Symbol>(art_).name, this);
  }
  // Clicks on the art fall through to the card, so that the whole surface acts as one button.
  artView_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StoreFeatureCard::resizeEvent(QResizeEvent*) {
  // In a card of 400 by 172 with art 128 square, the art stands at x 250, y 22.
  artView_->move(width() - 22 - artView_->width(), (height() - artView_->height()) / 2);
}

void StoreFeatureCard::paintLabel(QPainter& p, const QRectF& box) {
  const Appearance a = appearanceOf(this);
  p.setRenderHint(QPainter::Antialiasing);
  look::fillRounded(p, box, 16, Palette::raised.in(a));
  QLinearGradient border(box.topLeft(), box.bottomLeft());
  border.setColorAt(0, Palette::primary(a, 0.12 / 0.85));
  border.setColorAt(1, Palette::primary(a, 0.08 / 0.85));
  look::strokeInside(p, box, 16, border, 1);
  const double left = box.left() + 22;
  // Leaves the art, both insets and an 18 pixel gap free. For a card 400 wide with art 128 wide
  // that is 210, so text starting at 22 ends at 232, 18 before the art.
  const double width = box.width() - 44 - 18 - artView_->width();
  double y = box.top() + 22;
  y += drawLines(p, appLocale().toUpper(eyebrow_), spaced(10.5, gfx::UiWeight::bold, 0.6), Palette::secondary(a), left, y,
                 width, 1);
  y += 6;
  y += drawLines(p, title_, spaced(19, gfx::UiWeight::semibold, -0.3), Palette::primary(a), left, y, width, 2);
  y += 6;
  drawLines(p, text_, gfx::uiFont(12.5), Palette::secondary(a), left, y, width, 3);
}

}  // namespace pellavo
