/*
 * Builds a foldable inspector section in which a caption part's style can be overridden field by
 * field, an unset field meaning the look's own value. refresh() reads the bound style, calls
 * rebuild() when the open state or the presence of a style has changed, and then has update() put
 * the values into the widgets that exist. Edits travel the other way, from a control's signal
 * through setField() into the binding. The controls exist only while the section is open, so their
 * pointers are null when it is folded.
 */
#include "studio/widgets/partstyle/PartStyleEditor.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/color/ColorField.h"
#include "studio/widgets/inspector/InspectorBlocks.h"
#include "studio/widgets/fontpicker/FontPickerButton.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SmallPill.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/StudioSlider.h"
#include "studio/widgets/SwitchRow.h"
#include "studio/widgets/TintLabel.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"

#include <QComboBox>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {

namespace {

// A flat icon button that paints just its symbol, with no frame or pressed state. It refuses
// keyboard focus, so clicking it does not take focus from another control.
class ArrowButton : public QAbstractButton {
 public:
  explicit ArrowButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(20, 20);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 11-pixel symbol is centred in the fixed 20-pixel square, with 4.5 on each side.
    gfx::drawSymbol(p, QRectF(4.5, 4.5, 11, 11), gfx::symbol("arrow.uturn.backward"), secondaryTone(this),
                    gfx::UiWeight::semibold);
  }
};

// Returns a layout without a parent. The stretch pushes what the caller appends to the right edge,
// and the caller must add the row to another layout, which then owns it.
QHBoxLayout* labelledRow(const QString& label) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(new TintLabel(label, 11.5, TintLabel::secondary(), nullptr, gfx::UiWeight::medium));
  row->addStretch(1);
  return row;
}

}  // namespace

// ---- StyleColorRow

StyleColorRow::StyleColorRow(const QString& title, ValueBinding<std::optional<RGBA>> color, RGBA fallback,
                             const QString& autoText, Switcher* sw, QWidget* parent)
    : QWidget(parent), color_(std::move(color)), fallback_(fallback) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addWidget(new TintLabel(title, 11.5, TintLabel::secondary(), nullptr, gfx::UiWeight::medium));
  row->addStretch(1);
  auto* autoLabel = new TintLabel(autoText, 11, TintLabel::secondary());
  auto_ = autoLabel;
  row->addWidget(auto_);
  auto* arrow = new ArrowButton(this);
  arrow->setToolTip(localized("%@: görünümün kendi rengine dön", title));
  arrow->setAccessibleName(localized("%@ rengini sıfırla", title));
  reset_ = arrow;
  // Writes "no override" and does not refresh the row itself; the binding's setter has to do that,
  // as the one made in rebuild() does.
  connect(reset_, &QAbstractButton::clicked, this, [this] { color_.set(std::nullopt); });
  row->addWidget(reset_);
  // While nothing is stored the field shows the fallback colour. A picked colour is passed on as
  // an override even when it equals that fallback.
  field_ = new ColorField(QString(),
                          ColorBinding{[this] { return color_.get().value_or(fallback_); },
                                       [this](const RGBA& c) { color_.set(c); }},
                          false, sw);
  row->addWidget(field_);
  refresh();
}

bool StyleColorRow::showsAuto() const { return !color_.get().has_value(); }

// The automatic label and the reset arrow take turns in the same place, so a reset is offered only
// when there is an override to clear.
void StyleColorRow::refresh() {
  const bool automatic = showsAuto();
  auto_->setVisible(automatic);
  reset_->setVisible(!automatic);
  field_->refresh();
}

// ---- PartStyleEditor

