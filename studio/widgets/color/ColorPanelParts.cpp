/*
 * Paints and drives the small controls of a colour chooser: a two-axis square, horizontal sliders,
 * a symbol button, framed text fields and titled swatch grids. The square and the sliders keep no
 * value of their own: a press or drag becomes a clamped number, goes out through a callback, and
 * the following repaint reads the value back through another. The grids are laid out once in their
 * constructor and later change only in their hover and selection marks. Knob painting is shared by
 * the square and the sliders, and an accessibility adapter steps a slider through the same setter
 * the mouse uses.
 */
#include "studio/widgets/color/ColorPanelParts.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/color/ColorChip.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

QFont monoFont() {
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPointSizeF(gfx::pointSizeForPixels(11.5, gfx::uiLogicalDpi()));
  return mono;
}

// The slider as one adjustable element: its value reads "%50" and steps by 0.05.
class TrackSliderAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit TrackSliderAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Slider) {}
  TrackSlider* slider() const { return static_cast<TrackSlider*>(widget()); }

  // The cast matters because the class has two bases: the value interface sits at its own address
  // inside the object, and a plain this returned as void* would point at the wrong one.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return sliderValueText(slider()->value());
    if (t == QAccessible::Name) return slider()->accessibleName();
    return QAccessibleWidget::text(t);
  }
  QStringList actionNames() const override {
    return QAccessibleWidget::actionNames() << increaseAction() << decreaseAction();
  }
  // Steps go through setValue and so stop at the ends: increasing from 0.98 gives 1, not 1.03.
  void doAction(const QString& name) override {
    if (name == increaseAction())
      slider()->setValue(slider()->value() + TrackSlider::kStep);
    else if (name == decreaseAction())
      slider()->setValue(slider()->value() - TrackSlider::kStep);
    else
      QAccessibleWidget::doAction(name);
  }
  QVariant currentValue() const override { return slider()->value(); }
  // A variant that holds no number converts to 0, which moves the slider to its start.
  void setCurrentValue(const QVariant& value) override { slider()->setValue(value.toDouble()); }
  QVariant maximumValue() const override { return 1.0; }
  QVariant minimumValue() const override { return 0.0; }
  QVariant minimumStepSize() const override { return TrackSlider::kStep; }
};

// Qt asks installed factories by meta-object class name, so the string must keep matching the
// namespace and class name; after a rename, sliders would quietly lose this interface. Returning
// null lets Qt go on to other factories.
QAccessibleInterface* sliderAccessible(const QString& className, QObject* object) {
  if (className == QLatin1String("pellavo::TrackSlider") && object && object->isWidgetType())
    return new TrackSliderAccessible(static_cast<QWidget*>(object));
  return nullptr;
}

}  // namespace

void paintKnob(QPainter& p, const QPointF& centre, double size, const RGBA& color) {
  const QRectF circle(centre.x() - size / 2, centre.y() - size / 2, size, size);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The shadow: black at 35 %, soft radius 1.5, half a point down.
  for (int i = 3; i >= 1; --i) {
    // The passes spread 1.5, 1 and 0.5 outwards, largest first. Each is faint, and they add up
    // where they overlap, so the shadow fades towards its edge.
    const double spread = 1.5 * i / 3;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, int(255 * 0.35 / 3)));
    p.drawEllipse(circle.translated(0, 0.5).adjusted(-spread, -spread, spread, spread));
  }
  QPainterPath shape;
  shape.addEllipse(circle);
  if (color.a < kOpaqueAlpha) {
    p.save();
    // Intersecting keeps a clip the caller has already set; the inner restore then drops the
    // circle clip before the rims are drawn.
    p.setClipPath(shape, Qt::IntersectClip);
    paintCheckerboard(p, circle, 3);
    p.restore();
  }
  p.fillPath(shape, toQColor(color));
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::white, 2));
  // The pen is centred on its path, so insetting by half its width keeps the rim within `size`.
  // The dark line below is inset by 0.25 for the same reason.
  p.drawEllipse(circle.adjusted(1, 1, -1, -1));
  p.setPen(QPen(QColor(0, 0, 0, int(std::round(255 * 0.22))), 0.5));
  p.drawEllipse(circle.adjusted(0.25, 0.25, -0.25, -0.25));
  p.restore();
}

// ---- The square.

