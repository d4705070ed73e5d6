/*
 * Builds and paints the pieces of an inspector panel: a fixed header above a scrolling column of
 * titled or collapsible sections, with a delete button, a name field and a folding title row. Most
 * geometry is plain point arithmetic, repeated between measuring, child placement and painting, so
 * a change to one number has to be carried to its partners. MoreSection owns two animated numbers,
 * which its chevron and its clipping holder read through pointers; toggle() changes them and then
 * asks those children to repaint or lay out again. Colours are looked up while painting, so they
 * follow the widget's current appearance.
 */
#include "studio/widgets/inspector/InspectorBlocks.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SmallPill.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/TintLabel.h"
#include "support/Localized.h"
#include "platform/gfx/ShortcutText.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

// The angle is read through a pointer at paint time and not watched, so whoever changes it must
// also call update().
class ChevronButton : public QAbstractButton {
 public:
  ChevronButton(const QString& title, const double* angle, QWidget* parent)
      : QAbstractButton(parent), angle_(angle) {
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
  }
  QSize sizeHint() const override {
    const QFontMetricsF m(gfx::uiFont(11, gfx::UiWeight::medium));
    // Chevron 9, gap 5 and the text, rounded up, plus 2 spare points: a text 40.3 wide gives
    // ceil(54.3) + 2 = 57. The 9 + 5 must match the 14 at which paintEvent starts the text.
    return QSize(int(std::ceil(9 + 5 + m.horizontalAdvance(text()))) + 2, int(std::ceil(m.height())));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tone = secondaryTone(this);
    p.save();
    // The origin moves to the chevron's centre, half of its 9 points in, so that the rotation
    // turns it on the spot. Without this it would swing around the widget's corner.
    p.translate(4.5, height() / 2.0);
    p.rotate(*angle_);
    gfx::drawSymbol(p, QRectF(-4.5, -4.5, 9, 9), gfx::symbol("chevron.right"), tone, gfx::UiWeight::bold);
    p.restore();
    p.setFont(gfx::uiFont(11, gfx::UiWeight::medium));
    p.setPen(tone);
    p.drawText(QRectF(14, 0, width() - 14, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
  }

 private:
  const double* angle_;
};

// Shows the top `*shown` (0…1) of its one child at the child's natural
// height, clipped, so the content slides open and shut with the motion.
class Reveal : public QWidget {
 public:
  Reveal(QWidget* inner, const double* shown, QWidget* parent) : QWidget(parent), inner_(inner), shown_(shown) {
    inner_->setParent(this);
  }
  QSize sizeHint() const override {
    // A natural height of 120 with 0.25 shown gives 30. Values below 0 count as 0, so a spring
    // that swings past closed cannot ask for a negative height; values above 1 are not cut, so
    // 1.05 gives 126.
    return {inner_->sizeHint().width(), int(std::ceil(naturalHeight(width()) * std::max(0.0, *shown_)))};
  }
  // The minimum height equals the hinted one, so a tight layout cannot squeeze the content below
  // the share the motion has reached.
  QSize minimumSizeHint() const override { return {inner_->minimumSizeHint().width(), sizeHint().height()}; }
  // Must follow every change of the shown share: updateGeometry() makes the parent's layout ask
  // for the new height, and place() fits the child at once even if this widget's own size stays
  // the same.
  void refresh() {
    updateGeometry();
    place();
  }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }
  // This widget has no layout of its own, so nothing else would answer when the child asks to be
  // laid out again.
  bool event(QEvent* event) override {
    // The content's own size changed.
    if (event->type() == QEvent::LayoutRequest) refresh();
    return QWidget::event(event);
  }

 private:
  // Before the first layout the width may be 0, for which a wrapped height means nothing; the
  // plain size hint stands in.
  int naturalHeight(int w) const {
    return inner_->hasHeightForWidth() && w > 0 ? inner_->heightForWidth(w) : inner_->sizeHint().height();
  }
  // The child keeps its full height however short this widget is. Qt clips children to their
  // parent, so the lower part is cut off rather than the content being squashed.
  void place() { inner_->setGeometry(0, 0, width(), std::max(naturalHeight(width()), inner_->minimumSizeHint().height())); }

  QWidget* inner_;
  const double* shown_;
};

}  // namespace

// --- Header.

InspectorHeader::InspectorHeader(QString symbol, std::optional<QString> title, QWidget* titleView, QWidget* trailing,
                                 QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), title_(std::move(title)), titleView_(titleView), trailing_(trailing) {
  setObjectName(QStringLiteral("inspectorHeader"));
  setFixedHeight(kHeight);
  if (titleView_) {
    titleView_->setParent(this);
    // A title wins over a view: when both are given, the view stays hidden and resizeEvent does
    // not place it.
    titleView_->setVisible(!title_);
  }
  if (trailing_) trailing_->setParent(this);
}

