// The title's look ("Biçim"), its box ("Kutu"), its place ("Yer") and its
// entrance ("Hareket"). Alignment keeps the box where it is on the picture:
// it changes which edge the anchor names, not where the title stands.

#include "editor/document/EditorDocument.h"
#include "editor/inspector/InspectorSections.h"
#include "studio/widgets/MenuPicker.h"
#include "studio/widgets/TintLabel.h"
#include "studio/widgets/Palette.h"
#include "editor/model/TitleScene.h"
#include "editor/window/TitlePlacementGrid.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/color/ColorField.h"
#include "studio/sceneeditor/motion/MotionPresets.h"
#include "studio/widgets/fontpicker/FontPickerButton.h"
#include "studio/widgets/SegmentedPicker.h"
#include "studio/widgets/StudioSlider.h"
#include "studio/widgets/SwitchRow.h"
#include "support/Localized.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace pellavo {
namespace {

// A label at the leading edge and its control at the trailing edge.
QWidget* labelledRow(const QString& label, QWidget* control) {
  auto* row = new QWidget;
  // The label arrives already localized, so this object name changes with the language.
  row->setObjectName(QStringLiteral("row:") + label);
  row->setMinimumHeight(24);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(8);
  h->addWidget(new TintLabel(label, 12, TintLabel::secondary()));
  h->addStretch(1);
  h->addSpacing(8);
  h->addWidget(control, 0, Qt::AlignRight | Qt::AlignVCenter);
  return row;
}

// A weight's position here is its tag in the weight menu, and weightNames in titleStyleSection
// follows the same order: tag 2 is semibold in both. A change to one list needs the same change in
// the other.
constexpr TextStyle::Weight kWeights[] = {TextStyle::Weight::regular, TextStyle::Weight::medium,
                                          TextStyle::Weight::semibold, TextStyle::Weight::bold,
                                          TextStyle::Weight::heavy};

}  // namespace

void InspectorSections::holdWhileOpen(ColorField* field) {
  // Each pick is written at once; the column waits for the panel to close
  // before it rebuilds, and until then only the chip follows.
  QPointer<ColorField> guard = field;
  // The connection and the refresh below belong to the inspector, so they may run after the field
  // is deleted; the guarded pointer tells them so. The property marks the field as open, and
  // closing it asks for the rebuild that was put off.
  connect(field, &ColorField::openChanged, this, [this, guard](bool open) {
    if (guard) guard->setProperty("holdsInspector", open);
    if (!open) scheduleBuild();
  });
  onRefresh([guard] {
    if (guard) guard->refresh();
  });
}

QWidget* InspectorSections::switchRow(const QString& label, bool on, std::function<void(bool)> action) {
  auto* row = new SwitchRow(label);
  row->setObjectName(label);
  row->setChecked(on);
  row->setMinimumHeight(24);
  // clicked comes from the user and not from setChecked, so setting the initial state above does
  // not call the action.
  connect(row, &QAbstractButton::clicked, this, [action](bool value) { action(value); });
  return row;
}

// Measures the title's box in output pixels and then makes x the edge that the new alignment
// names, as a fraction of the width. In an output 1920 wide, a box from 480 to 1440 gives 480 /
// 1920 = 0.25 for leading, 960 / 1920 = 0.5 for center and 1440 / 1920 = 0.75 for the third case.
void InspectorSections::alignTitle(EditorEdit::TitleItem& t, TextStyle::Align align, QSize output) {
  // At least 1, so that an empty output size does not lead to a division by zero below.
  const double w = std::max(output.width(), 1);
  // The layout has to be taken before the alignment changes; afterwards the old x would be read as
  // the new edge and the box would already have moved.
  const QRectF box = titleLayout(t, w, std::max(output.height(), 1)).box;
  t.style.align = align;
  const double anchor = align == TextStyle::Align::leading ? box.left()
                        : align == TextStyle::Align::center ? box.center().x()
                                                            : box.right();
  t.x = anchor / w;
}

