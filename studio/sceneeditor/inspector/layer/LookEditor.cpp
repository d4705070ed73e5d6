/*
 * Builds the appearance controls for one layer and keeps them in step with it. The layer's kind
 * decides which controls exist: tiles for sources and images, a corner slider for everything but
 * shapes, a fit picker where takesFit() holds. Edits go one way, from a control through edit()
 * into the layer; values come back the other way in the onRefresh() update at the end of build().
 * A tile therefore does not remember being chosen: it lights up when the layer's values match its
 * preset.
 */
#include "studio/sceneeditor/inspector/layer/LookEditor.h"

#include "studio/widgets/color/ColorField.h"
#include "studio/widgets/inspector/InspectorBlocks.h"
#include "studio/sceneeditor/inspector/layer/LayerRules.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SegmentedPicker.h"
#include "studio/widgets/StudioSlider.h"
#include "studio/widgets/SwitchRow.h"
#include "studio/widgets/TintLabel.h"
#include "support/Localized.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace pellavo {

namespace {

// Draws into a 42 by 26 area centred in `box`, whatever the box's size. The painter's pen and
// brush are left changed, so a caller must set its own afterwards.
void paintLookThumb(QPainter& p, const QRectF& box, LookPreset preset) {
  const QRectF thumb(box.center().x() - 21, box.center().y() - 13, 42, 26);
  QLinearGradient g(thumb.topLeft(), thumb.bottomRight());
  g.setColorAt(0, QColor::fromRgbF(0.55f, 0.55f, 0.55f));
  g.setColorAt(1, QColor::fromRgbF(0.28f, 0.28f, 0.28f));
  p.setPen(Qt::NoPen);
  switch (preset) {
    case LookPreset::plain:
      p.setBrush(g);
      p.drawRect(thumb);
      break;
    case LookPreset::rounded:
      // Painted first and one point larger on each side, so it stays visible as a dark rim; the
      // radius grows by the same point, from 6 to 7.
      p.setBrush(QColor(0, 0, 0, 84));
      p.drawRoundedRect(thumb.adjusted(-1, -1, 1, 1), 7, 7);
      p.setBrush(g);
      p.drawRoundedRect(thumb, 6, 6);
      break;
    case LookPreset::circle: {
      const QRectF c(box.center().x() - 12, box.center().y() - 12, 24, 24);
      // Gradient points are absolute, so the shared gradient would give the 24-point circle just
      // the middle of its range. This one runs corner to corner of the circle.
      QLinearGradient cg(c.topLeft(), c.bottomRight());
      cg.setColorAt(0, QColor::fromRgbF(0.55f, 0.55f, 0.55f));
      cg.setColorAt(1, QColor::fromRgbF(0.28f, 0.28f, 0.28f));
      p.setBrush(cg);
      p.drawEllipse(c);
      break;
    }
    case LookPreset::framed:
      p.setBrush(g);
      p.drawRoundedRect(thumb, 5, 5);
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(Qt::white, 1.8));
      // A pen is centred on its path: insetting by half of 1.8 keeps the whole stroke inside the
      // thumb, and the radius shrinks with it, 5 − 0.9 = 4.1.
      p.drawRoundedRect(thumb.adjusted(0.9, 0.9, -0.9, -0.9), 4.1, 4.1);
      break;
  }
}

// Asked by both shapeKey() and build(), so the key changes exactly when the fit picker has to
// appear or go.
bool takesFit(const Layer& layer) {
  return layer.kind.is<LayerKind::Image>() || takesBackdrop(layer);
}

}  // namespace

LookEditor::LookEditor(Switcher& sw, ValueBinding<Layer> layer, QWidget* parent)
    : LayerSectionView(std::move(layer), parent), sw_(sw) {
  setObjectName(QStringLiteral("lookEditor"));
  refresh();
}

QString LookEditor::shapeKey(const Layer& layer) const {
  const bool presets = layer.kind.is<LayerKind::Source>() || layer.kind.is<LayerKind::Image>();
  // Three flags written as digits: an image layer gives "101". Any condition build() branches on
  // has to be part of this key, or a layer that changes kind would keep the controls of its old
  // one.
  return QStringLiteral("%1%2%3").arg(presets).arg(layer.kind.is<LayerKind::Shape>()).arg(takesFit(layer));
}

