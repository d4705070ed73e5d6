/*
 * Places one layer by ready-made positions, a width slider and a rotation control. Clicks and
 * drags write through the bindings, and the controls show the result at the next refresh(). The
 * rotation control works over a bare optional angle and knows nothing of layers, so the card wraps
 * the layer's rotation in a binding for it and passes its own refreshes on. Quarter turns are
 * offered to the switcher's selection first and fall back to that binding.
 */
#include "studio/sceneeditor/inspector/layer/PlacementCard.h"

#include "platform/gfx/Symbols.h"
#include "engine/sceneedits/EditorValues.h"
#include "studio/widgets/inspector/InspectorBlocks.h"
#include "studio/sceneeditor/inspector/layer/LayerRules.h"
#include "studio/widgets/StudioSlider.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"
#include "platform/gfx/ShortcutText.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {

std::optional<double> RotationControl::snapAngle(double degrees) { return snapRotationAngle(degrees); }

RotationControl::RotationControl(ValueBinding<std::optional<double>> rotation, Switcher* sw, QWidget* parent)
    : QWidget(parent), rotation_(std::move(rotation)), sw_(sw) {
  auto* column = plainColumn(this, 7);
  slider_ = inkSlider(localized("Açı"), -180, 180);
  slider_->setDefaultValue(0);
  slider_->setOrigin(0);
  slider_->setToolTip(
      localized("Öğeyi kendi ortasının çevresinde döndür (%@ / %@ 1°, %@ ile 15°). Çift tıkla: düz.",
                linuxShortcutText(QStringLiteral("⌥←")), linuxShortcutText(QStringLiteral("⌥→")),
                linuxShortcutText(QStringLiteral("⇧"))));
  // The raw slider value is not stored: it passes through snapAngle(), which may return no value
  // for an unrotated layer. The slider shows the snapped angle once it is refreshed.
  connect(slider_, &StudioSlider::valueEdited, this, [this](double v) { rotation_.set(snapAngle(v)); });
  column->addWidget(slider_);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  left_ = new ChipButton(gfx::symbol("rotate.left"), localized("90° Sola"));
  right_ = new ChipButton(gfx::symbol("rotate.right"), localized("90° Sağa"));
  // The format takes three texts in this order: an empty one, the turn's name and its shortcut. A
  // translation has to keep all three places.
  left_->setToolTip(localized("%@%@ döndür (%@). Tuvale sığmazsa küçülür.", QString(), localized("90° Sola"),
                              linuxShortcutText(QStringLiteral("⌘L"))));
  right_->setToolTip(localized("%@%@ döndür (%@). Tuvale sığmazsa küçülür.", QString(), localized("90° Sağa"),
                               linuxShortcutText(QStringLiteral("⌘R"))));
  left_->setFixedHeight(28);
  right_->setFixedHeight(28);
  connect(left_, &QAbstractButton::clicked, this, [this] { rotateBy(-90); });
  connect(right_, &QAbstractButton::clicked, this, [this] { rotateBy(90); });
  row->addWidget(left_, 1);
  row->addWidget(right_, 1);
  column->addLayout(row);
  // Reads the binding straight away, so `rotation` must have a working getter when it is passed
  // in.
  refresh();
}

void RotationControl::refresh() {
  // A missing angle is shown as 0 without being written, so looking at an unrotated layer does not
  // give it a rotation.
  const double angle = rotation_.get().value_or(0);
  slider_->setValue(angle);
  slider_->setValueText(QString::asprintf("%.0f°", angle));
}

void RotationControl::rotateBy(double step) {
  // True means the switcher has turned the selection; going on would turn this layer a second
  // time. sw_ is a QPointer and reads as null once the switcher is destroyed, which leaves the
  // bound angle.
  if (sw_ && sw_->rotateSelectedLayers(true, step)) return;
  rotation_.set(turnedAngle(rotation_.get(), step));
}

SimplePlacementCard::SimplePlacementCard(ValueBinding<Layer> layer, double mx, double my, PictureSize picture,
                                         Switcher* sw, QWidget* parent)
    : LayerSectionView(std::move(layer), parent), mx_(mx), my_(my), picture_(std::move(picture)), sw_(sw) {
  setObjectName(QStringLiteral("simplePlacementCard"));
  refresh();
}

// Indices follow the rows in build(): 0 full screen, 1 centred, 2 bottom left, 3 bottom right.
// Anything outside gives null.
QAbstractButton* SimplePlacementCard::preset(int index) const {
  return index >= 0 && index < int(presets_.size()) ? presets_[size_t(index)] : nullptr;
}

// The shape key of this card is a constant, so this runs once and later refreshes just update
// values.
void SimplePlacementCard::build(QVBoxLayout* column, const Layer&) {
  auto* body = new QWidget;
  auto* inner = plainColumn(body, 10);
  struct Row {
    const char* title;
    QString symbol;
    placement::Preset preset;
  };
  const Row rows[] = {
      {"Tam Ekran", gfx::symbol("arrow.up.left.and.arrow.down.right"), placement::Preset::fullScreen},
      {"Ortala", gfx::symbol("viewfinder"), placement::Preset::centre},
      {"Sol Alt Köşe", gfx::symbol("inset.filled.bottomleading.rectangle"), placement::Preset::bottomLeft},
      {"Sağ Alt Köşe", gfx::symbol("inset.filled.bottomtrailing.rectangle"), placement::Preset::bottomRight},
  };
  std::vector<QWidget*> chips;
  presets_.clear();
  for (const Row& row : rows) {
    auto* chip = new ChipButton(row.symbol, localized(row.title));
    // Copied out because `rows` is local to build() and is gone by the time a chip is clicked.
    const placement::Preset preset = row.preset;
    connect(chip, &QAbstractButton::clicked, this, [this, preset] {
      edit([&](Layer& l) {
        std::optional<QSize> picture;
        // The size is asked for at the click, not at build time, so it is the one known at that
        // moment. Other layers, or a card without a `picture` function, pass none on.
        // Dereferencing sourceID() relies on a screen capture having a source.
        if (l.isScreenCapture() && picture_) picture = picture_(*l.sourceID());
        placement::apply(l, preset, mx_, my_, picture);
      });
    });
    presets_.push_back(chip);
    chips.push_back(chip);
  }
  inner->addWidget(tileGrid(chips, 2, 6, 6));
  size_ = inkSlider(localized("Büyüklük"), 0.08, 1.0);
  size_->setDefaultValue(0.3);
  connect(size_, &StudioSlider::valueEdited, this, [this](double v) { edit([&](Layer& l) { placement::setWidth(l, v); }); });
  inner->addSpacing(4);
  inner->addWidget(size_);
  // Narrows the layer to its rotation. The setter still edits the whole layer through this card,
  // and the card is the control's ancestor, so capturing `this` holds for the control's lifetime.
  ValueBinding<std::optional<double>> angle;
  angle.get = [this] { return this->layer().get().rotation; };
  angle.set = [this](const std::optional<double>& v) { edit([&](Layer& l) { l.rotation = v; }); };
  rotation_ = new RotationControl(angle, sw_);
  inner->addWidget(rotation_);
  column->addWidget(new PanelSection(localized("Konum ve Büyüklük"), body));
  onRefresh([this](const Layer& l) {
    size_->setValue(l.frame.w);
    // frame.w is a fraction, so 0.3 is shown as 30 percent.
    size_->setValueText(localized("%%%.0f", l.frame.w * 100));
    // RotationControl is no LayerSectionView and registers no update of its own; without this call
    // its slider would keep the old angle.
    rotation_->refresh();
  });
}

}  // namespace pellavo
