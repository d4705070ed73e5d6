/*
 * Edits a text style through a binding and keeps no copy of the style. Each control changes its
 * own field through the binding, and refresh() reads the style once to set the controls. Because
 * refresh() runs while the controls are connected, the weight, upper-case and shadow controls
 * listen to signals that programmatic changes do not emit, and the font handler drops a family
 * that is already stored. Only the size slider's handler calls refresh() itself; a style changed
 * elsewhere shows up here after a call from outside.
 */
#include "studio/sceneeditor/inspector/TextStyleEditor.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/color/ColorField.h"
#include "studio/widgets/inspector/InspectorBlocks.h"
#include "studio/widgets/fontpicker/FontPickerButton.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SegmentedPicker.h"
#include "studio/widgets/StudioSlider.h"
#include "studio/widgets/SwitchRow.h"
#include "support/Localized.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {

namespace {

// The order must match the titles added to weight_, since the entry index selects from this table;
// kAligns is tied to the order of its symbols in the same way.
constexpr TextStyle::Weight kOffered[] = {TextStyle::Weight::regular, TextStyle::Weight::medium,
                                          TextStyle::Weight::bold};
constexpr TextStyle::Align kAligns[] = {TextStyle::Align::leading, TextStyle::Align::center,
                                        TextStyle::Align::trailing};

}  // namespace

int TextStyleEditor::weightEntry(TextStyle::Weight weight) {
  for (int i = 0; i < 3; ++i)
    if (kOffered[i] == weight) return i;
  // -1 is the combo box's index for no entry, so refresh() shows the placeholder dash for a weight
  // outside the table and leaves the stored weight alone.
  return -1;
}

TextStyleEditor::TextStyleEditor(ValueBinding<TextStyle> style, bool compact, Switcher* sw, QWidget* parent)
    : QWidget(parent), style_(std::move(style)) {
  setObjectName(QStringLiteral("textStyleEditor"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  size_ = inkSlider(localized("Yazı Boyutu"), 16, 200, this);
  size_->setDefaultValue(64);
  size_->setMinimumHeight(size_->sizeHint().height());
  connect(size_, &StudioSlider::valueEdited, this, [this](double v) {
    style_.edit([v](TextStyle& s) { s.size = v; });
    // The slider's value text is set only in refresh(), so the number follows an edit through this
    // call.
    refresh();
  });
  column->addWidget(size_);

  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  color_ = new ColorField(QString(),
                          ColorBinding{[this] { return style_.get().color; },
                                       [this](const RGBA& c) { style_.edit([&c](TextStyle& s) { s.color = c; }); }},
                          true, sw, this);
  row->addWidget(color_);
  weight_ = new QComboBox(this);
  weight_->addItems({localized("İnce"), localized("Normal"), localized("Kalın")});
  weight_->setPlaceholderText(QStringLiteral("—"));
  weight_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  weight_->setFont(gfx::uiFont(12));
  // activated fires for a user's choice, while currentIndexChanged would also fire when refresh()
  // sets the index.
  connect(weight_, &QComboBox::activated, this, [this](int index) {
    if (index < 0 || index > 2) return;
    style_.edit([index](TextStyle& s) { s.weight = kOffered[index]; });
  });
  row->addWidget(weight_);
  if (!compact) {
    align_ = new SegmentedPicker(
        {gfx::symbol("text.alignleft"), gfx::symbol("text.aligncenter"), gfx::symbol("text.alignright")}, this);
    align_->setSymbols(true);
    connect(align_, &SegmentedPicker::picked, this, [this](int index) {
      style_.edit([index](TextStyle& s) { s.align = kAligns[index]; });
    });
    row->addWidget(align_);
  }
  row->addStretch(1);
  column->addLayout(row);

  font_ = new FontPickerButton(this);
  connect(font_, &FontPickerButton::familyChanged, this, [this](std::optional<QString> family) {
    if (style_.get().font == family) return;
    style_.edit([&family](TextStyle& s) { s.font = family; });
  });
  column->addWidget(font_);

  auto* switches = new QWidget(this);
  auto* switchColumn = new QVBoxLayout(switches);
  switchColumn->setContentsMargins(0, 0, 0, 0);
  switchColumn->setSpacing(8);
  uppercase_ = new SwitchRow(localized("Büyük Harf"), switches);
  uppercase_->setCheckable(true);
  connect(uppercase_, &SwitchRow::clicked, this, [this](bool on) { style_.edit([on](TextStyle& s) { s.uppercase = on; }); });
  switchColumn->addWidget(uppercase_);
  shadow_ = new SwitchRow(localized("Yazı Gölgesi"), switches);
  shadow_->setCheckable(true);
  connect(shadow_, &SwitchRow::clicked, this, [this](bool on) { style_.edit([on](TextStyle& s) { s.shadow = on; }); });
  switchColumn->addWidget(shadow_);
  more_ = new MoreSection(localized("Diğer Seçenekler"), switches, this);
  column->addWidget(more_);
  refresh();
}

void TextStyleEditor::refresh() {
  const TextStyle s = style_.get();
  size_->setValue(s.size);
  // The text drops the fraction instead of rounding, so 64.9 reads 64; the stored size keeps its
  // fraction.
  size_->setValueText(QString::number(static_cast<long long>(std::trunc(s.size))));
  color_->refresh();
  weight_->setCurrentIndex(weightEntry(s.weight));
  // align_ is null when compact; the stored alignment is then neither shown nor changed here.
  if (align_)
    for (int i = 0; i < 3; ++i)
      if (kAligns[i] == s.align) align_->setSelection(i);
  if (font_->family() != s.font) font_->setFamily(s.font);
  uppercase_->setChecked(s.uppercase);
  shadow_->setChecked(s.shadow);
}

}  // namespace pellavo