// Single picks such as font, weight or a switch pass an empty key to writeTitle, so they are not
// joined; size and colour pass a key because they send many values in a row. The key names the
// property as well as the title, so a size drag does not join a colour change.
void InspectorSections::titleStyleSection(QVBoxLayout* column, const QUuid& id) {
  const auto title = doc_.titleItem(id);
  if (!title) return;
  auto* font = new FontPickerButton;
  font->setObjectName(QStringLiteral("titleFont"));
  font->setFamily(title->style.font);
  QPalette fontPal = font->palette();
  fontPal.setColor(QPalette::WindowText, Palette::primary(p_.appearance));
  font->setPalette(fontPal);
  connect(font, &FontPickerButton::familyChanged, this, [this, id](std::optional<QString> family) {
    // The family may be empty and is stored just as it comes.
    writeTitle(id, {}, [&](EditorEdit::TitleItem& t) { t.style.font = family; });
  });
  column->addWidget(font);
  column->addWidget(sliderRow(
      localized("Boyut"),
      [this, id] {
        const auto t = doc_.titleItem(id);
        // The fallback serves for the case that the title is gone while the slider still asks for
        // its value.
        return t ? t->style.size : 64;
      },
      [](double v) { return QString::asprintf("%.0f", v); }, 12, 300, 1,
      [this, id](double v) {
        writeTitle(id, QStringLiteral("tt-size-") + uuidText(id), [v](EditorEdit::TitleItem& t) { t.style.size = v; });
      }));

  const char* weightNames[] = {"Normal", "Orta", "Yarı kalın", "Kalın", "Çok kalın"};
  std::vector<MenuPicker::Option> weights;
  QString current;
  for (int i = 0; i < 5; ++i) {
    weights.push_back({localized(weightNames[i]), QString::number(i)});
    // A weight outside the table leaves the current tag empty.
    if (title->style.weight == kWeights[i]) current = QString::number(i);
  }
  auto* weight = new MenuPicker(weights, current);
  weight->setObjectName(QStringLiteral("titleWeight"));
  weight->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  connect(weight, &MenuPicker::chosen, this, [this, id](const QString& tag) {
    // Keeps the index inside the table whatever the tag holds: text that is no number reads as 0
    // and gives regular, and 7 would be held at 4, heavy.
    const TextStyle::Weight w = kWeights[std::clamp(tag.toInt(), 0, 4)];
    writeTitle(id, {}, [w](EditorEdit::TitleItem& t) { t.style.weight = w; });
  });
  column->addWidget(labelledRow(localized("Kalınlık"), weight));

  auto* color = new ColorField(
      QString(),
      ColorBinding{[this, id] {
                     const auto t = doc_.titleItem(id);
                     return t ? t->style.color : kOpaqueWhite;
                   },
                   [this, id](const RGBA& c) {
                     writeTitle(id, QStringLiteral("tt-color-") + uuidText(id),
                                [c](EditorEdit::TitleItem& t) { t.style.color = c; });
                   }},
      true, studio_.data());
  color->setObjectName(QStringLiteral("titleColor"));
  holdWhileOpen(color);
  column->addWidget(labelledRow(localized("Renk"), color));

  auto* align = new SegmentedPicker({QStringLiteral("text.alignleft"), QStringLiteral("text.aligncenter"),
                                     QStringLiteral("text.alignright")});
  align->setSymbols(true);
  align->setObjectName(QStringLiteral("titleAlign"));
  // The segments are matched to the enum by number, here and in the handler below, so left, center
  // and right must stay in the order of TextStyle::Align.
  align->setSelection(int(title->style.align));
  connect(align, &SegmentedPicker::picked, this, [this, id](int index) {
    const auto a = TextStyle::Align(std::clamp(index, 0, 2));
    // Read at the moment of the pick and not when the section is built, because the output size
    // may have changed in between and alignTitle works in its pixels.
    const QSize out = doc_.output();
    writeTitle(id, {}, [a, out](EditorEdit::TitleItem& t) { alignTitle(t, a, out); });
  });
  column->addWidget(labelledRow(localized("Hizalama"), align));
  column->addWidget(switchRow(localized("Büyük harf"), title->style.uppercase, [this, id](bool on) {
    writeTitle(id, {}, [on](EditorEdit::TitleItem& t) { t.style.uppercase = on; });
  }));
  column->addWidget(switchRow(localized("Gölge"), title->style.shadow, [this, id](bool on) {
    writeTitle(id, {}, [on](EditorEdit::TitleItem& t) { t.style.shadow = on; });
  }));
}