// The one source for the title's room, used for eliding, drawing and placing the title view. The
// left edge is 16 + 18 + 8 = 42; at width 270 with a trailing view 28 wide, the right edge is 270
// - 16 - 28 - 6 = 220, leaving 178. A very narrow header gives width 0, never a negative one.
QRectF InspectorHeader::titleRect() const {
  const double left = 16 + 18 + 8;
  double right = width() - 16;
  if (trailing_) right -= trailing_->sizeHint().width() + 6;
  else right -= 6;
  return QRectF(left, 0, std::max(0.0, right - left), 46);
}

// Measures with the same font that paintEvent sets; if the two differed, the text would be cut too
// early or run past its room.
QString InspectorHeader::shownTitle() const {
  if (!title_) return {};
  const QFontMetricsF m(gfx::uiFont(13, gfx::UiWeight::semibold));
  return m.elidedText(*title_, Qt::ElideRight, titleRect().width());
}

void InspectorHeader::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (trailing_) {
    const QSize s = trailing_->sizeHint();
    trailing_->setGeometry(width() - 16 - s.width(), (46 - s.height()) / 2, s.width(), s.height());
  }
  if (titleView_ && !title_) {
    const QRectF r = titleRect();
    // Capped at the 46-point row, so a tall view cannot cover the hairline below it.
    const int h = std::min(46, titleView_->sizeHint().height());
    titleView_->setGeometry(int(r.left()), (46 - h) / 2, int(r.width()), h);
  }
}

void InspectorHeader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const QColor ink = Palette::ink.in(a);
  // 12.5 × 1.25 = 15.625, centred in the 18-point symbol slot: x is 16 + 1.1875, y is 15.1875.
  const double side = 12.5 * 1.25;
  gfx::drawSymbol(p, QRectF(16 + (18 - side) / 2, (46 - side) / 2, side, side), symbol_, withOpacity(ink, 0.6));
  if (title_) {
    p.setFont(gfx::uiFont(13, gfx::UiWeight::semibold));
    p.setPen(ink);
    p.drawText(titleRect(), Qt::AlignLeft | Qt::AlignVCenter, shownTitle());
  }
  // Row 46 is the last of the 47 in kHeight, just below the area where the title and the views are
  // placed.
  p.fillRect(QRectF(0, 46, width(), 1), Palette::track.in(a));
}

// --- Section.

QVBoxLayout* PanelSection::addTo(QVBoxLayout* column, QWidget* owner, const QString& title) {
  auto* body = new QWidget(owner);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  // The section's constructor puts the body into its own layout, which moves it from the owner to
  // the section. The returned layout stays valid as long as that section lives.
  column->addWidget(new PanelSection(title, body, owner));
  return layout;
}