PartStyleEditor::PartStyleEditor(Part part, ValueBinding<std::optional<PartStyle>> style, Defaults& defaults,
                                 Switcher* sw, QWidget* parent)
    : QWidget(parent), part_(part), style_(std::move(style)), defaults_(defaults), sw_(sw) {
  setObjectName(QStringLiteral("partStyleEditor"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  // The first refresh always builds the body, since body_ is still null.
  refresh();
}

std::optional<double> PartStyleEditor::sliderValue(double value, double fallback, double lo, double hi) {
  // For the corner (0 to 1, fallback 0.5) the margin is 0.004, so 0.503 is stored as none and 0.51
  // is kept. For a thickness of 0 to 12 it is 0.048, so around 3.5 a value of 3.54 becomes none
  // and 3.6 is kept.
  if (0.004 * (hi - lo) > std::abs(value - fallback)) return std::nullopt;
  return value;
}

bool PartStyleEditor::isOpen() const {
  // A choice made in this editor wins over everything else. Without it, an existing style would
  // force the section open and the user could not fold it.
  if (override_) return *override_;
  return readSetting(defaults_, keys::editorPartStyleOpen) || style_.get().has_value();
}

void PartStyleEditor::toggleOpen() {
  const bool open = !isOpen();
  // Kept here as well as in the settings, so the toggle takes effect even if the write fails,
  // whose result is ignored.
  override_ = open;
  (void)writeSetting(defaults_, keys::editorPartStyleOpen, open);
  refresh();
}

// Clears the whole style. If the section was open only because a style existed, with no toggle
// made and the saved setting false, this also folds it.
void PartStyleEditor::reset() {
  style_.set(std::nullopt);
  refresh();
}

// Finds a row by its localized title. Returns null when the section is folded or this part has no
// such row.
StyleColorRow* PartStyleEditor::colorRow(const QString& title) const {
  for (const auto& [name, row] : colors_)
    if (name == title) return row;
  return nullptr;
}

void PartStyleEditor::refresh() {
  const std::optional<PartStyle> style = style_.get();
  // Holds just what decides which widgets exist, such as "1|0" for open without a style. A plain
  // value change keeps the key, so the widgets stay and a control in use is not replaced.
  const QString key = QStringLiteral("%1|%2").arg(isOpen()).arg(style.has_value());
  if (key != key_ || !body_) {
    key_ = key;
    rebuild();
  }
  update(style);
}

void PartStyleEditor::rebuild() {
  if (body_) {
    body_->hide();
    // Deletion must wait for the event loop, because a rebuild can start inside a signal from a
    // widget in this body, such as the fold toggle or the reset button. Hiding it first frees its
    // place in the column at once.
    body_->deleteLater();
  }
  // These all refer to widgets of the old body. update() takes a non-null pointer to mean that the
  // control is there, so they must be cleared before the new body is filled.
  rows_.clear();
  colors_.clear();
  font_ = nullptr;
  weight_ = nullptr;
  corner_ = nullptr;
  thickness_ = nullptr;
  shadow_ = nullptr;
  uppercase_ = nullptr;
  controls_ = nullptr;
  reset_ = nullptr;
  body_ = new QWidget(this);
  const bool open = isOpen();
  const bool present = style_.get().has_value();
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(16, 11, 16, open ? 16 : 12);
  column->setSpacing(0);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(0, 0, 0, 0);
  header->setSpacing(8);
  // The table's "Biçim" reads "Format" (the output's); in English this section is the style.
  auto* toggle = new FoldToggle(runningLanguage() == QLatin1String("en") ? QStringLiteral("Style") : QStringLiteral("Biçim"),
                                body_);
  // The badge tells that overrides exist while their controls are folded away.
  toggle->set(open, !open && present ? localized("Özelleştirildi") : QString());
  toggle->setAccessibleName(open ? localized("Biçim bölümünü kapat") : localized("Biçim bölümünü aç"));
  connect(toggle, &QAbstractButton::clicked, this, [this] { toggleOpen(); });
  toggle_ = toggle;
  header->addWidget(toggle, 1);
  if (present) {
    auto* reset = foldCapsule(localized("Sıfırla"), {}, body_);
    reset->setToolTip(localized("Bütün biçim ayarlarını görünümün kendi haline döndürür."));
    // `this->` is needed because the local variable `reset` hides the method of that name.
    connect(reset, &QAbstractButton::clicked, this, [this] { this->reset(); });
    reset_ = reset;
    header->addWidget(reset);
  }
  column->addLayout(header);
  if (open) {
    column->addSpacing(12);
    controls_ = new QWidget;
    auto* c = new QVBoxLayout(controls_);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(11);
    font_ = new FontPickerButton;
    connect(font_, &FontPickerButton::familyChanged, this,
            [this](std::optional<QString> family) { setField([&](PartStyle& s) { s.font = family; }); });
    c->addWidget(font_);
    rows_ << localized("Yazı Tipi");
    auto* weightRow = labelledRow(localized("Kalınlık"));
    weight_ = new QComboBox;
    weight_->setAccessibleName(localized("Kalınlık"));
    weight_->addItem(localized("Otomatik"));
    // The separator takes up index 1, so the weights start at index 2. Handlers therefore go by
    // item data, not by position.
    weight_->insertSeparator(1);
    const std::pair<const char*, TextStyle::Weight> weights[] = {{"İnce", TextStyle::Weight::regular},
                                                                 {"Normal", TextStyle::Weight::medium},
                                                                 {"Yarı Kalın", TextStyle::Weight::semibold},
                                                                 {"Kalın", TextStyle::Weight::bold},
                                                                 {"Çok Kalın", TextStyle::Weight::heavy}};
    for (const auto& [title, w] : weights) weight_->addItem(localized(title), int(w));
    // activated is emitted for a user's choice only, so setCurrentIndex in update() does not write
    // back to the style.
    connect(weight_, &QComboBox::activated, this, [this](int index) {
      const QVariant data = weight_->itemData(index);
      setField([&](PartStyle& s) {
        // "Otomatik" was added without data, so its invalid QVariant stands for no override.
        if (data.isValid()) s.weight = TextStyle::Weight(data.toInt());
        else s.weight.reset();
      });
    });
    weightRow->addWidget(weight_);
    c->addLayout(weightRow);
    rows_ << localized("Kalınlık");
    // The pointer to member lets one lambda make a row for whichever colour field is passed. The
    // binding's lambdas copy it, as they outlive this call.
    auto colorRow = [&](const QString& title, std::optional<RGBA> PartStyle::*field, RGBA fallback) {
      ValueBinding<std::optional<RGBA>> binding;
      binding.get = [this, field] {
        const auto s = style_.get();
        return s ? (*s).*field : std::nullopt;
      };
      binding.set = [this, field](const std::optional<RGBA>& v) {
        setField([&](PartStyle& s) { s.*field = v; });
        // Swaps the row's label and arrow. When the edit creates or removes the style as a whole,
        // it also rebuilds the body, including the row that made the call.
        refresh();
      };
      auto* row = new StyleColorRow(title, binding, fallback, localized("Otomatik"), sw_);
      colors_.emplace_back(title, row);
      rows_ << title;
      c->addWidget(row);
    };
    colorRow(localized("Yazı"), &PartStyle::color, RGBA{1, 1, 1, 1});
    colorRow(localized("Çeviri"), &PartStyle::nameColor, RGBA{1, 0.88, 0.6, 1});
    // A box part gets a fill and a corner radius; other parts get an outline colour and thickness
    // in their place.
    if (hasBox(part_)) {
      colorRow(localized("Şerit"), &PartStyle::fill, RGBA{0.055, 0.057, 0.07, 1});
      corner_ = inkSlider(localized("Köşe"), 0, 1);
      corner_->setDefaultValue(0.5);
      connect(corner_, &StudioSlider::valueEdited, this,
              [this](double v) { setField([&](PartStyle& s) { s.radius = sliderValue(v, 0.5, 0, 1); }); });
      c->addWidget(corner_);
      rows_ << localized("Köşe");
    } else {
      colorRow(localized("Dış Çizgi"), &PartStyle::border, RGBA{0, 0, 0, 1});
      const double fallback = borderFallback(part_);
      thickness_ = inkSlider(localized("Çizgi Kalınlığı"), 0, 12);
      // The same fallback goes to the slider and to sliderValue: 8 for the highlight part, 3.5 for
      // the others. If they differed, the slider's default position would be stored as an
      // override.
      thickness_->setDefaultValue(fallback);
      connect(thickness_, &StudioSlider::valueEdited, this, [this, fallback](double v) {
        setField([&](PartStyle& s) { s.borderWidth = sliderValue(v, fallback, 0, 12); });
      });
      c->addWidget(thickness_);
      rows_ << localized("Çizgi Kalınlığı");
    }
    shadow_ = new SwitchRow(localized("Gölge"));
    connect(shadow_, &QAbstractButton::toggled, this,
            [this](bool on) {
              // toggled also fires when update() sets the switch from code. Comparing with the
              // value in effect keeps that from writing the style again. Shadow is on by default,
              // so turning it on stores none and turning it off stores false.
              if (style_.get().value_or(PartStyle{}).shadow.value_or(true) != on)
                setField([&](PartStyle& s) { s.shadow = switchValue(on, true); });
            });
    c->addWidget(shadow_);
    rows_ << localized("Gölge");
    uppercase_ = new SwitchRow(localized("Büyük harf"));
    connect(uppercase_, &QAbstractButton::toggled, this,
            [this](bool on) {
              // The same guard with the opposite default: off stores none and on stores true.
              if (style_.get().value_or(PartStyle{}).uppercase.value_or(false) != on)
                setField([&](PartStyle& s) { s.uppercase = switchValue(on, false); });
            });
    c->addWidget(uppercase_);
    rows_ << localized("Büyük harf");
    // controls_ was made without a parent; adding it here gives it to the body, so it is deleted
    // together with it.
    column->addWidget(controls_);
    auto* fade = new QGraphicsOpacityEffect(controls_);
    controls_->setGraphicsEffect(fade);
    animate(controls_, "fade", 0.0, 1.0, StudioMotion::quick, [fade](const QVariant& v) {
      fade->setOpacity(v.toDouble());
      // Once fully opaque, the effect is switched off so the controls are painted directly again
      // and not through an offscreen picture.
      if (v.toDouble() >= 1) fade->setEnabled(false);
    });
  }
  column_->addWidget(body_);
}

void PartStyleEditor::update(const std::optional<PartStyle>& style) {
  // With no style, an empty one stands in, so the code below falls back field by field in both
  // cases.
  const PartStyle s = style.value_or(PartStyle{});
  if (font_) {
    // Keeps setFamily from emitting familyChanged, which would store the value just read.
    const QSignalBlocker quiet(font_);
    font_->setFamily(s.font);
  }
  // Index 0 is "Otomatik". A weight missing from the list makes findData return -1, which leaves
  // the box with no selection.
  if (weight_) weight_->setCurrentIndex(s.weight ? weight_->findData(int(*s.weight)) : 0);
  for (const auto& [title, row] : colors_) row->refresh();
  if (corner_) {
    const double v = s.radius.value_or(0.5);
    corner_->setValue(v);
    // The text puts the percent sign first, so 0.5 reads as %50 before translation.
    corner_->setValueText(localized("%%%.0f", v * 100));
  }
  if (thickness_) {
    const double v = s.borderWidth.value_or(borderFallback(part_));
    thickness_->setValue(v);
    // The number follows the app's locale, so 3.5 may appear with a decimal comma.
    thickness_->setValueText(appLocale().toString(v, 'f', 1) + QStringLiteral(" px"));
  }
  if (shadow_) {
    shadow_->setChecked(s.shadow.value_or(true));
  }
  if (uppercase_) {
    uppercase_->setChecked(s.uppercase.value_or(false));
  }
  // Qualified because this class's own update(style) hides QWidget's repaint request.
  QWidget::update();
}

void PartStyleEditor::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // A one-pixel line along the bottom edge separates this section from what lies below it.
  p.fillRect(QRectF(0, height() - 1, width(), 1), Palette::track.of(this));
}

}  // namespace pellavo
