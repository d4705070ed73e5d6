/*
 * Paints the swatches, supplies the presets and runs the panel for mixing a background by hand. A
 * swatch draws the brush its fill function returns and runs its action on a click, but its mark
 * changes only through setSelected(). Each panel control writes one field through the binding, and
 * refresh() carries the value back to the controls. The panel doesn't refresh itself after a
 * write, so the binding's owner has to.
 */
#include "kits/background/editor/BackgroundPanels.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/color/ColorField.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SegmentedTabs.h"
#include "studio/widgets/StudioSlider.h"
#include "support/Localized.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {

// Drops the colour's own alpha, so a translucent colour appears solid in a tile.
QColor opaqueColor(const RGBA& color) { return QColor::fromRgbF(float(color.r), float(color.g), float(color.b), 1.0f); }

Swatch::Swatch(Fill fill, std::optional<QString> symbol, bool selected, std::function<void()> action, QWidget* parent)
    : PressButton(0.95, parent), fill_(std::move(fill)), symbol_(std::move(symbol)), selected_(selected) {
  setFixedHeight(38);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
    if (action) action();
  });
}

void Swatch::setSelected(bool selected) {
  // Owners set this on each refresh, so an unchanged state skips the repaint.
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

void Swatch::paintLabel(QPainter& p, const QRectF& box) {
  const Appearance a = appearanceOf(this);
  const QRectF outer = box.adjusted(1, 1, -1, -1);  // the 2-point ring's centre line
  // The ring covers 0 to 2 from the edge and the tile begins at 3, which leaves a gap of 1 between
  // them.
  const QRectF inner = box.adjusted(3, 3, -3, -3);
  QPainterPath tile;
  tile.addRoundedRect(inner, 9, 9);
  // The fill gets the tile's rectangle, so gradients span the visible tile; without a fill it is
  // black.
  p.fillPath(tile, fill_ ? fill_(inner) : QBrush(Qt::black));
  if (symbol_) {
    const double side = 15;
    gfx::drawSymbol(p, QRectF(inner.center().x() - side / 2, inner.center().y() - side / 2, side, side), *symbol_,
                    Palette::secondary(a));
  }
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Palette::primary(a, 0.14), 1));
  p.drawRoundedRect(inner.adjusted(0.5, 0.5, -0.5, -0.5), 8.5, 8.5);
  if (selected_) {
    p.setPen(QPen(Palette::ink.in(a), 2));
    p.drawRoundedRect(outer, 10, 10);
  }
}

namespace {

// Takes the bytes as red, green and blue: 0x1B0F2E gives 27, 15 and 46, each divided by 255, with
// full alpha.
RGBA hexRGBA(unsigned rgb) {
  return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, 1};
}

BackgroundPreset preset(const char* name, Background::Kind kind, unsigned c1, unsigned c2, double angle) {
  BackgroundPreset out;
  out.name = localized(name);
  out.bg = Background{};
  out.bg.kind = kind;
  out.bg.color = hexRGBA(c1);
  out.bg.color2 = hexRGBA(c2);
  out.bg.angle = angle;
  return out;
}

}  // namespace

const std::vector<BackgroundPreset>& BackgroundPreset::all() {
  using K = Background::Kind;
  // Built once, on the first call, so the names keep the language of that moment. Plain colours
  // carry a second colour too, ready for a switch to gradient.
  static const std::vector<BackgroundPreset> presets{
      preset("Siyah", K::color, 0x000000, 0x1C1C28, 90),
      preset("Koyu Gri", K::gradient, 0x0D0F16, 0x1E2233, 120),
      preset("Gece Mavisi", K::gradient, 0x0A1020, 0x1A2440, 110),
      preset("Mor", K::gradient, 0x1B0F2E, 0x3A1C5C, 135),
      preset("Zümrüt", K::gradient, 0x0C1A19, 0x10302E, 120),
      preset("Bordo", K::gradient, 0x1F0A0E, 0x4A1520, 120),
      preset("Gün Batımı", K::gradient, 0x2A1033, 0xB8452E, 125),
      preset("Kum", K::gradient, 0xE9E4DA, 0xF6F3EE, 120),
      preset("Beyaz", K::color, 0xFFFFFF, 0x1C1C28, 90),
  };
  return presets;
}

// A preview: the gradient runs from bottom left to top right whatever the preset's angle.
QBrush BackgroundPreset::brush(const QRectF& rect) const {
  if (bg.kind != Background::Kind::gradient) return QBrush(opaqueColor(bg.color));
  QLinearGradient gradient(rect.bottomLeft(), rect.topRight());
  gradient.setColorAt(0, opaqueColor(bg.color));
  gradient.setColorAt(1, opaqueColor(bg.color2));
  return QBrush(gradient);
}

// ---- CustomBackground

QString CustomBackground::angleText(double angle) {
  // Cuts off the fraction instead of rounding, so 359.9 reads 359° and not 360°.
  return QString::number(static_cast<long long>(std::trunc(angle))) + QStringLiteral("°");
}

CustomBackground::CustomBackground(ValueBinding<Background> bg, Switcher* sw, QWidget* parent)
    : QWidget(parent), bg_(std::move(bg)) {
  setObjectName(QStringLiteral("customBackground"));
  setFont(gfx::uiFont(12));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  const QString single = localized("Tek Renk");
  // Tells the two tabs apart by title, hence the captured text. The colours and angle stay, so
  // switching back restores the gradient.
  kind_ = new SegmentedTabs({single, localized("Geçişli")}, QString(), [this, single](const QString& item) {
    bg_.edit([&](Background& b) { b.kind = item == single ? Background::Kind::color : Background::Kind::gradient; });
  });
  column->addWidget(kind_);
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  row->setAlignment(Qt::AlignVCenter);
  // Each field is bound to a single colour, so editing one leaves the other as it is.
  first_ = new ColorField(QString(),
                          {[this] { return bg_.get().color; },
                           [this](const RGBA& c) { bg_.edit([&](Background& b) { b.color = c; }); }},
                          true, sw);
  second_ = new ColorField(QString(),
                           {[this] { return bg_.get().color2; },
                            [this](const RGBA& c) { bg_.edit([&](Background& b) { b.color2 = c; }); }},
                           true, sw);
  angle_ = new StudioSlider(localized("Yön"), 0, 360);
  angle_->setTint(Palette::ink.of(this));
  connect(angle_, &StudioSlider::valueEdited, this, [this](double angle) {
    bg_.edit([&](Background& b) { b.angle = angle; });
  });
  row->addWidget(first_);
  row->addWidget(second_);
  row->addWidget(angle_, 1);
  row->addStretch(0);
  column->addLayout(row);
  refresh();
}

void CustomBackground::refresh() {
  const Background b = bg_.get();
  // Any kind but a plain colour marks the second tab, even a picture or motion.
  kind_->setSelected(b.kind == Background::Kind::color ? kind_->items()[0] : kind_->items()[1]);
  const bool gradient = b.kind == Background::Kind::gradient;
  first_->refresh();
  second_->refresh();
  // The second colour and the angle matter to a gradient alone, so other kinds hide them; their
  // values are kept.
  second_->setVisible(gradient);
  angle_->setVisible(gradient);
  angle_->setValue(b.angle);
  angle_->setValueText(angleText(b.angle));
}

}  // namespace pellavo