PanelSection::PanelSection(const QString& title, QWidget* content, QWidget* parent)
    : QWidget(parent), content_(content) {
  setObjectName(QStringLiteral("panelSection"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 13, 16, 15);
  column->setSpacing(10);
  title_ = new TintLabel(title, 11, TintLabel::full(), this, gfx::UiWeight::semibold);
  column->addWidget(title_);
  // Without content the section is just its title and padding.
  if (content_) column->addWidget(content_);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void PanelSection::setTitle(const QString& title) { title_->setText(title); }

void PanelSection::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Lies within the 15-point bottom margin, so the content does not cover it.
  p.fillRect(QRectF(0, height() - 1, width(), 1), Palette::track.of(this));
}

// --- More.

MoreSection::MoreSection(const QString& title, QWidget* content, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("moreSection"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  // The button and the holder below keep the addresses of angle_ and shown_, so these members must
  // stay plain fields of this object.
  button_ = new ChevronButton(title, &angle_, this);
  column->addWidget(button_, 0, Qt::AlignLeft);
  auto* inner = new QWidget;
  auto* stack = new QVBoxLayout(inner);
  stack->setContentsMargins(0, 2, 0, 0);
  stack->setSpacing(10);
  if (content) stack->addWidget(content);
  holder_ = new Reveal(inner, &shown_, this);
  // Hidden, the holder takes neither height nor the column's 10-point spacing; at zero height but
  // visible, it would still leave that gap.
  holder_->setVisible(false);
  column->addWidget(holder_);
  connect(button_, &QAbstractButton::clicked, this, &MoreSection::toggle);
}

// open_ flips at once, while angle_ and shown_ catch up over the animation, so isOpen() tells the
// target and not what is on screen.
void MoreSection::toggle() {
  open_ = !open_;
  // The chevron turns and the content slides with the same spring; closed, it leaves the layout.
  animate(this, "chevron", angle_, open_ ? 90.0 : 0.0, StudioMotion::snappy, [this](const QVariant& v) {
    angle_ = v.toDouble();
    button_->update();
  });
  // Shown before the slide starts, because a hidden widget gets no room from the layout and the
  // opening would not be seen.
  if (open_) holder_->setVisible(true);
  const bool opening = open_;
  QVariantAnimation* slide = animate(this, "content", shown_, opening ? 1.0 : 0.0, StudioMotion::snappy,
                                     [this](const QVariant& v) {
                                       shown_ = v.toDouble();
                                       // The cast holds because the constructor always stores a
                                       // Reveal here; the header can only name it as QWidget,
                                       // since the class is local to this source.
                                       static_cast<Reveal*>(holder_)->refresh();
                                     });
  // Hides the holder only if this run was closing and the section is still closed. If the user
  // reopens it midway, the end of the older closing run must not hide content that is sliding
  // open.
  auto settle = [this, opening] {
    if (!opening && !open_) holder_->setVisible(false);
  };
  if (slide)
    connect(slide, &QVariantAnimation::finished, this, settle);
  else
    settle();
}

// --- Delete.

DeleteButton::DeleteButton(std::function<void()> action, QWidget* parent) : QWidget(parent), action_(std::move(action)) {
  setObjectName(QStringLiteral("deleteButton"));
  setFixedSize(28, 28);
  setToolTip(localized("Sil (%@)", linuxShortcutText(QStringLiteral("⌫"))));
  setCursor(Qt::PointingHandCursor);
}

void DeleteButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink = Palette::ink.of(this);
  // Drawn before the symbol so that the tint lies behind it.
  if (hover_) look::fillRounded(p, rect(), 7, withOpacity(ink, 0.08));
  const double side = 11.5 * 1.25;
  gfx::drawSymbol(p, QRectF((28 - side) / 2, (28 - side) / 2, side, side), gfx::symbol("trash"),
                  withOpacity(ink, hover_ ? 0.9 : 0.55));
}

void DeleteButton::enterEvent(QEnterEvent*) {
  hover_ = true;
  update();
}

void DeleteButton::leaveEvent(QEvent*) {
  hover_ = false;
  update();
}

// Qt sends the release to the widget that was pressed even when the pointer has left it, so the
// bounds check lets the user cancel by dragging away. An empty action is allowed and does nothing.
void DeleteButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && action_) action_();
}

// --- Name field.

LayerTitle::LayerTitle(std::function<QString()> get, std::function<void(const QString&)> set, QWidget* parent)
    : QLineEdit(parent), get_(std::move(get)), set_(std::move(set)) {
  setObjectName(QStringLiteral("layerTitle"));
  setFrame(false);
  setFont(gfx::uiFont(13, gfx::UiWeight::semibold));
  setPlaceholderText(localized("Ad"));
  setToolTip(localized("Adı değiştirmek için tıkla"));
  setTextMargins(6, 4, 6, 4);
  setAttribute(Qt::WA_MacShowFocusRect, false);
  setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setText(get_ ? get_() : QString());
  // textEdited fires for the user's edits but not for setText(), so refresh() does not write the
  // name it has just read back to its source.
  connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (set_) set_(text);
  });
}

void LayerTitle::refresh() {
  if (hasFocus() || !get_) return;
  const QString name = get_();
  // Setting an equal text would still move the cursor and clear the undo history, so it is
  // skipped.
  if (name != text()) setText(name);
}

void LayerTitle::paintEvent(QPaintEvent* event) {
  {
    // The inner block ends this painter before QLineEdit::paintEvent opens its own; two painters
    // may not be active on one widget at the same time.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Focus outranks hover: a focused field under the pointer gets 0.08, not 0.05.
    const double opacity = hasFocus() ? 0.08 : hover_ ? 0.05 : 0;
    if (opacity > 0) look::fillRounded(p, rect(), 6, withOpacity(Palette::ink.of(this), opacity));
  }
  QPalette pal = palette();
  const Appearance a = appearanceOf(this);
  pal.setColor(QPalette::Text, Palette::ink.in(a));
  pal.setColor(QPalette::PlaceholderText, Palette::secondary(a));
  // Has to come before the base paint, which draws the text and the placeholder from this palette.
  setPalette(pal);
  QLineEdit::paintEvent(event);
}

void LayerTitle::enterEvent(QEnterEvent* event) {
  QLineEdit::enterEvent(event);
  hover_ = true;
  update();
}