SBSquare::SBSquare(std::function<HSB()> hsb, std::function<void(double, double)> moved, QWidget* parent)
    : QWidget(parent), hsb_(std::move(hsb)), moved_(std::move(moved)) {
  setFixedHeight(148);
  setFocusPolicy(Qt::ClickFocus);
  setAccessibleName(localized("Doygunluk ve parlaklık"));
}

// Keeps the whole knob inside the square: at a width of 208 the centre runs from 7.5 to 200.5,
// even for saturation 0 or 1. Brightness is flipped because y grows downwards. The inner max keeps
// the upper bound from falling below the lower one in a tiny widget, which std::clamp does not
// allow.
QPointF SBSquare::knobCentre() const {
  const HSB v = hsb_();
  const double w = width(), h = height();
  const double half = kKnob / 2;
  return {std::clamp(v.s * w, half, std::max(half, w - half)), std::clamp((1 - v.b) * h, half, std::max(half, h - half))};
}

void SBSquare::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box(rect());
  QPainterPath shape;
  shape.addRoundedRect(box, 8, 8);
  p.save();
  p.setClipPath(shape);
  const HSB v = hsb_();
  // Three layers build the field: the pure hue, white fading out to the right, then black fading
  // in downwards. A point shows b * ((1 - s) + s * hue), which is the HSB colour there. Black has
  // to come last so that the bottom edge is black at every saturation.
  p.fillRect(box, toQColor(HSB{v.h, 1, 1}.rgba(1)));
  QLinearGradient white(box.topLeft(), box.topRight());
  white.setColorAt(0, QColor(255, 255, 255, 255));
  white.setColorAt(1, QColor(255, 255, 255, 0));
  p.fillRect(box, white);
  QLinearGradient black(box.topLeft(), box.bottomLeft());
  black.setColorAt(0, QColor(0, 0, 0, 0));
  black.setColorAt(1, QColor(0, 0, 0, 255));
  p.fillRect(box, black);
  p.restore();
  look::strokeInside(p, box, 8, Palette::primary(appearanceOf(this), 0.12), 1);
  paintKnob(p, knobCentre(), kKnob, HSB{v.h, v.s, v.b}.rgba(1));
}

void SBSquare::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) track(e->position());
}

void SBSquare::mouseMoveEvent(QMouseEvent* e) {
  // A move event reports no single button, so the held buttons are tested instead.
  if (e->buttons() & Qt::LeftButton) track(e->position());
}

// Maps the full widget to 0...1 on both axes; in a 208 by 148 square, the point (104, 37) gives
// saturation 0.5 and brightness 0.75. Drags beyond the edge stay at the limit, and the max avoids
// dividing by zero.
void SBSquare::track(const QPointF& at) {
  const double s = std::clamp(at.x() / std::max(1, width()), 0.0, 1.0);
  const double b = 1 - std::clamp(at.y() / std::max(1, height()), 0.0, 1.0);
  moved_(s, b);
  update();
}

// ---- The sliders.

QString sliderValueText(double value) { return localized("%%%lld", int64_t(std::round(value * 100))); }

TrackSlider::TrackSlider(const QString& label, Parts parts, QWidget* parent) : QWidget(parent), parts_(std::move(parts)) {
  // The factory list belongs to the whole process, so the static installs the function once, with
  // the first slider, however many are made.
  static const bool installed = [] {
    QAccessible::installFactory(sliderAccessible);
    return true;
  }();
  (void)installed;
  setFixedHeight(14);
  setFocusPolicy(Qt::ClickFocus);
  setAccessibleName(label);
}

// The mouse and accessibility paths both end here, so `set` receives values already within 0...1.
// Nothing is stored; the repaint asks `value` again.
void TrackSlider::setValue(double v) {
  parts_.set(std::clamp(v, 0.0, 1.0));
  update();
}

void TrackSlider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double w = width();
  const QRectF trackBox(0, 2, w, 10);
  QPainterPath capsule;
  capsule.addRoundedRect(trackBox, 5, 5);
  p.save();
  p.setClipPath(capsule);
  parts_.track(p, trackBox);
  p.restore();
  look::strokeInside(p, trackBox, 5, Palette::primary(appearanceOf(this), 0.12), 1);
  // x is the knob's left edge, held within the track: at a width of 160, value 0.5 gives 73 and
  // value 1 is limited from 153 to 146.
  const double x = std::clamp(value() * w - 7, 0.0, std::max(0.0, w - 14));
  paintKnob(p, QPointF(x + 7, 7), 14, parts_.knob());
}

