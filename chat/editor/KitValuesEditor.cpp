/*
 * Turns a list of declared settings into controls and ties each to a map of values. A control gets
 * a handler that writes the user's change and an entry in refreshers_ that reads the stored value
 * back, while the kitcontrol functions convert between stored and shown values. refresh() runs the
 * refreshers without writing anything. write() does not re-read the controls, so that is up to the
 * owner's set callback.
 */
#include "chat/editor/KitValuesEditor.h"

#include "chat/editor/ChatBoxEditing.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/color/ColorField.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioSlider.h"
#include "studio/widgets/SwitchRow.h"
#include "studio/widgets/TintLabel.h"
#include "support/Localized.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {

namespace {

// Names come from kits: shown as plain text.
QLabel* plainLabel(const QString& text, QWidget* parent) {
  return new TintLabel(text, 11.5, TintLabel::secondary(), parent, gfx::UiWeight::medium);
}

QString numberText(double v) { return localizedNumber(v, 2); }

}  // namespace

// Handlers and refreshers hold copies of their setting, so they do not depend on the loop variable
// or on settings_ staying put. Both binding callbacks must be set: the constructor reads through
// one at its end, and edits go through both.
KitValuesEditor::KitValuesEditor(std::vector<ChatLookSetting> settings, Binding binding, Switcher* sw, QWidget* parent)
    : QWidget(parent), settings_(std::move(settings)), binding_(std::move(binding)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  for (const ChatLookSetting& setting : settings_) {
    switch (setting.type) {
      case ChatLookSetting::Type::slider: {
        auto* slider = inkSlider(setting.name, setting.min, setting.max, this);
        slider->setDefaultValue(setting.number);
        connect(slider, &StudioSlider::valueEdited, this, [this, setting, slider](double v) {
          slider->setValueText(numberText(v));
          // sliderWrite() yields no value when the position is practically the default: with a
          // default of 10, 10.000001 removes the entry while 12 is stored.
          write(setting, kitcontrol::sliderWrite(v, setting));
        });
        refreshers_.push_back([setting, slider](const KitValues& values) {
          // The stored number is fitted to the range for display only: 50 on a slider from 0 to 20
          // shows as 20, and the map keeps 50 until the user moves the slider.
          const double v = kitcontrol::sliderValue(kitcontrol::stored(values, setting), setting);
          slider->setValue(v);
          slider->setValueText(numberText(v));
        });
        column->addWidget(slider);
        break;
      }
      case ChatLookSetting::Type::choice: {
        auto* row = new QHBoxLayout;
        row->addWidget(plainLabel(setting.name, this));
        row->addStretch(1);
        auto* box = new QComboBox(this);
        for (const QString& option : setting.options) box->addItem(option);
        // `activated` is emitted for a user's choice and not by setCurrentIndex(), so refreshing
        // the box does not write the value back.
        connect(box, &QComboBox::activated, this,
                [this, setting](int i) { write(setting, kitcontrol::choiceWrite(i, setting)); });
        refreshers_.push_back([setting, box](const KitValues& values) {
          const auto position = kitcontrol::choicePosition(kitcontrol::stored(values, setting), setting);
          // An index of -1 shows no option, as when position 3 is stored for a list of three.
          box->setCurrentIndex(position ? *position : -1);
        });
        row->addWidget(box);
        column->addLayout(row);
        break;
      }
      case ChatLookSetting::Type::text: {
        column->addWidget(plainLabel(setting.name, this));
        auto* field = new QLineEdit(this);
        field->setPlaceholderText(setting.name);
        // Without a positive maximum the field keeps Qt's own length limit.
        if (setting.max > 0) field->setMaxLength(int(setting.max));
        // `textEdited` leaves out changes made with setText(), so the refresher below cannot set
        // off another write.
        connect(field, &QLineEdit::textEdited, this,
                [this, setting](const QString& text) { write(setting, kitcontrol::textWrite(text, setting)); });
        refreshers_.push_back([setting, field](const KitValues& values) {
          const QString text = kitcontrol::textValue(kitcontrol::stored(values, setting), setting);
          // A keystroke can lead straight back here through the owner's refresh. Setting the same
          // text again would move the cursor to the end while the user is typing in the middle, so
          // equal text is left alone.
          if (field->text() != text) field->setText(text);
        });
        column->addWidget(field);
        break;
      }
      case ChatLookSetting::Type::color: {
        auto* row = new QHBoxLayout;
        row->addWidget(plainLabel(setting.name, this));
        row->addStretch(1);
        // Look colours are stored as six digits: the panel offers no opacity.
        ColorBinding color{[this, setting] {
                             // Reads the binding whenever the field asks, not the map handed to
                             // the refreshers. That is why the refresher for this control ignores
                             // its argument and just tells the field to refresh.
                             const QColor c = kitcontrol::colorValue(kitcontrol::stored(binding_.get(), setting), setting);
                             return RGBA{c.redF(), c.greenF(), c.blueF(), 1};
                           },
                           [this, setting](const RGBA& c) {
                             write(setting, kitcontrol::colorWrite(QColor::fromRgbF(float(c.r), float(c.g), float(c.b)),
                                                                   setting));
                           }};
        auto* field = new ColorField(QString(), std::move(color), false, sw, this);
        field->setAccessibleName(setting.name);
        refreshers_.push_back([field](const KitValues&) { field->refresh(); });
        row->addWidget(field);
        column->addLayout(row);
        break;
      }
      case ChatLookSetting::Type::toggle: {
        auto* toggle = new SwitchRow(setting.name, this);
        toggle->setCheckable(true);
        // Switches are stored as flags, and the default is a number read as on or off: a default
        // of 0.7 counts as on, so switching on removes the entry and switching off stores false.
        connect(toggle, &SwitchRow::clicked, this,
                [this, setting](bool on) { write(setting, kitcontrol::toggleWrite(on, setting)); });
        refreshers_.push_back([setting, toggle](const KitValues& values) {
          toggle->setChecked(kitcontrol::toggleValue(kitcontrol::stored(values, setting), setting));
        });
        column->addWidget(toggle);
        break;
      }
    }
  }
  // Gives the new controls their first values; until now they show nothing from the map.
  refresh();
}

void KitValuesEditor::refresh() {
  const KitValues values = binding_.get();
  for (const auto& r : refreshers_) r(values);
}

// No value means the setting is back at its default. The caller's set callback receives the whole
// map, including the entries of settings that were not touched.
void KitValuesEditor::write(const ChatLookSetting& setting, const std::optional<KitValue>& value) {
  KitValues values = binding_.get();
  kitcontrol::write(values, setting, value);
  binding_.set(values);
}

}  // namespace pellavo
