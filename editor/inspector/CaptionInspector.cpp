// The captions: the "Altyazı" section with the captions' look (shown for the
// project when it has caption words, and under a selected caption line), the
// caption line's own text, timing and removal, and the caption text editor
// that the section opens over the window.

#include "editor/document/EditorDocument.h"
#include "editor/inspector/InspectorSections.h"
#include "editor/model/EditorUtilities.h"
#include "studio/widgets/MenuPicker.h"
#include "studio/widgets/PaintedButton.h"
#include "studio/widgets/TintLabel.h"
#include "studio/widgets/Palette.h"
#include "editor/model/TitlePreset.h"
#include "editor/window/CaptionTextEditor.h"
#include "editor/window/EditorNotices.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/InWindowSheet.h"
#include "studio/widgets/StudioSlider.h"
#include "studio/widgets/SwitchRow.h"
#include "support/Localized.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace pellavo {
namespace {

using Style = EditorEdit::CaptionStyle;

// One round button of the "Vurgu" row: the accent it stores, the untranslated name that ends the
// button's object name, and the colour it is painted in.
struct AccentSwatch {
  Style::Accent accent;
  const char* name;
  QColor colour;
};
// The table's order is the order of the buttons from left to right; an accent missing here could
// not be picked.
const AccentSwatch kAccents[] = {
    {Style::Accent::yellow, "yellow", QColor::fromRgbF(1, 0.84f, 0.2f)},
    {Style::Accent::green, "green", QColor::fromRgbF(0.35f, 0.93f, 0.45f)},
    {Style::Accent::cyan, "cyan", QColor::fromRgbF(0.3f, 0.85f, 1)},
    {Style::Accent::pink, "pink", QColor::fromRgbF(1, 0.42f, 0.72f)},
    {Style::Accent::none, "none", QColor(Qt::white)},
};

// The name does double duty: it is the tag of the preset's menu entry and the key by which
// captionPresetRow finds the preset again once the picker reports a choice. It must therefore be
// unique and stay untranslated; the visible title comes from captionPresetTitle.
struct PresetName {
  Style::Preset preset;
  const char* name;
};
const PresetName kPresets[] = {{Style::Preset::classic, "classic"},
                               {Style::Preset::bold, "bold"},
                               {Style::Preset::clean, "clean"},
                               {Style::Preset::box, "box"}};

// Gives the tag that marks the current entry of the picker; a preset absent from kPresets gives an
// empty string, which matches no entry.
QString presetName(Style::Preset preset) {
  for (const PresetName& p : kPresets)
    if (p.preset == preset) return QString::fromLatin1(p.name);
  return {};
}

// The checked state is set before a caller connects anything, and callers listen to clicked, which
// Qt emits for a user's press but not for setChecked, so building the row never writes to the
// document.
SwitchRow* captionSwitch(const QString& title, bool on) {
  auto* s = new SwitchRow(title);
  s->setObjectName(title);
  s->setFont(gfx::uiFont(12));
  s->setChecked(on);
  return s;
}

// The stretch after the label pushes whatever the caller adds next to the right edge. The layout
// has no parent until the caller puts it in a column.
QHBoxLayout* captionLabelledRow(const QString& title) {
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  row->addWidget(new TintLabel(title, 12, TintLabel::secondary()), 0, Qt::AlignVCenter);
  row->addStretch(1);
  return row;
}

}  // namespace

// Besides adding the fold section, each call ties the caption text editor to this column: it sets
// up the listener for requests and remakes an open sheet whose tones no longer match the panel's.
void InspectorSections::captionSection(QVBoxLayout* column) {
  // The request of "pellavo.editor.captionText" is heard only while an "Altyazı" section is on screen.
  if (QWidget* body = column->parentWidget()) {
    // The listener is a child of the column's widget and the context of the connection, so the
    // connection ends with that widget when the column is replaced. Its object name matters too:
    // openCaptionText searches the content for it to learn whether a caption section is still
    // there.
    auto* listener = new QObject(body);
    listener->setObjectName(QStringLiteral("captionTextListener"));
    connect(&notices_, &EditorNotices::captionText, listener, [this](EditorDocument* doc) {
      if (doc == &doc_) openCaptionText();
    });
  }
  // The window changed its appearance under an open sheet: it is made again in the new one, with its texts.
  if (auto* editor = captionSheet_ ? captionSheet_->findChild<CaptionTextEditor*>() : nullptr;
      editor && editor->panelTones().dark() != p_.dark()) {
    // Both texts are copied out before the close, because they live in the editor inside the sheet
    // that is about to be dismissed.
    const QString find = editor->findField()->text(), replacement = editor->replacementField()->text();
    closeCaptionText();
    openCaptionText();
    if (auto* fresh = captionSheet_ ? captionSheet_->findChild<CaptionTextEditor*>() : nullptr) {
      fresh->findField()->setText(find);
      fresh->replacementField()->setText(replacement);
    }
  }
  // A project without a stored caption style shows the defaults of Style. The copy is what the
  // fold's builder works from, so it doesn't point into the document.
  const Style style = doc_.edit().captionStyle.value_or(Style{});
  foldSection(column, localized("Altyazı"), [this, style](QVBoxLayout* c) { captionControls(c, style); });
}

