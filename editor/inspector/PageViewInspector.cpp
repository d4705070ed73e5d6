// A page view over the video: its kit's name, its timing, the acts it plays
// (added at the playhead, listed with their story time, removed one by one)
// and a note on how it is drawn.

#include "editor/document/EditorDocument.h"
#include "editor/document/EditorLibraries.h"
#include "editor/inspector/InspectorSections.h"
#include "editor/model/EditorUtilities.h"
#include "studio/widgets/PaintedButton.h"
#include "studio/widgets/TintLabel.h"
#include "studio/widgets/Palette.h"
#include "kits/page/PageItem.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "support/Localized.h"

#include <QAbstractButton>
#include <QLabel>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {
namespace {

// What an act is called: the kit's own label, else "Beğen" for a like; none otherwise.
std::optional<QString> actLabel(PageSceneAction action, const std::shared_ptr<const PageItem>& page) {
  // A missing kit, or a kit with no entry for this action, falls through to the lines below. A
  // label in the kit wins even for a like.
  if (page)
    if (const auto found = page->labels.constFind(action); found != page->labels.constEnd()) return *found;
  if (action == PageSceneAction::like) return localized("Beğen");
  // The empty result has two uses in pageSection: the add buttons skip such an action, while the
  // list of acts shows the stored kind instead.
  return std::nullopt;
}

// A time in digits of equal width.
class DigitText final : public QWidget {
 public:
  DigitText(QString text, QColor colour) : text_(std::move(text)), colour_(colour) {
    setAccessibleName(text_);
    const QFont font = gfx::uiFont(11.5);
    // The widget never resizes itself, so it is measured once here. The width is rounded up with
    // one pixel to spare: a text 41.3 wide gets 42 + 1 = 43. The font must stay the one paintEvent
    // sets, or the digits no longer fit the measured size.
    setFixedSize(int(std::ceil(gfx::digitTextWidth(font, text_))) + 1, int(std::ceil(QFontMetricsF(font).height())));
  }
  const QString& text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(gfx::uiFont(11.5));
    painter.setPen(colour_);
    gfx::drawDigitText(painter, QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, text_);
  }

 private:
  QString text_;
  QColor colour_;
};

}  // namespace

// Adds nothing when the id names no title or the title has no page. An unknown kit still gets a
// header, with the page's id in place of the kit's title.
void InspectorSections::pageSection(QVBoxLayout* column, const QUuid& id) {
  const auto title = doc_.titleItem(id);
  if (!title || !title->page) return;
  const QString pageID = *title->page;
  const std::shared_ptr<const PageItem> page = doc_.libraries().pageKit(pageID);
  itemHeader(column, page ? page->title : pageID, localized("Sayfa görünümü"));
  // Stays empty when the title has no row on the timeline. The timing section is then left out and
  // the act times below count from 0.
  std::optional<EditorAttached> row;
  for (const EditorAttached& r : doc_.timeline().titleClips)
    if (r.item == id) {
      row = r;
      break;
    }
  if (row) foldSection(column, localized("Zaman"), [this, r = *row](QVBoxLayout* c) { titleRowTiming(c, r); });
  foldSection(column, localized("Gösterimler"), [this, id, pageID, row](QVBoxLayout* c) {
    // The kit and, further down, the title are looked up again by id whenever this section is
    // built, so the acts listed are those of that moment and not of the outer call.
    const std::shared_ptr<const PageItem> kit = doc_.libraries().pageKit(pageID);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    for (const PageSceneAction action : {PageSceneAction::like, PageSceneAction::subscribe, PageSceneAction::comment}) {
      const auto text = actLabel(action, kit);
      // Without a kit the like alone has a name, so it is the single button shown; the other two
      // need a label from the kit.
      if (!text) continue;
      const QString raw = rawValue(action);
      QAbstractButton* b = choiceButton(*text, false, [this, id, raw] { doc_.operations().addPageAct(id, raw); });
      b->setObjectName(QStringLiteral("addAct:") + raw);
      buttons->addWidget(b, 1);
    }
    c->addLayout(buttons);
    const auto title = doc_.titleItem(id);
    // A title that is gone and a title whose acts were never set both end as an empty list, which
    // leaves just the buttons.
    const std::vector<EditorEdit::PageAct> acts = title ? title->acts.value_or(std::vector<EditorEdit::PageAct>{})
                                                        : std::vector<EditorEdit::PageAct>{};
    // Act times are stored relative to the start of the title's row. With a row at 12 s, an act at
    // 1.5 s is listed as 13.5 s.
    const double start = row ? row->start : 0;
    for (size_t i = 0; i < acts.size(); ++i) {
      const EditorEdit::PageAct& act = acts[i];
      auto* line = new QWidget;
      line->setObjectName(QStringLiteral("act:%1").arg(i));
      auto* h = new QHBoxLayout(line);
      h->setContentsMargins(0, 0, 0, 0);
      h->setSpacing(8);
      auto* time = new DigitText(editorTimecode(start + act.t, doc_.fps()), Palette::secondary(p_.appearance));
      time->setObjectName(QStringLiteral("actTime"));
      h->addWidget(time);
      std::optional<QString> name;
      // The kind is stored as text. One that maps to no known action, or to an action without a
      // label, is shown as it is stored, so the row can still be seen and removed.
      if (const auto action = pageSceneAction(act.kind)) name = actLabel(*action, kit);
      QLabel* label = new TintLabel(name.value_or(act.kind), 12, TintLabel::primary());
      label->setObjectName(QStringLiteral("actLabel"));
      h->addWidget(label);
      h->addStretch(1);
      h->addSpacing(6);
      auto* remove = removeButton();
      remove->setObjectName(QStringLiteral("removeAct"));
      remove->setToolTip(localized("Kaldır"));
      // The act is removed by its position in the list read above, so the index holds only while
      // that list keeps its order. It is copied into the handler because the loop variable is gone
      // by the time of the click.
      const int64_t index = int64_t(i);
      connect(remove, &QAbstractButton::clicked, this,
              [this, id, index] { doc_.operations().removePageAct(id, index); });
      h->addWidget(remove);
      c->addWidget(line);
    }
  });
  foldSection(column, localized("Sayfa"), [this](QVBoxLayout* c) {
    c->addWidget(note(localized("Sayfa, stüdyoda bağlı hesabının adı ve görseliyle çizilir. Kenarlarından sürükleyerek "
                                "süresini değiştir."),
                      11));
  });
}

}  // namespace pellavo
