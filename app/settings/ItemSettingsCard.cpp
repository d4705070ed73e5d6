/*
 * Turns a list of kit settings into controls and carries each edit back to the settings store.
 * build() makes the rows, reading current values through stored() and the shown… functions, which
 * fall back to the package value when nothing usable is stored. An edit passes a stored… function,
 * which gives nothing for a default value, and then write(), which hands the result to the store
 * and calls the listeners. The reset control exists only while the item has stored values, so
 * write() queues a new build() when the two disagree. A build replaces the whole body, so pointers
 * to its controls last until the next one.
 */
#include "app/settings/ItemSettingsCard.h"

#include "app/settings/MomentsSettings.h"
#include "app/settings/SettingsBlocks.h"
#include "app/settings/SettingsControls.h"
#include "kits/library/ItemSettings.h"
#include "kits/validation/KitReport.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/color/ColorField.h"
#include "studio/widgets/color/RecentColors.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {

namespace {

// How close a number must be to the package value to count as the same; doubles that went through
// a slider seldom match exactly.
constexpr double kSameValue = 0.00001;

// Splits text at grapheme boundaries, so a letter with its combining accent, or an emoji of
// several code points, is one entry. limitedText counts and cuts by these entries and so can't
// split a character in the middle.
QStringList cardGraphemes(const QString& text) {
  QStringList out;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int start = 0;
  for (int end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
    if (end > start) out << text.mid(start, end - start);
    start = end;
  }
  return out;
}

// Judges by the first code point alone. That is enough for CR LF, which is a single grapheme
// starting with CR and so becomes one space in limitedText, not two.
bool breaksLine(const QString& grapheme) {
  const char32_t c = grapheme.isEmpty() ? 0 : QStringView(grapheme).toUcs4().value(0);
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// A stored number that is present and finite; anything else counts as missing.
std::optional<double> finiteNumber(const QJsonValue& stored) {
  // JSON booleans aren't doubles, so they are taken first: a stored true reads as 1 and passes the
  // 0.5 mark in shownToggle. A string such as "1" counts as missing.
  if (stored.isBool()) return stored.toBool() ? 1.0 : 0.0;
  if (!stored.isDouble()) return std::nullopt;
  const double v = stored.toDouble();
  return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

}  // namespace

// With a package value of 1, an edit to 1.000001 differs by less than kSameValue and gives none;
// 1.01 is stored. NaN and infinity give none as well, so they never reach the store from here.
std::optional<QJsonValue> ItemSettingsCard::storedNumber(const KitSetting& setting, double value) {
  if (!std::isfinite(value) || std::abs(value - setting.number) < kSameValue) return std::nullopt;
  return QJsonValue(value);
}

// Compares the six-digit texts, not the components, so differences too small for eight bits
// vanish: red at 0.2 and at 0.2001 both become 33.
std::optional<QJsonValue> ItemSettingsCard::storedColor(const KitSetting& setting, const QColor& color) {
  const QString text = colorText(color);
  if (text == setting.color) return std::nullopt;
  return QJsonValue(text);
}

// Limits first and compares after, so a text that equals the package's once it is cut counts as
// the default.
std::optional<QJsonValue> ItemSettingsCard::storedText(const KitSetting& setting, const QString& text) {
  const QString kept = limitedText(setting, text);
  if (kept == setting.string) return std::nullopt;
  return QJsonValue(kept);
}

// Sound on is the default and needs no key; only the switched-off state is written.
std::optional<QJsonValue> ItemSettingsCard::storedSound(bool on) {
  if (on) return std::nullopt;
  return QJsonValue(false);
}

std::optional<QJsonValue> ItemSettingsCard::storedLevel(double level) {
  if (!std::isfinite(level) || level > 0.995) return std::nullopt;
  return QJsonValue(std::clamp(level, 0.0, 1.0));
}

// The stored number comes back as it is, even outside the slider's range; makeControl decides how
// to show it.
double ItemSettingsCard::shownNumber(const KitSetting& setting, const QJsonValue& stored) {
  return finiteNumber(stored).value_or(setting.number);
}

// Rounds to the nearest option and keeps the index inside the list. With three options a stored
// 1.6 gives 2, 7 gives 2 and -3 gives 0. The clamp to a billion either way comes before the cast,
// because converting a double too large for int is undefined. With no options the upper bound is
// -1 and the outer max still returns 0.
int ItemSettingsCard::shownChoice(const KitSetting& setting, const QJsonValue& stored) {
  const auto* choice = std::get_if<KitSetting::Choice>(&setting.kind);
  const int count = choice ? int(choice->options.size()) : 0;
  double v = finiteNumber(stored).value_or(setting.number);
  if (!std::isfinite(v)) v = 0;
  const double rounded = std::round(std::clamp(v, -1.0e9, 1.0e9));
  return std::max(0, std::min(count - 1, int(rounded)));
}

// Exactly 0.5 counts as off.
bool ItemSettingsCard::shownToggle(const KitSetting& setting, const QJsonValue& stored) {
  return finiteNumber(stored).value_or(setting.number) > 0.5;
}

// The package colour stands in only when no string is stored. A string that doesn't parse, stored
// or from the package, shows as white.
QColor ItemSettingsCard::shownColor(const KitSetting& setting, const QJsonValue& stored) {
  const QString text = stored.isString() ? stored.toString() : setting.color;
  if (const auto rgba = parseHexColor(text)) return QColor::fromRgbF(float(rgba->r), float(rgba->g), float(rgba->b));
  return QColor(0xFF, 0xFF, 0xFF);
}

// An empty stored text is still a string, so a field the user has cleared stays empty and doesn't
// return to the package text.
QString ItemSettingsCard::shownText(const KitSetting& setting, const QJsonValue& stored) {
  return stored.isString() ? stored.toString() : setting.string;
}

// toRgb() first brings colours held in another model, such as HSV, to red, green and blue. A
// component of 0.5 gives 127.5, rounds to 128 and is written as 80. Opacity is dropped.
QString ItemSettingsCard::colorText(const QColor& color) {
  const auto part = [](float c) { return int(std::round(std::clamp(double(c), 0.0, 1.0) * 255)); };
  const QColor rgb = color.toRgb();
  return QString::asprintf("#%02X%02X%02X", part(rgb.redF()), part(rgb.greenF()), part(rgb.blueF()));
}

// A line break turned into a space still uses up one of the allowed characters: with a limit of 3
// and `lines` off, "ab", a break and "cd" become "ab" and a space. A setting of another kind gets
// a limit of 24.
QString ItemSettingsCard::limitedText(const KitSetting& setting, const QString& text) {
  const auto* kind = std::get_if<KitSetting::Text>(&setting.kind);
  const int max = kind ? kind->max : 24;
  QString out;
  int count = 0;
  for (const QString& g : cardGraphemes(text)) {
    if (count >= max) break;
    out += !setting.lines && breaksLine(g) ? QStringLiteral(" ") : g;
    ++count;
  }
  return out;
}

QString ItemSettingsCard::numberText(double value) { return localizedNumber(value, 2); }

// `store` is kept by reference and must outlive the card. The layout has to exist before build(),
// which adds the body to it.
ItemSettingsCard::ItemSettingsCard(ItemSettings& store, QString itemID, std::vector<KitSetting> settings,
                                   Options options, std::function<void()> changed, Switcher* sw, QWidget* parent)
    : QWidget(parent), store_(store), itemID_(std::move(itemID)), settings_(std::move(settings)), options_(options),
      changed_(std::move(changed)), sw_(sw) {
  setObjectName(QStringLiteral("itemSettingsCard"));
  // The card's colour fields keep their recent colours where the item's settings are kept.
  new RecentColors(store_.defaults(), this);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  build();
}

// Undefined when the key isn't stored, which the shown… functions take as a sign to use the
// package value.
QJsonValue ItemSettingsCard::stored(const QString& key) const {
  std::lock_guard guard(store_.lock);
  return store_.value(itemID_, key);
}

// The lock covers the change to the store alone; both callbacks run after it is released. A value
// of none stands for the default.
void ItemSettingsCard::write(const QString& key, const std::optional<QJsonValue>& value, bool redraw) {
  {
    std::lock_guard guard(store_.lock);
    store_.set(itemID_, key, value);
  }
  if (store_.onChange) store_.onChange();
  if (changed_) changed_();
  // Drawn again one turn later: the control that wrote may be the one that goes.
  if (redraw) QTimer::singleShot(0, this, [this] { build(); });
  else if (!colourOpen_ && !reset_ != store_.values(itemID_).isEmpty()) QTimer::singleShot(0, this, [this] { build(); });
}

// Goes for all of the item's keys, sound and level included, since they are kept under the same
// id. The build waits a turn because the clicked button sits in the body that is about to be
// replaced.
void ItemSettingsCard::resetAll() {
  {
    std::lock_guard guard(store_.lock);
    store_.clear(itemID_);
  }
  if (store_.onChange) store_.onChange();
  if (changed_) changed_();
  QTimer::singleShot(0, this, [this] { build(); });
}

// Null for an unknown id. Don't keep the pointer: the next build() clears the map and deletes the
// old controls.
QWidget* ItemSettingsCard::controlFor(const QString& settingID) const {
  const auto it = controls_.find(settingID);
  return it == controls_.end() ? nullptr : it->second;
}

// Makes the control for every kind but the toggle, which build() makes itself and for which this
// returns null. The handlers capture the setting by value, so they don't depend on the caller's
// reference.
QWidget* ItemSettingsCard::makeControl(const KitSetting& s, QWidget* parent) {
  const QString key = s.id;
  const QJsonValue value = stored(key);
  if (const auto* slider = std::get_if<KitSetting::Slider>(&s.kind)) {
    auto* control = new QWidget(parent);
    auto* line = new QHBoxLayout(control);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto* bar = new SettingsSmallSlider(slider->min, slider->max, options_.compact ? 140 : 170, control);
    const double shown = shownNumber(s, value);
    bar->setValue(shown);
    // Compact cards clamp the number beside the bar to the range: with a range of 0 to 10 and a
    // stored 12 they show 10, the full card shows 12. The stored value stays as it is until an
    // edit.
    const double text = options_.compact ? std::clamp(shown, slider->min, slider->max) : shown;
    auto* number = new ToneLabel(numberText(text), 12, ToneLabel::Tone::secondary, control);
    number->setFont(gfx::uiFont(12, gfx::UiWeight::medium));
    number->setFixedWidth(44);
    number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(bar);
    line->addWidget(number);
    connect(bar, &SettingsSmallSlider::valueEdited, this, [this, s, bar, number](double v) {
      bar->setValue(v);
      number->setText(numberText(v));
      write(s.id, storedNumber(s, v), false);
    });
    return control;
  }
  if (const auto* choice = std::get_if<KitSetting::Choice>(&s.kind)) {
    auto* box = new QComboBox(parent);
    box->setMinimumWidth(90);
    box->setMaximumWidth(176);
    setSettingsControlSize(box, ControlSize::small);
    for (int i = 0; i < choice->options.size(); ++i) box->addItem(choice->options[i], i);
    box->setCurrentIndex(shownChoice(s, value));
    // The option's index is what gets stored, as a number. `activated` is sent for the user's
    // choice and not by setCurrentIndex, so filling the box writes nothing.
    connect(box, &QComboBox::activated, this, [this, s](int index) { write(s.id, storedNumber(s, index), false); });
    return box;
  }
  if (std::holds_alternative<KitSetting::Color>(s.kind)) {
    // Kit colours are stored as six digits: the panel offers no opacity.
    ColorBinding color{[this, s] {
                         const QColor c = shownColor(s, stored(s.id));
                         return RGBA{c.redF(), c.greenF(), c.blueF(), 1};
                       },
                       [this, s](const RGBA& c) {
                         write(s.id, storedColor(s, QColor::fromRgbF(float(c.r), float(c.g), float(c.b))), false);
                       }};
    auto* field = new ColorField(QString(), std::move(color), false, sw_, parent);
    field->setAccessibleName(s.name);
    // The card is drawn again only once the panel closes, which would go with the field.
    connect(field, &ColorField::openChanged, this, [this](bool open) {
      colourOpen_ = open;
      // Makes up for the check write() skips while the panel is open: if the first edit gave the
      // item a stored value, the reset control appears now.
      if (!open && !reset_ != store_.values(itemID_).isEmpty()) QTimer::singleShot(0, this, [this] { build(); });
    });
    return field;
  }
  if (const auto* text = std::get_if<KitSetting::Text>(&s.kind)) {
    const QString current = shownText(s, value);
    if (s.lines) {
      auto* edit = new QPlainTextEdit(current, parent);
      edit->setFixedHeight(72);
      // textChanged is also sent by setPlainText, so cutting the text runs this handler again from
      // inside. The inner call finds the text within its limit, writes it and ends the loop; the
      // outer one then writes the same text once more. setPlainText also puts the cursor at the
      // start, hence the move to the end.
      connect(edit, &QPlainTextEdit::textChanged, this, [this, s, edit] {
        const QString kept = limitedText(s, edit->toPlainText());
        if (kept != edit->toPlainText()) {
          edit->setPlainText(kept);
          edit->moveCursor(QTextCursor::End);
        }
        write(s.id, storedText(s, kept), false);
      });
      return edit;
    }
    auto* field = new QLineEdit(current, parent);
    // A text longer than the field shows its start, where it is read from, not its end.
    field->setCursorPosition(0);
    field->setMinimumWidth(120);
    field->setMaximumWidth(176);
    setSettingsControlSize(field, ControlSize::small);
    field->setAccessibleName(s.name);
    field->setPlaceholderText(text->sceneWhenEmpty && s.string.isEmpty() ? localized("Sahnenin adı") : s.string);
    if (text->sceneWhenEmpty) field->setToolTip(localized("Boş bırakırsan sahnenin adı yazılır."));
    // Unlike textChanged, textEdited isn't sent by setText, so putting the shortened text back
    // doesn't call this again.
    connect(field, &QLineEdit::textEdited, this, [this, s, field](const QString& typed) {
      const QString kept = limitedText(s, typed);
      if (kept != typed) field->setText(kept);
      write(s.id, storedText(s, kept), false);
    });
    return field;
  }
  return nullptr;
}

void ItemSettingsCard::build() {
  // Hidden at once so the old and new bodies don't show together; deletion waits for the event
  // loop.
  if (body_) {
    body_->hide();
    body_->deleteLater();
  }
  controls_.clear();
  // These pointers stand for rows that may not come back, and showsReset(), showsSoundRows() and
  // showsLevel() answer from them, so they are cleared before the rows are made.
  reset_ = sound_ = level_ = nullptr;
  const bool hasValues = !store_.values(itemID_).isEmpty();
  if (options_.compact) {
    body_ = new QWidget(this);
    auto* list = new QVBoxLayout(body_);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(13);
    for (const KitSetting& s : settings_) {
      auto* block = new QWidget(body_);
      auto* stack = new QVBoxLayout(block);
      stack->setContentsMargins(0, 0, 0, 0);
      stack->setSpacing(4);
      auto* label = new ToneLabel(s.name, 11.5, ToneLabel::Tone::secondary, block);
      label->setFont(gfx::uiFont(11.5, gfx::UiWeight::medium));
      label->setWordWrap(true);
      if (std::holds_alternative<KitSetting::Toggle>(s.kind)) {
        auto* row = new QWidget(block);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto* sw = new SettingsSwitch(row);
        sw->setCheckable(true);
        setSettingsControlSize(sw, ControlSize::mini);
        // Set before the connection is made; `toggled` is also sent by setChecked and would
        // otherwise write to the store during a build.
        sw->setChecked(shownToggle(s, stored(s.id)));
        connect(sw, &QAbstractButton::toggled, this, [this, s](bool on) { write(s.id, storedNumber(s, on ? 1 : 0), false); });
        line->addWidget(label, 1);
        line->addWidget(sw);
        controls_[s.id] = sw;
        stack->addWidget(row);
      } else {
        stack->addWidget(label);
        if (QWidget* control = makeControl(s, block)) {
          controls_[s.id] = control;
          stack->addWidget(control);
        }
      }
      if (!s.note.isEmpty()) {
        auto* note = new ToneLabel(s.note, 11, ToneLabel::Tone::secondary, block);
        note->setWordWrap(true);
        stack->addWidget(note);
      }
      list->addWidget(block);
    }
    if (hasValues) {
      auto* button = new QPushButton(localized("Varsayılana Dön"), body_);
      setSettingsControlSize(button, ControlSize::small);
      connect(button, &QPushButton::clicked, this, &ItemSettingsCard::resetAll);
      list->addWidget(button, 0, Qt::AlignLeft);
      reset_ = button;
    }
    column_->addWidget(body_);
    // The compact form ends here, so the sound and level rows below belong to the full card alone.
    return;
  }
  auto* card = new SettingsCard(this);
  body_ = card;
  for (const KitSetting& s : settings_) {
    const std::optional<QString> note = s.note.isEmpty() ? std::nullopt : std::optional<QString>(s.note);
    if (std::holds_alternative<KitSetting::Toggle>(s.kind)) {
      auto* toggle = new SettingsToggle(s.name, note, shownToggle(s, stored(s.id)));
      connect(toggle, &SettingsToggle::toggled, this, [this, s](bool on) { write(s.id, storedNumber(s, on ? 1 : 0), false); });
      controls_[s.id] = toggle;
      card->addRow(toggle);
      continue;
    }
    const auto* text = std::get_if<KitSetting::Text>(&s.kind);
    if (text && s.lines) {
      auto* block = new QWidget;
      auto* stack = new QVBoxLayout(block);
      stack->setContentsMargins(14, 10, 14, 10);
      stack->setSpacing(6);
      stack->addWidget(new ToneLabel(s.name, 13, ToneLabel::Tone::primary, block));
      QWidget* edit = makeControl(s, block);
      controls_[s.id] = edit;
      stack->addWidget(edit);
      if (note) {
        auto* n = new ToneLabel(*note, 11.5, ToneLabel::Tone::secondary, block);
        n->setWordWrap(true);
        n->setTextInteractionFlags(Qt::TextSelectableByMouse);
        stack->addWidget(n);
      }
      card->addRow(block);
      continue;
    }
    std::optional<QString> rowNote = note;
    // Colour rows in the full card go without the setting's note; the compact form above still
    // shows it.
    if (std::holds_alternative<KitSetting::Color>(s.kind)) rowNote.reset();
    if (text && !note && s.string.isEmpty() && text->sceneWhenEmpty)
      rowNote = localized("Boş bırakırsan sahnenin adı yazılır.");
    QWidget* control = makeControl(s, nullptr);
    controls_[s.id] = control;
    card->addRow(new SettingsRow(s.name, rowNote, control));
  }
  if (options_.hasSound) {
    const bool on = store_.soundOn(itemID_);
    auto* sound = new SettingsToggle(localized("Ses"), localized("Kapalıyken bu öğe sessiz oynar."), on);
    // Asks for a redraw because the level row below exists only while sound is on.
    connect(sound, &SettingsToggle::toggled, this, [this](bool next) {
      write(QString::fromLatin1(ItemSettings::kSoundKey), storedSound(next), true);
    });
    card->addRow(sound);
    sound_ = sound;
    if (options_.soundLevel && on) {
      auto* control = new QWidget;
      auto* line = new QHBoxLayout(control);
      line->setContentsMargins(0, 0, 0, 0);
      line->setSpacing(10);
      auto* bar = new SettingsSmallSlider(0, 1, 170, control);
      // The level runs from 0 to 1 and is shown as a rounded percentage: 0.404 reads as 40.
      const double level = store_.level(itemID_);
      bar->setValue(level);
      auto* percent = new ToneLabel(localized("%%%lld", qlonglong(std::round(level * 100))), 12,
                                    ToneLabel::Tone::secondary, control);
      percent->setFont(gfx::uiFont(12, gfx::UiWeight::medium));
      percent->setFixedWidth(44);
      percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      line->addWidget(bar);
      line->addWidget(percent);
      connect(bar, &SettingsSmallSlider::valueEdited, this, [this, bar, percent](double v) {
        bar->setValue(v);
        percent->setText(localized("%%%lld", qlonglong(std::round(v * 100))));
        write(QString::fromLatin1(ItemSettings::kLevelKey), storedLevel(v), false);
      });
      auto* row = new SettingsRow(localized("Ses düzeyi"), std::nullopt, control);
      card->addRow(row);
      level_ = row;
    }
  }
  // Any stored key brings this row, a changed sound or level as much as a setting.
  if (hasValues) {
    auto* button = new QPushButton(localized("Varsayılana Dön"));
    setSettingsControlSize(button, ControlSize::small);
    connect(button, &QPushButton::clicked, this, &ItemSettingsCard::resetAll);
    auto* row = new SettingsRow(localized("Varsayılanlar"), localized("Paketin kendi değerlerine döner."), button);
    card->addRow(row);
    reset_ = row;
  }
  column_->addWidget(card);
}

}  // namespace pellavo
