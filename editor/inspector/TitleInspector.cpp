// A plain title: its text and, when it has a timeline row, where it sits; the
// look, box, place and motion sections follow (TitleInspectorStyle.cpp).
// Every control writes through `writeTitle`; the continuous ones under a key
// of their own, so typing or a slider drag is one undo step.

#include "editor/document/EditorDocument.h"
#include "editor/inspector/InspectorSections.h"
#include "editor/model/EditorUtilities.h"
#include "studio/widgets/Palette.h"
#include "editor/model/TitlePreset.h"
#include "platform/gfx/UiFont.h"
#include "support/Localized.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QAbstractTextDocumentLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pellavo {
namespace {

// The title's text field: plain text only, one to six lines high.
class TitleTextField final : public QPlainTextEdit {
 public:
  // The callback may be empty; focusOutEvent tests it before the call.
  TitleTextField(std::function<void()> focusLost, QWidget* parent = nullptr)
      : QPlainTextEdit(parent), focusLost_(std::move(focusLost)) {
    setObjectName(QStringLiteral("titleText"));
    setFont(gfx::uiFont(12.5));
    // Tab moves on to the next control instead of putting a tab into the title.
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The layout may stretch the width but not the height, which fitLines sets from the text.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(document(), &QTextDocument::contentsChanged, this, [this] { fitLines(); });
  }
  // The layout of a plain text edit reports its height in lines, not pixels, so the value can be
  // clamped to 1 to 6 and then multiplied by the line spacing. Two lines of 15 with a margin of 4
  // and a frame of 1 give 30 + 8 + 2, plus 4 = 44. Longer text scrolls.
  void fitLines() {
    const int lines = std::clamp(int(std::ceil(document()->documentLayout()->documentSize().height())), 1, 6);
    const double line = QFontMetricsF(font()).lineSpacing();
    const int h = int(std::ceil(lines * line + 2 * document()->documentMargin() + 2 * frameWidth())) + 4;
    // Setting the height causes a resize, and resizeEvent calls this method again. The test ends
    // that circle once the height is right.
    if (height() != h) setFixedHeight(h);
  }

 protected:
  void focusOutEvent(QFocusEvent* e) override {
    QPlainTextEdit::focusOutEvent(e);
    if (focusLost_) focusLost_();
  }
  void resizeEvent(QResizeEvent* e) override {
    QPlainTextEdit::resizeEvent(e);
    // A new width can wrap the text into more or fewer lines without changing the text, so
    // contentsChanged alone would miss it.
    fitLines();
  }

 private:
  std::function<void()> focusLost_;
};

}  // namespace

QString InspectorSections::titleName(const QString& text) {
  // A title that starts with blank lines is named by the first line with something in it. A line
  // of spaces counts, as it is not empty; a title without such a line gets the fallback.
  for (const QString& line : text.split(QLatin1Char('\n')))
    if (!line.isEmpty()) return line;
  return localized("Yazı");
}

// An empty key writes straight through; another key lets history join successive writes under that
// key. Callers put the title's id in the key so that edits to two titles do not join. Some pass
// functions that refer to their own locals, so change has to run before this returns and must not
// be kept.
void InspectorSections::writeTitle(const QUuid& id, const QString& key,
                                 const std::function<void(EditorEdit::TitleItem&)>& change) {
  if (key.isEmpty()) return doc_.operations().updateTitle(id, change);
  doc_.history().coalesce(key, [&] { doc_.operations().updateTitle(id, change); });
}