void InspectorSections::titleBoxSection(QVBoxLayout* column, const QUuid& id) {
  const auto title = doc_.titleItem(id);
  if (!title) return;
  column->addWidget(switchRow(localized("Arka kutu"), title->background.has_value(), [this, id](bool on) {
    // Switching off discards the colour, so switching on again starts from the default and not
    // from the colour used before.
    writeTitle(id, {}, [on](EditorEdit::TitleItem& t) {
      t.background = on ? std::optional(RGBA{0, 0, 0, 0.6}) : std::nullopt;
    });
  }));
  // The colour row exists only for a title that had a box when the section was built; after the
  // switch is turned on it takes a new build to appear.
  if (!title->background) return;
  auto* color = new ColorField(
      QString(),
      ColorBinding{[this, id] {
                     const auto t = doc_.titleItem(id);
                     // The same value that the switch above sets for a new box; keep the two
                     // equal.
                     return t && t->background ? *t->background : RGBA{0, 0, 0, 0.6};
                   },
                   [this, id](const RGBA& c) {
                     writeTitle(id, QStringLiteral("tt-bg-") + uuidText(id),
                                [c](EditorEdit::TitleItem& t) { t.background = c; });
                   }},
      true, studio_.data());
  color->setObjectName(QStringLiteral("titleBoxColor"));
  holdWhileOpen(color);
  column->addWidget(labelledRow(localized("Kutu rengi"), color));
}

void InspectorSections::titlePlacementSection(QVBoxLayout* column, const QUuid& id) {
  // The grid gets the id and not the title, and the slider below looks the title up for itself, so
  // this section needs no early return for a missing title.
  column->addWidget(new TitlePlacementGrid(doc_, p_, id));
  column->addWidget(sliderRow(
      localized("Satır genişliği"),
      [this, id] {
        const auto t = doc_.titleItem(id);
        // The width is stored as a fraction and shown in percent: 0.8 reads as 80 here, and a
        // slider value of 65 is written back as 0.65. The format puts the percent sign before the
        // number, as Turkish does.
        return t ? 100 * t->width : 80;
      },
      [](double v) { return localized("%%%.0f", v); }, 10, 100, 1,
      [this, id](double v) {
        writeTitle(id, QStringLiteral("tt-w-") + uuidText(id), [v](EditorEdit::TitleItem& t) { t.width = v / 100; });
      }));
}

void InspectorSections::titleMotionSection(QVBoxLayout* column, const QUuid& id) {
  const auto title = doc_.titleItem(id);
  if (!title) return;
  // Empty when the stored name is not a known preset, which the lines below treat differently from
  // a stored none.
  const std::optional<EnterPreset> motion = enterPresetFromRaw(title->motion);
  std::vector<MenuPicker::Option> options;
  // EnterPreset::custom is left out, so it can be shown when a title already has it but cannot be
  // picked from the menu.
  for (EnterPreset e : {EnterPreset::none, EnterPreset::fade, EnterPreset::up, EnterPreset::down, EnterPreset::left,
                        EnterPreset::right, EnterPreset::grow})
    options.push_back({enterPresetTitle(e), enterPresetRaw(e)});
  // The stored name stays the picker's current one, so an unknown name is
  // kept until an entry is picked, even "Yok".
  auto* picker = new MenuPicker(options, title->motion);
  picker->setObjectName(QStringLiteral("titleMotion"));
  // A name that is not among the options has no entry to take a text from, so it is set by hand:
  // an unknown name reads as none, custom as its own title. The stored name is not touched.
  if (!motion) picker->setText(enterPresetTitle(EnterPreset::none));
  else if (*motion == EnterPreset::custom) picker->setText(enterPresetTitle(EnterPreset::custom));
  connect(picker, &MenuPicker::chosen, this, [this, id](const QString& raw) {
    writeTitle(id, {}, [raw](EditorEdit::TitleItem& t) { t.motion = raw; });
  });
  column->addWidget(picker);
  // With no entrance, or one that is not known, there is no duration to set.
  if (!motion || *motion == EnterPreset::none) return;
  // The entrance may take up to half the title's length, held between 0.2 and 2 s. A title of 3 s
  // allows 1.5, one of 10 s allows 2, and one of 0.3 s gets 0.2 instead of 0.15, which keeps the
  // upper end above the slider's lowest value of 0.1.
  const double upper = std::max(0.2, std::min(2.0, 0.5 * title->length));
  column->addWidget(sliderRow(
      localized("Süre"),
      [this, id] {
        const auto t = doc_.titleItem(id);
        return t ? t->motionTime : 0.5;
      },
      [](double v) { return localized("%.2f sn", v); }, 0.1, upper, 0.05,
      [this, id](double v) {
        writeTitle(id, QStringLiteral("tt-mt-") + uuidText(id), [v](EditorEdit::TitleItem& t) { t.motionTime = v; });
      }));
}

}  // namespace pellavo