void TrackSlider::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) track(e->position().x());
}

void TrackSlider::mouseMoveEvent(QMouseEvent* e) {
  if (e->buttons() & Qt::LeftButton) track(e->position().x());
}

// The ends of the range lie half a knob in from the edges: at a width of 160 the span is 146, so x
// = 7 gives 0, 80 gives 0.5 and 153 gives 1. With no usable span the division is skipped and
// setValue clamps the bare offset.
void TrackSlider::track(double x) {
  const double span = width() - 14;
  setValue(span >= 1 ? (x - 7) / span : x - 7);
}

// ---- The sampler button.

SamplerButton::SamplerButton(QWidget* parent) : PressButton(0.95, parent) {
  setFixedSize(28, 28);
  setFocusPolicy(Qt::ClickFocus);
  setCursor(Qt::PointingHandCursor);
}

void SamplerButton::paintLabel(QPainter& p, const QRectF& box) {
  const Appearance a = appearanceOf(this);
  look::fillRounded(p, box, 7, Palette::primary(a, 0.07));
  const QRectF symbol(box.center().x() - 7.5, box.center().y() - 7.5, 15, 15);
  gfx::drawSymbol(p, symbol, gfx::symbol("eyedropper"), Palette::primary(a), gfx::UiWeight::medium);
}

// ---- The fields.

FieldBox::FieldBox(const QString& before, const QString& after, int padding, QWidget* parent) : QWidget(parent) {
  setFixedHeight(26);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(padding, 0, padding, 0);
  row->setSpacing(before.isEmpty() ? 1 : 3);
  const QFont mono = monoFont();
  auto addLabel = [&](const QString& text) {
    auto* label = new QLabel(text, this);
    label->setFont(mono);
    labels_.append(label);
    row->addWidget(label);
  };
  if (!before.isEmpty()) addLabel(before);
  edit_ = new QLineEdit(this);
  edit_->setFrame(false);
  edit_->setFont(mono);
  edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
  edit_->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;border:none;padding:0;}"));
  // Focus events go to the edit, but the border showing them is painted by this widget, so it has
  // to watch the edit.
  edit_->installEventFilter(this);
  // The row decides the width; a line edit's own wish (about 17 characters) would widen the panel.
  edit_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  row->addWidget(edit_, 1);
  if (!after.isEmpty()) addLabel(after);
  connect(&StudioAppearance::shared(), &StudioAppearance::appearanceChanged, this, &FieldBox::applyColors);
}

void FieldBox::showEvent(QShowEvent*) { applyColors(); }

// Only observes: the event is passed on, so the edit still handles its own focus change. `left` is
// emitted before the edit has processed the loss, and also when the window is deactivated or a
// context menu opens, so receivers must cope with repeats.
bool FieldBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    update();
    if (event->type() == QEvent::FocusOut) emit left();
  }
  return QWidget::eventFilter(watched, event);
}

void FieldBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const QRectF box(rect());
  look::fillRounded(p, box, 6, Palette::inputWell.in(a));
  if (edit_->hasFocus())
    look::strokeInside(p, box, 6, Palette::ink.in(a, 0.55), 1.25);
  else
    look::strokeInside(p, box, 6, Palette::primary(a, 0.08), 1);
}

void FieldBox::applyColors() {
  const Appearance a = appearanceOf(this);
  // The fixed texts in the tertiary style; the typed text in the primary.
  for (QLabel* label : labels_) {
    QPalette lp = label->palette();
    lp.setColor(QPalette::WindowText, Palette::secondary(a));
    label->setPalette(lp);
  }
  QPalette ep = edit_->palette();
  ep.setColor(QPalette::Text, Palette::primary(a));
  edit_->setPalette(ep);
}

// ---- The shelves.

namespace {
// Ten chips of 17 and nine gaps of 4.2 make 207.8; with 12 on each side that is 231.8, just inside
// the panel's 232. Changing one of these numbers means checking the sum again.
constexpr double kColumnGap = 4.2;
constexpr int kColumns = 10;
constexpr double kSidePadding = 12, kTop = 9, kBottom = 11, kTitleGap = 7;

QFont titleFont() {
  QFont f = gfx::uiFont(9.5, gfx::UiWeight::semibold);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
  return f;
}
}  // namespace