void InspectorSections::titleInspector(QVBoxLayout* column, const QUuid& id) {
  const auto title = doc_.titleItem(id);
  if (!title) return;
  // Serves only to decide whether the timing section is added; titleTimingSection finds the row
  // again by itself.
  std::optional<EditorAttached> row;
  for (const EditorAttached& r : doc_.timeline().titleClips)
    if (r.item == id) {
      row = r;
      break;
    }
  // The preset is stored as text and may name none that is known; the header then shows the
  // general word in its place.
  const auto preset = titlePresetFromString(title->preset);
  itemHeader(column, titleName(title->text),
             localized("Yazı · %@", preset ? titlePresetLabel(*preset) : localized("Yazı")));
  // The header's name line follows the text while it is typed.
  onRefresh([this, id] {
    // This can run after the title was deleted or while there is no content, and then does
    // nothing.
    const auto t = doc_.titleItem(id);
    if (!t || !content_) return;
    // The label is searched for by name on each refresh, so no pointer to it is held across a
    // rebuild. headerTitle_ is kept equal to what the label shows.
    if (auto* label = content_->findChild<QLabel*>(QStringLiteral("headerTitle"))) {
      headerTitle_ = titleName(t->text);
      label->setText(headerTitle_);
    }
  });
  foldSection(column, localized("Metin"), [this, id](QVBoxLayout* c) { titleTextSection(c, id); });
  foldSection(column, localized("Biçim"), [this, id](QVBoxLayout* c) { titleStyleSection(c, id); });
  foldSection(column, localized("Kutu"), [this, id](QVBoxLayout* c) { titleBoxSection(c, id); });
  foldSection(column, localized("Yer"), [this, id](QVBoxLayout* c) { titlePlacementSection(c, id); });
  foldSection(column, localized("Hareket"), [this, id](QVBoxLayout* c) { titleMotionSection(c, id); });
  if (row) foldSection(column, localized("Zaman"), [this, id](QVBoxLayout* c) { titleTimingSection(c, id); });
}

void InspectorSections::titleTextSection(QVBoxLayout* column, const QUuid& id) {
  const auto title = doc_.titleItem(id);
  if (!title) return;
  // Queued: the field may lose its focus while the column is being torn down.
  auto* field =
      new TitleTextField([this] {
        // Ends the joined run of typing, so that text typed after coming back to the field starts
        // an undo step of its own.
        doc_.history().endCoalescing();
        QMetaObject::invokeMethod(this, [this] { scheduleBuild(); }, Qt::QueuedConnection);
      });
  field->setPlaceholderText(localized("Yazı"));
  // The text is set before textChanged is connected below. In the other order, merely opening the
  // inspector would write to the title.
  field->setPlainText(title->text);
  const Appearance a = p_.appearance;
  field->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 6px; "
                                      "color: %3; padding: 1px 3px; }")
                           .arg(Palette::inputWell.in(a).name(QColor::HexArgb), Palette::primary(a, 0.12).name(QColor::HexArgb),
                                Palette::primary(a).name(QColor::HexArgb)));
  // The style sheet gives no colour for the placeholder, so the palette carries it.
  QPalette pal = field->palette();
  pal.setColor(QPalette::PlaceholderText, Palette::secondary(a));
  pal.setColor(QPalette::Text, Palette::primary(a));
  field->setPalette(pal);
  field->fitLines();
  // Held only while its own typing made the last change (see `dragging`).
  field->setProperty("typedRevision", -1);
  QPointer<QPlainTextEdit> guard = field;
  connect(field, &QPlainTextEdit::textChanged, this, [this, id, guard] {
    if (!guard) return;
    const QString text = guard->toPlainText();
    writeTitle(id, QStringLiteral("tt-text-") + uuidText(id), [&](EditorEdit::TitleItem& t) { t.text = text; });
    // Read after the write on purpose: taken before it, the number would belong to the state that
    // this typing has just replaced.
    guard->setProperty("typedRevision", doc_.revision());
  });
  column->addWidget(field);
}

void InspectorSections::titleTimingSection(QVBoxLayout* column, const QUuid& id) {
  // The start belongs to the timeline row and the length to the title itself, so the two rows read
  // from different places. Both look the title up anew and show an empty text or a zero length
  // once it is gone.
  column->addWidget(infoRow(localized("Başlangıç"), [this, id] {
    for (const EditorAttached& r : doc_.timeline().titleClips)
      if (r.item == id) return editorTimecode(r.start, doc_.fps());
    return QString();
  }));
  column->addWidget(infoRow(localized("Süre"), [this, id] {
    const auto t = doc_.titleItem(id);
    return editorTimecode(t ? t->length : 0, doc_.fps());
  }));
}

}  // namespace pellavo