// Which rows appear is decided once, from the style passed in: with captions hidden, the look
// controls are left out and just the switch and the text button remain.
void InspectorSections::captionControls(QVBoxLayout* column, const Style& style) {
  auto* shown = captionSwitch(localized("Altyazıyı göster"), !style.hidden);
  // The switch says "show" while the style stores "hidden", so the value is turned round in both
  // directions: switched off, it writes hidden = true.
  connect(shown, &QAbstractButton::clicked, this,
          [this](bool on) { doc_.operations().updateCaptionStyle(std::nullopt, [on](Style& s) { s.hidden = !on; }); });
  column->addWidget(shown);
  if (!style.hidden) {
    captionPresetRow(column, style);
    // Reads the document at the time of the call, unlike the `style` snapshot, so a slider that
    // asks again during a drag gets the value just written.
    const auto current = [this] { return doc_.edit().captionStyle.value_or(Style{}); };
    // The percent sign stands before the number, as Turkish writes it: 42 becomes "%42".
    const auto percent = [](double v) { return localized("%%%.0f", v); };
    // The style keeps the height as a fraction, so a y of 0.42 puts the slider at 42. The slider's
    // own value, in percent, is what setCaptionY receives; the size row below works the same way.
    column->addWidget(sliderRow(
        localized("Konum (üstten)"), [current] { return current().y * 100; }, percent, 12, 90, 1,
        [this](double v) { doc_.operations().setCaptionY(v); }));
    column->addWidget(sliderRow(
        localized("Boyut"), [current] { return current().scale * 100; }, percent, 60, 160, 5,
        [this](double v) { doc_.operations().setCaptionScale(v); }));
    captionAccentRow(column, style);
    auto* upper = captionSwitch(localized("Büyük harf"), style.upper);
    connect(upper, &QAbstractButton::clicked, this,
            [this](bool on) { doc_.operations().updateCaptionStyle(std::nullopt, [on](Style& s) { s.upper = on; }); });
    column->addWidget(upper);
  }
  // Outside the test for hidden captions, so the words can still be edited while the captions are
  // not shown.
  column->addWidget(choiceButton(localized("Metni Düzenle…"), false, [this] { openCaptionText(); }));
}

// The menu entries pair a translated title with the untranslated name from kPresets; the choice
// travels back as that name.
void InspectorSections::captionPresetRow(QVBoxLayout* column, const Style& style) {
  QHBoxLayout* row = captionLabelledRow(localized("Stil"));
  std::vector<MenuPicker::Option> options;
  for (const PresetName& preset : kPresets)
    options.push_back({captionPresetTitle(preset.preset), QString::fromLatin1(preset.name)});
  auto* picker = new MenuPicker(options, presetName(style.preset));
  picker->setObjectName(QStringLiteral("captionPreset"));
  picker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  picker->setFixedWidth(112);
  // The name is looked up in kPresets again; one that isn't there changes nothing.
  connect(picker, &MenuPicker::chosen, this, [this](const QString& name) {
    for (const PresetName& preset : kPresets)
      if (name == QLatin1String(preset.name))
        doc_.operations().updateCaptionStyle(std::nullopt, [p = preset.preset](Style& s) {
          s.preset = p;
          // Choosing a preset also sets the capitals: off for clean, on for the other three. This
          // overrides an earlier choice on the "Büyük harf" switch, which can be changed again
          // afterwards.
          s.upper = p != Style::Preset::clean;
        });
  });
  row->addWidget(picker);
  column->addLayout(row);
}

// Each accent gets a button that paints itself, and a click writes just the accent, leaving the
// rest of the style alone.
void InspectorSections::captionAccentRow(QVBoxLayout* column, const Style& style) {
  QHBoxLayout* row = captionLabelledRow(localized("Vurgu"));
  for (const AccentSwatch& swatch : kAccents) {
    // Captured by the painter as a plain value: the ring shows the accent at the time the row was
    // made and moves to another button when the row is made again.
    const bool current = swatch.accent == style.accent;
    const QColor colour = swatch.colour;
    auto* b = new PaintedButton(
        [colour, current](QPainter& painter, const QRectF& box, const PaintedButton& self) {
          painter.setRenderHint(QPainter::Antialiasing);
          // A 20-point square centred in the button, with a 16-point disc inside it; the 2-point
          // gap leaves room for the ring of the current accent.
          const QRectF outer = QRectF(0, 0, 20, 20).translated(box.center() - QPointF(10, 10));
          const QRectF disc = outer.adjusted(2, 2, -2, -2);
          painter.setPen(Qt::NoPen);
          painter.setBrush(colour);
          painter.drawEllipse(disc);
          painter.setBrush(Qt::NoBrush);
          painter.setPen(QPen(Palette::primary(appearanceOf(&self), 0.12), 1));
          // Half the pen's width inwards, so the outline stays within the disc's edge; the ring
          // below uses 0.75 for its 1.5-point pen for the same reason.
          painter.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
          if (current) {
            painter.setPen(QPen(Palette::ink.of(&self), 1.5));
            painter.drawEllipse(outer.adjusted(0.75, 0.75, -0.75, -0.75));
          }
        },
        QSize(20, 20));
    b->setFixedSize(20, 20);
    b->setObjectName(QStringLiteral("accent:") + QLatin1String(swatch.name));
    b->setCheckable(true);
    b->setChecked(current);
    b->setToolTip(swatch.accent == Style::Accent::none ? localized("Vurgu yok") : localized("Konuşulan kelimenin rengi"));
    // Presses in the square's corners, outside the circle, don't reach the button.
    b->setMask(QRegion(0, 0, 20, 20, QRegion::Ellipse));
    const Style::Accent accent = swatch.accent;
    connect(b, &QAbstractButton::clicked, this, [this, accent] {
      doc_.operations().updateCaptionStyle(std::nullopt, [accent](Style& s) { s.accent = accent; });
    });
    row->addWidget(b);
  }
  column->addLayout(row);
}

