// A stream card over the video: its kind in the header, its timing, and the
// platform, name, message and amount or detail it shows. Every edit of one
// card within 1.5 s of the one before is one undo step.

#include "editor/document/EditorDocument.h"
#include "editor/inspector/InspectorSections.h"
#include "studio/widgets/MenuPicker.h"
#include "editor/model/EditorUtilities.h"
#include "editor/window/CaptionTextEditor.h"
#include "platforms/account/Platform.h"
#include "platform/gfx/UiFont.h"
#include "engine/model/StudioScene.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pellavo {
namespace {

// The column waits while a field is typed in; when the field is left it catches up.
class FieldLeft final : public QObject {
 public:
  // The parent is the column's layout object, so the filter goes away with the fields it watches;
  // the inspector is held weakly because the posted call may come after its end.
  FieldLeft(InspectorSections* inspector, QObject* parent) : QObject(parent), inspector_(inspector) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::FocusOut) {
      QPointer<InspectorSections> inspector = inspector_;
      // Put off until the focus change is done: settle may rebuild the column, which would take
      // away the field in the middle of its own event, and until then the field could still count
      // as focused and hold the build back.
      QTimer::singleShot(0, inspector, [inspector] {
        if (inspector) inspector->settle();
      });
    }
    // The event is only observed; the field still handles its loss of focus itself.
    return false;
  }

 private:
  QPointer<InspectorSections> inspector_;
};

// A plain text field that grows from one line to `most` lines, then scrolls.
class GrowingField final : public QPlainTextEdit {
 public:
  // The text is set before the connection is made, so the constructor fits the height once by hand
  // at its end.
  GrowingField(const QString& text, int most, const PanelTones& p) : most_(most) {
    setFont(gfx::uiFont(12.5));
    setStyleSheet(editorFieldStyle("QPlainTextEdit", p));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the next field instead of putting a tab character into the message.
    setTabChangesFocus(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(2);
    setPlainText(text);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { fit(); });
    fit();
  }
  // The layout of a QPlainTextEdit measures the document's height in lines, not pixels, hence the
  // multiplication by the line spacing. With most_ = 4, a line spacing of 15 and the margin of 2,
  // six lines count as four: 4 × 15 + 4 + 10 = 74. Empty text still gets one line.
  QSize sizeHint() const override {
    const double lines = std::clamp(document()->size().height(), 1.0, double(most_));
    return {160, int(std::ceil(lines * QFontMetricsF(font()).lineSpacing() + 2 * document()->documentMargin() + 10))};
  }

 private:
  // Runs on each change of the document's size, so wrapping alone can make the field grow too; the
  // scroll bar is allowed once the text exceeds most_ lines.
  void fit() {
    setFixedHeight(sizeHint().height());
    setVerticalScrollBarPolicy(document()->size().height() > most_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  }
  int most_;
};

// The placeholder doubles as the object name. The field has no parent until the caller adds it to
// a layout.
QLineEdit* lineField(const QString& text, const QString& placeholder, const PanelTones& p) {
  auto* f = new QLineEdit(text);
  f->setObjectName(placeholder);
  f->setPlaceholderText(placeholder);
  f->setFont(gfx::uiFont(12.5));
  f->setStyleSheet(editorFieldStyle("QLineEdit", p));
  return f;
}

}  // namespace

// The row is copied because the value functions outlive this call, while the reference points into
// the timeline's list.
void InspectorSections::titleRowTiming(QVBoxLayout* column, const EditorAttached& row) {
  const EditorAttached r = row;
  column->addWidget(infoRow(localized("Başlangıç"), [this, r] { return editorTimecode(r.start, doc_.fps()); }));
  column->addWidget(infoRow(localized("Süre"), [this, r] { return editorTimecode(r.end - r.start, doc_.fps()); }));
}