void LayerTitle::leaveEvent(QEvent* event) {
  QLineEdit::leaveEvent(event);
  hover_ = false;
  update();
}

void LayerTitle::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // The tint depends on focus, so both focus handlers ask for a repaint after the base class has
  // done its own work.
  update();
}

void LayerTitle::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  update();
}

// --- Folding section's title row.

namespace {
// One font for both measuring and drawing the title. It is built on the first call, not at program
// start, when the application object that fonts rely on does not exist yet.
const QFont& foldTitleFont() {
  static const QFont font = gfx::uiFont(11, gfx::UiWeight::semibold);
  return font;
}
}  // namespace

// A click does not change open_ by itself; the owner reacts to the button's signal and passes the
// new state through set().
FoldToggle::FoldToggle(QString title, QWidget* parent) : QAbstractButton(parent), title_(std::move(title)) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  setFixedHeight(22);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FoldToggle::set(bool open, QString summary) {
  open_ = open;
  summary_ = std::move(summary);
  update();
}

// For a title 60 wide: 17 + 60 + 6 + 2 puts the dot at 85, its 6 points end at 91, and 6 more give
// 97. paintEvent repeats the first part of this sum for the dot, so the two must change together.
double FoldToggle::summaryLeft() const {
  return 17 + QFontMetricsF(foldTitleFont()).horizontalAdvance(title_) + 6 + 2 + 6 + 6;
}

QString FoldToggle::shownSummary() const {
  if (summary_.isEmpty()) return {};
  // With a summary starting at 97 in a row 200 wide, 103 points remain; a row narrower than the
  // start leaves 0 instead of a negative width.
  return QFontMetricsF(gfx::uiFont(11)).elidedText(summary_, Qt::ElideRight, std::max(0.0, width() - summaryLeft()));
}

void FoldToggle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const double cy = height() / 2.0;
  p.save();
  p.translate(5.5, cy);
  if (open_) p.rotate(90);
  gfx::drawSymbol(p, QRectF(-5.5, -5.5, 11, 11), gfx::symbol("chevron.right"), Palette::secondary(a), gfx::UiWeight::bold);
  p.restore();
  const double tw = QFontMetricsF(foldTitleFont()).horizontalAdvance(title_);
  p.setFont(foldTitleFont());
  p.setPen(Palette::ink.in(a));
  p.drawText(QRectF(17, 0, tw + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, title_);
  // Without a summary neither the dot nor any text after the title is drawn.
  if (summary_.isEmpty()) return;
  p.setPen(Qt::NoPen);
  p.setBrush(Palette::success.in(a));
  p.drawEllipse(QRectF(17 + tw + 6 + 2, cy - 3, 6, 6));
  const double x = summaryLeft();
  p.setFont(gfx::uiFont(11));
  p.setPen(Palette::secondary(a));
  p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, shownSummary());
}

SmallPill* foldCapsule(const QString& title, const QString& symbol, QWidget* parent) {
  auto* capsule = new SmallPill(title, symbol, false, parent);
  capsule->setCursor(Qt::PointingHandCursor);
  capsule->setFocusPolicy(Qt::NoFocus);
  return capsule;
}

// --- Frame.

InspectorFrame::InspectorFrame(InspectorHeader* header, QWidget* parent) : QWidget(parent), header_(header) {
  setObjectName(QStringLiteral("inspectorFrame"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  header_->setParent(this);
  outer->addWidget(header_);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  // The body follows the viewport's width and is at least as tall as the viewport, which gives the
  // closing stretch its room.
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // This hides the bar only; the wheel still scrolls the column.
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The column's own panel colour shows through.
  scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("inspectorBody"));
  body->setAttribute(Qt::WA_NoSystemBackground);
  body->setAutoFillBackground(false);
  // Selecting by object name keeps the rule off the sections inside, so the name set above has to
  // match.
  body->setStyleSheet(QStringLiteral("#inspectorBody { background: transparent; }"));
  column_ = new QVBoxLayout(body);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  // This stretch takes the spare height and keeps the sections at the top. It must stay the last
  // item, since addSection counts on it.
  column_->addStretch(1);
  scroll_->setWidget(body);
  scroll_->viewport()->setAutoFillBackground(false);
  scroll_->viewport()->setAttribute(Qt::WA_NoSystemBackground);
  outer->addWidget(scroll_, 1);
}

// Inserts just before the stretch: with the stretch alone the count is 1 and the index 0; with two
// sections it is 3 and the index 2.
void InspectorFrame::addSection(QWidget* section) { column_->insertWidget(column_->count() - 1, section); }

}  // namespace pellavo