ShelfSection::ShelfSection(const QString& title, const std::vector<ShelfItem>& items, bool alpha,
                           std::function<void(const RGBA&)> pick, QWidget* parent)
    : QWidget(parent), title_(title), alpha_(alpha), pick_(std::move(pick)) {
  setMouseTracking(true);
  const double titleHeight = QFontMetricsF(titleFont()).height();
  const double top = kTop + titleHeight + kTitleGap;
  for (size_t i = 0; i < items.size(); ++i) {
    // Fills row by row: item 12 lands in column 2 of row 1, at x = 12 + 2 * 21.2 = 54.4.
    const int column = int(i) % kColumns, row = int(i) / kColumns;
    const QRectF chip(kSidePadding + column * (Swatch::kSide + kColumnGap), top + row * (Swatch::kSide + kColumnGap),
                      Swatch::kSide, Swatch::kSide);
    swatches_.push_back({items[i], false, chip});
  }
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Must follow the loop, since the height is counted from the swatches. They are not added to
  // later, so the height stays valid.
  setFixedHeight(heightForWidth(232));
}

// Each swatch is compared afresh, so duplicates of the bound colour are all marked and earlier
// marks are cleared.
void ShelfSection::select(const RGBA& bound) {
  const RGBA compared{bound.r, bound.g, bound.b, alpha_ ? bound.a : 1.0};
  for (Swatch& s : swatches_) s.selected = byteEqual(s.item.color, compared);
  update();
}

// The width plays no part because the column count is fixed. Rows round up: 11 swatches make 2
// rows and a grid of 38.2, while none leave just the title and margins.
int ShelfSection::heightForWidth(int) const {
  const double titleHeight = QFontMetricsF(titleFont()).height();
  const int rows = (int(swatches_.size()) + kColumns - 1) / kColumns;
  const double grid = rows > 0 ? rows * Swatch::kSide + (rows - 1) * kColumnGap : 0;
  return int(std::ceil(kTop + titleHeight + kTitleGap + grid + kBottom));
}

QSize ShelfSection::sizeHint() const { return {232, heightForWidth(232)}; }

// Returns -1 for the gaps, title and margins, which hovering, picking and tooltips all treat as no
// swatch.
int ShelfSection::at(const QPointF& point) const {
  for (size_t i = 0; i < swatches_.size(); ++i)
    if (swatches_[i].chip.contains(point)) return int(i);
  return -1;
}

void ShelfSection::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  p.fillRect(QRectF(0, 0, width(), 1), Palette::hairline.in(a));
  p.setFont(titleFont());
  p.setPen(Palette::secondary(a));
  const QFontMetricsF fm(titleFont());
  // Text is placed by its baseline, so the ascent is added to make the line start at kTop.
  p.drawText(QPointF(kSidePadding, kTop + fm.ascent()), title_);
  for (size_t i = 0; i < swatches_.size(); ++i) {
    const Swatch& s = swatches_[i];
    paintColorChip(p, s.chip, s.item.color, 4.5);
    look::strokeInside(p, s.chip, 4.5, Palette::primary(a, int(i) == hover_ ? 0.40 : 0.16), 1);
    // The ring reaches 2.5 beyond the chip, less than the 4.2 gap, so it does not touch the
    // neighbouring chips.
    if (s.selected) look::strokeInside(p, s.chip.adjusted(-2.5, -2.5, 2.5, 2.5), 6.5, Palette::ink.in(a), 1.5);
  }
}

void ShelfSection::mouseMoveEvent(QMouseEvent* e) {
  const int i = at(e->position());
  if (i != hover_) {
    hover_ = i;
    setCursor(i >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
  }
}

void ShelfSection::leaveEvent(QEvent*) {
  if (hover_ != -1) {
    hover_ = -1;
    update();
  }
}

// The release point decides: sliding off a swatch before letting go picks nothing, and sliding
// onto another picks that one.
void ShelfSection::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const int i = at(e->position());
  if (i >= 0 && pick_) pick_(swatches_[size_t(i)].item.color);
}

// The swatches are not widgets, so their tooltips are resolved here by position. The chip's
// rectangle makes the tip disappear once the pointer leaves that swatch, and an empty name shows
// none.
bool ShelfSection::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    const int i = at(help->pos());
    if (i >= 0)
      QToolTip::showText(help->globalPos(), swatches_[size_t(i)].item.name, this, swatches_[size_t(i)].chip.toAlignedRect());
    else
      QToolTip::hideText();
    return true;
  }
  return QWidget::event(e);
}

}  // namespace pellavo