// The key holds the card's id but not the field's name, so typing a name and then a message on the
// same card can merge into one undo step, while two cards never share one. A title that has no
// card is left as it is.
void InspectorSections::editCard(const QUuid& title, const std::function<void(EditorEdit::Card&)>& set) {
  doc_.history().coalesce(QStringLiteral("card-") + uuidText(title), [&] {
    doc_.operations().updateTitle(title, [&](EditorEdit::TitleItem& t) {
      if (t.card) set(*t.card);
    });
  });
}

// Adds nothing if the item is missing or is not a card. The fields are filled from a copy of the
// card, and their edits go back through editCard by id, so no pointer into the document is kept.
void InspectorSections::cardSection(QVBoxLayout* column, const QUuid& id) {
  const auto title = doc_.titleItem(id);
  if (!title || !title->card) return;
  const EditorEdit::Card card = *title->card;
  itemHeader(column, eventKindTitle(card.kind), localized("Yayın kartı"));
  // The first timeline row of the item gives the timing; an item without a row gets no "Zaman"
  // section.
  for (const EditorAttached& row : doc_.timeline().titleClips)
    if (row.item == id) {
      foldSection(column, localized("Zaman"), [this, row](QVBoxLayout* c) { titleRowTiming(c, row); });
      break;
    }
  foldSection(column, localized("İçerik"), [this, card, id](QVBoxLayout* c) {
    std::vector<MenuPicker::Option> platforms;
    for (const Platform platform : {Platform::youtube, Platform::twitch, Platform::kick, Platform::x})
      platforms.push_back({displayName(platform), toString(platform)});
    // The tag of each entry is the text form of the platform, which is exactly what the card
    // stores, so it can be written back without conversion.
    auto* picker = new MenuPicker(platforms, card.platform);
    picker->setObjectName(QStringLiteral("cardPlatform"));
    connect(picker, &MenuPicker::chosen, this, [this, id](const QString& platform) {
      editCard(id, [platform](EditorEdit::Card& k) { k.platform = platform; });
    });
    c->addWidget(picker);

    // One filter serves all the fields of this section.
    auto* left = new FieldLeft(this, c);
    QLineEdit* author = lineField(card.author, localized("Ad"), p_);
    // textEdited comes from typing alone, so filling the field from the card is not taken for an
    // edit.
    connect(author, &QLineEdit::textEdited, this,
            [this, id](const QString& text) { editCard(id, [text](EditorEdit::Card& k) { k.author = text; }); });
    author->installEventFilter(left);
    c->addWidget(author);
    // The two tests on the kind overlap: "chat" gets just the message, "follow" neither field,
    // "superChat" both message and amount, and "tip" the amount without a message.
    if (card.kind == QLatin1String("chat") || card.kind == QLatin1String("superChat")) {
      auto* message = new GrowingField(card.text, 4, p_);
      message->setObjectName(localized("Mesaj"));
      message->setPlaceholderText(localized("Mesaj"));
      // Unlike textEdited, textChanged also fires when code sets the text. The constructor has
      // already filled the field by now, so only later changes reach the card.
      connect(message, &QPlainTextEdit::textChanged, this, [this, id, message] {
        const QString text = message->toPlainText();
        editCard(id, [text](EditorEdit::Card& k) { k.text = text; });
      });
      message->installEventFilter(left);
      c->addWidget(message);
    }
    if (card.kind != QLatin1String("chat") && card.kind != QLatin1String("follow")) {
      // The same stored field, `detail`, is labelled as an amount for kinds that carry money and
      // as a detail for the others.
      const bool amount = card.kind == QLatin1String("superChat") || card.kind == QLatin1String("tip");
      QLineEdit* detail = lineField(card.detail, amount ? localized("Tutar") : localized("Ayrıntı"), p_);
      connect(detail, &QLineEdit::textEdited, this,
              [this, id](const QString& text) { editCard(id, [text](EditorEdit::Card& k) { k.detail = text; }); });
      detail->installEventFilter(left);
      c->addWidget(detail);
    }
  });
}

}  // namespace pellavo
