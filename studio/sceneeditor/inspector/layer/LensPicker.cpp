/*
 * Lets the user pick a lens for a layer from tiles and set its strength. A click or a slider move
 * goes through edit(), which changes the layer's lens setting. shapeKey() names what the built
 * column depends on, build() makes the widgets for it, and the closure given to onRefresh() brings
 * selection and strength up to date on the widgets already there.
 */
#include "studio/sceneeditor/inspector/layer/LensPicker.h"

#include "platform/gfx/Symbols.h"
#include "studio/widgets/inspector/InspectorBlocks.h"
#include "studio/sceneeditor/inspector/layer/FilterPicker.h"
#include "studio/sceneeditor/inspector/layer/LayerRules.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioSlider.h"
#include "studio/widgets/TintLabel.h"
#include "support/DiagnosticOptions.h"
#include "support/Localized.h"

#include <QTimer>
#include <QVBoxLayout>

namespace pellavo {

namespace {

// Reads the number as 0xRRGGBB and ignores the top byte: 0x3366CC gives 51, 102, 204, fully
// opaque.
QColor tintOf(uint32_t rgb) { return QColor::fromRgb(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)); }

}  // namespace

LensPicker::LensPicker(Switcher& sw, ValueBinding<Layer> layer, const EditorServices& services,
                       std::shared_ptr<LensCards> cards, QWidget* parent)
    : LayerSectionView(std::move(layer), parent), lenses_(services.lenses), sw_(sw), cards_(std::move(cards)) {
  setObjectName(QStringLiteral("lensPicker"));
  // The zero timer puts the refresh off until the event loop runs again, after the notification
  // has returned. With this as its context, a pending refresh is dropped if the picker is
  // destroyed first.
  kits_ = services.watchKits(this, [this] { QTimer::singleShot(0, this, [this] { refresh(); }); });
  refresh();
}

bool LensPicker::matches(const QString& reference, const EditorLens& lens, const std::optional<QString>& legacyTitle) {
  return referenceSelects(reference, lens.id, legacyTitle);
}

// Changing from one lens to another keeps the strength, so 0.5 stays 0.5; a first lens starts at
// 1.0, as does one chosen after clearLens(), which drops the strength too.
void LensPicker::chooseLens(const EditorLens& lens) {
  edit([&](Layer& l) { l.lens = LensSettings{lens.id, l.lens ? l.lens->amount : 1.0}; });
}

void LensPicker::clearLens() {
  edit([](Layer& l) { l.lens.reset(); });
}

double LensPicker::amount() const {
  const Layer l = layer().get();
  return l.lens ? l.lens->amount : 1.0;
}

// Does nothing without a lens, so a late slider move cannot create one.
void LensPicker::setAmount(double amount) {
  edit([&](Layer& l) {
    if (l.lens) l.lens->amount = amount;
  });
}

// Lenses a and b with b set give "a,b|b". A reference that does not resolve gives "a,b|", the same
// as no lens, because build() adds no slider in either case. The strength is left out, so dragging
// the slider does not change the key.
QString LensPicker::shapeKey(const Layer& layer) const {
  QStringList ids;
  for (const EditorLens& lens : lenses_->lenses()) ids << lens.id;
  const auto resolved = layer.lens ? lenses_->resolve(layer.lens->id) : std::nullopt;
  return ids.join(QLatin1Char(',')) + QLatin1Char('|') + (resolved ? resolved->id : QString());
}

// tiles_[0] is the "none" tile and tiles_[i + 1] belongs to shown_[i]; the refresh closure relies
// on that offset, so both lists must be filled together here.
void LensPicker::build(QVBoxLayout* column, const Layer& layer) {
  tiles_.clear();
  strength_ = nullptr;
  card_ = nullptr;
  demo_ = nullptr;
  hint_.clear();
  // A copy, so the indexes still fit the tiles if the installed lenses change before the next
  // build.
  shown_ = lenses_->lenses();
  auto* body = new QWidget;
  auto* inner = plainColumn(body, 10);
  std::vector<QWidget*> grid;
  auto* none = new PictureTile(localized("Yok"), localized("Mercek yok, özgün görüntü"));
  none->setSymbol(gfx::symbol("circle.slash"), QColor());  // the secondary colour of the appearance
  connect(none, &QAbstractButton::clicked, this, [this] { clearLens(); });
  tiles_.push_back(none);
  grid.push_back(none);
  for (const EditorLens& lens : shown_) {
    auto* tile = new PictureTile(lens.title, lens.note);
    tile->setSymbol(lens.symbol, tintOf(lens.tint));
    const EditorLens chosen = lens;
    connect(tile, &QAbstractButton::clicked, this, [this, chosen] { chooseLens(chosen); });
    tiles_.push_back(tile);
    grid.push_back(tile);
  }
  inner->addWidget(tileGrid(grid, 3, 7, 9));
  if (shown_.empty()) {
    hint_ = localized("Mercekler mağazada: Mağaza › Mercekler'den eklediklerin burada görünür.");
    inner->addWidget(noteLabel(hint_, 10.5));
  }
  if (layer.lens)
    if (const auto lens = lenses_->resolve(layer.lens->id)) {
      strength_ = inkSlider(lens->slider, 0.2, 1);
      connect(strength_, &StudioSlider::valueEdited, this, [this](double v) { setAmount(v); });
      inner->addWidget(strength_);
      inner->addWidget(noteLabel(lens->note, 10.5));
      if (lens->hasSettings)
        if ((card_ = cards_->settingsCard(lens->id, &sw_, nullptr))) inner->addWidget(card_);
    }
  if (uiSnapshotOptions().contains(QStringLiteral("lenssettings")))
    if ((demo_ = cards_->settingsDemo(&sw_, nullptr))) inner->addWidget(demo_);
  column->addWidget(new PanelSection(localized("Mercek"), body));
  // The older title is looked up once for the whole loop. A layer whose lens is no longer
  // installed leaves the "none" tile unselected, since it still carries a lens setting.
  onRefresh([this](const Layer& l) {
    const std::optional<QString> legacy = l.lens ? lenses_->legacyTitle(l.lens->id) : std::nullopt;
    tiles_[0]->setSelected(!l.lens);
    for (size_t i = 0; i < shown_.size(); ++i)
      tiles_[i + 1]->setSelected(l.lens && matches(l.lens->id, shown_[i], legacy));
    if (strength_) {
      const double a = l.lens ? l.lens->amount : 1.0;
      strength_->setValue(a);
      strength_->setValueText(percentText(a));
    }
  });
}

}  // namespace pellavo