void LookEditor::build(QVBoxLayout* column, const Layer& layer) {
  // These pointers are set in branches of build() that may not run, so they are cleared first;
  // otherwise they would still point at controls of the body being discarded. The other pointers
  // are assigned anew on each build.
  tiles_.clear();
  corner_ = nullptr;
  fit_ = nullptr;
  auto* body = new QWidget;
  auto* inner = plainColumn(body, 10);
  if (layer.kind.is<LayerKind::Source>() || layer.kind.is<LayerKind::Image>()) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (LookPreset preset : allLookPresets()) {
      auto* tile = new PresetTile(
          lookPresetTitle(preset), [preset](QPainter& p, const QRectF& box, bool) { paintLookThumb(p, box, preset); },
          26, 26 + 5 + 16 + 12);
      connect(tile, &QAbstractButton::clicked, this, [this, preset] { edit([&](Layer& l) { applyLookPreset(l, preset); }); });
      tiles_.push_back(tile);
      row->addWidget(tile, 1);
    }
    inner->addLayout(row);
  }
  auto* more = new QWidget;
  auto* options = plainColumn(more, 10);
  // The range stops at 0.1, so dragging this slider cannot make the layer vanish altogether.
  opacity_ = inkSlider(localized("Saydamlık"), 0.1, 1);
  opacity_->setDefaultValue(1);
  connect(opacity_, &StudioSlider::valueEdited, this, [this](double v) { edit([&](Layer& l) { l.opacity = v; }); });
  options->addWidget(opacity_);
  if (!layer.kind.is<LayerKind::Shape>()) {
    corner_ = inkSlider(localized("Köşe Yuvarlaklığı"), 0, 400);
    // A circle becomes a rounded rectangle once its radius is dragged.
    connect(corner_, &StudioSlider::valueEdited, this, [this](double v) {
      edit([](Layer& l) { l.circle.reset(); });
      edit([&](Layer& l) { l.cornerRadius = v; });
    });
    options->addWidget(corner_);
  }
  border_ = inkSlider(localized("Çerçeve Kalınlığı"), 0, 20);
  connect(border_, &StudioSlider::valueEdited, this, [this](double v) { edit([&](Layer& l) { l.borderWidth = v; }); });
  options->addWidget(border_);
  // Shown only while there is a border; kept built so a drag to 0 keeps its slider.
  borderColor_ = new ColorField(localized("Çerçeve Rengi"),
                                ColorBinding{[this] { return this->layer().get().borderColor; },
                                             [this](const RGBA& c) { edit([&](Layer& l) { l.borderColor = c; }); }},
                                true, &sw_);
  options->addWidget(borderColor_);
  shadow_ = new SwitchRow(localized("Gölge"));
  connect(shadow_, &QAbstractButton::toggled, this, [this](bool on) {
    // setChecked() in the update below also emits toggled. Comparing with the layer first stops
    // that echo from being written back as if the user had made it.
    if (this->layer().get().shadow != on) edit([&](Layer& l) { l.shadow = on; });
  });
  options->addWidget(shadow_);
  if (takesFit(layer)) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new TintLabel(localized("Sığdırma"), 12, TintLabel::secondary()));
    row->addStretch(1);
    fit_ = new SegmentedPicker({localized("Doldur"), localized("Sığdır")});
    connect(fit_, &SegmentedPicker::picked, this, [this](int index) {
      // Index 0 is fill and 1 is fit; the update below maps them back the same way, so the order
      // of the titles matters.
      edit([&](Layer& l) { l.fit = index == 1 ? Layer::Fit::fit : Layer::Fit::fill; });
    });
    row->addWidget(fit_);
    options->addLayout(row);
  }
  more_ = new MoreSection(localized("Diğer Seçenekler"), more);
  inner->addWidget(more_);
  const QString title = runningLanguage() == QLatin1String("en") ? QStringLiteral("Appearance") : QStringLiteral("Görünüm");
  column->addWidget(new PanelSection(title, body));
  onRefresh([this](const Layer& l) {
    // build() made the tiles by walking allLookPresets(), so index i means the same preset in both
    // lists. With no tiles the loop does nothing.
    for (size_t i = 0; i < tiles_.size(); ++i) tiles_[i]->setOn(lookPresetMatches(l, allLookPresets()[i]));
    opacity_->setValue(l.opacity);
    opacity_->setValueText(localized("%%%.0f", l.opacity * 100));
    if (corner_) {
      // A circle is shown at 400, the right end of the slider, whatever cornerRadius holds. A
      // layer with radius 24 that is no circle shows 24.
      const double shown = l.isCircle() ? 400 : l.cornerRadius;
      corner_->setValue(shown);
      corner_->setValueText(QString::asprintf("%.0f", shown));
    }
    border_->setValue(l.borderWidth);
    border_->setValueText(QString::asprintf("%.0f", l.borderWidth));
    borderColor_->setVisible(l.borderWidth > 0);
    // The field reads its colour through its own binding, so it is told to read again instead of
    // being handed a value.
    borderColor_->refresh();
    shadow_->setChecked(l.shadow);
    if (fit_) fit_->setSelection(l.fit == Layer::Fit::fit ? 1 : 0);
  });
}

}  // namespace pellavo