// A caption line is known by the index in `first`. If no block starts there, for instance after
// the words were regrouped, the header falls back to a general title and the line's own section is
// left out, while the captions' look is still shown.
void InspectorSections::captionLineInspector(QVBoxLayout* column, int64_t first) {
  std::optional<EditorDocument::CaptionBlock> block;
  for (const EditorDocument::CaptionBlock& b : doc_.captionBlocks())
    if (b.first == first) {
      block = b;
      break;
    }
  itemHeader(column, block ? block->text : localized("Altyazı satırı"), localized("Altyazı satırı"));
  if (block) {
    const EditorDocument::CaptionBlock line = *block;
    foldSection(column, localized("Satırın yazısı"), [this, line](QVBoxLayout* c) {
      // A line can cover several caption entries; their indices travel together, so the edited
      // text is written back to the whole block.
      const std::vector<int64_t> indices = line.indices;
      auto* field = new CaptionLineField(
          line.text, [this, indices](const QString& text) { doc_.operations().setCaptionText(indices, text); }, p_);
      // Made anew whenever the line or its text changes.
      field->setProperty("identity", QString::number(line.first) + QLatin1Char('|') + line.text);
      c->addWidget(field);
      // Both timing rows hold a copy of the line, so they show its times as they were when the
      // section was made.
      c->addWidget(infoRow(localized("Başlangıç"), [this, line] { return editorTimecode(line.start, doc_.fps()); }));
      c->addWidget(infoRow(localized("Süre"), [line] { return QString::asprintf("%.1f sn", line.end - line.start); }));
      c->addWidget(note(localized("Zaman çizelgesinde sürükleyerek taşı, kenarlarından uzat ya da kısalt."), 11));
      c->addWidget(choiceButton(localized("Satırı Sil"), true, [this] { doc_.operations().rippleDelete(); }));
    });
  }
  captionSection(column);
}

// A second request while the sheet is open only sets the flag and keeps the sheet, so texts
// already typed there are not lost.
void InspectorSections::openCaptionText() {
  editingCaptions = true;
  if (captionSheet_) return;
  // The callbacks below can run after the inspector is gone; the weak pointer lets them do nothing
  // then.
  QPointer<InspectorSections> self = this;
  auto* editor = new CaptionTextEditor(doc_, p_, [self] {
    if (self) self->closeCaptionText();
  });
  // This callback is the sheet's way of reporting that it has closed, and it resets the same two
  // members that closeCaptionText does, so the sheet can be opened again.
  InWindowSheet* sheet = InWindowSheet::open(this, editor, [self] {
    if (!self) return;
    self->editingCaptions = false;
    self->captionSheet_ = nullptr;
  });
  sheet->setObjectName(QStringLiteral("captionTextSheet"));
  captionSheet_ = sheet;
  // Without this the sheet could outlive the inspector its editor was opened from.
  connect(this, &QObject::destroyed, sheet, &QObject::deleteLater);
  // The sheet belongs to an "Altyazı" section: once a change leaves none on screen, it goes.
  const auto check = [self, sheet] {
    QTimer::singleShot(0, sheet, [self] {
      if (self && self->captionSheet_ &&
          (!self->content_ || !self->content_->findChild<QObject*>(QStringLiteral("captionTextListener"))))
        self->closeCaptionText();
    });
  };
  connect(&doc_, &EditorDocument::revisionChanged, sheet, check);
  connect(&doc_, &EditorDocument::selectionChanged, sheet, check);
  editor->findField()->setFocus();
}

// Also fine with no sheet open: the cast then gives null. The pointer is cleared right away, so
// that an openCaptionText directly afterwards, as in captionSection, makes a new sheet instead of
// returning early.
void InspectorSections::closeCaptionText() {
  editingCaptions = false;
  if (auto* sheet = qobject_cast<InWindowSheet*>(captionSheet_.data())) sheet->dismiss();
  captionSheet_ = nullptr;
}

}  // namespace pellavo
