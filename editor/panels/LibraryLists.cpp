/*
 * Builds the library panel's columns of tiles and buttons that add to the document or move its
 * playhead and selection. Each list fills one vertical layout in rebuild, which first empties it
 * through clear and then creates its widgets anew, so no row is ever updated in place. The sound
 * and recording lists rebuild on a document signal, and setDark rebuilds any list with the new
 * tones. Clicks go to the document's operations, to its playhead and selection, or out through the
 * requests object for an audio import.
 */
#include "editor/panels/LibraryLists.h"

#include "editor/document/EditorDocument.h"
#include "editor/model/EditorUtilities.h"
#include "editor/panels/PanelLook.h"
#include "platform/gfx/Symbols.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"

#include <QDrag>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace pellavo {

using namespace panellook;

// Cuts the last three characters, the frame part with its separator, off a timecode counted at 30
// frames a second.
QString libraryRowTime(double seconds) {
  const QString code = editorTimecode(seconds, 30);
  return code.left(code.size() - 3);
}

// A kind outside the list comes back unchanged as its own title. The list has to stay in step with
// kStreamCardKinds, or a new card's button would show its raw kind.
QString streamCardTitle(const QString& kind) {
  static const QStringList known{"chat", "follow", "subscription", "superChat", "member", "gift", "tip"};
  return known.contains(kind) ? eventKindTitle(kind) : kind;
}

namespace {

QLabel* textLabel(const QString& text, double px, gfx::UiWeight weight, const QColor& color, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setFont(gfx::uiFont(px, weight));
  l->setWordWrap(true);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, color);
  l->setPalette(pal);
  return l;
}

PanelButton* rowButton(const QString& symbol, const QString& title, const QString& time, const PanelTones& p,
                       QWidget* parent) {
  PanelButton::Style style;
  style.height = 28;
  style.fontPx = 12;
  style.weight = gfx::UiWeight::regular;
  style.inset = 8;
  style.centred = false;
  style.plate = false;
  auto* b = new PanelButton(symbol, title, style, parent);
  b->setTimeText(time);
  b->setPalette(p);
  return b;
}

// A page view: its tint as a square with its symbol, its title below.
class PageTile final : public QWidget {
 public:
  PageTile(EditorKitItem page, EditorDocument& doc, PanelTones p, QWidget* parent)
      : QWidget(parent), page_(std::move(page)), doc_(&doc), p_(p) {
    setToolTip(localized("Oynatma çizgisine ekle ya da zaman çizelgesine sürükle"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setObjectName(QStringLiteral("pageTile"));
  }
  bool hasHeightForWidth() const override { return true; }
  // The square, a gap of 5 and a title line of 16, the same numbers paintEvent uses: a tile 96
  // wide is 117 high.
  int heightForWidth(int w) const override { return w + 5 + 16; }
  QSize sizeHint() const override { return {96, heightForWidth(96)}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF sq(0, 0, width(), width());
    QPainterPath path;
    path.addRoundedRect(sq, 8, 8);
    // The tint is packed as 0xRRGGBB, so 0x3366CC gives red 51, green 102 and blue 204.
    QColor tint(int((page_.tint >> 16) & 0xFF), int((page_.tint >> 8) & 0xFF), int(page_.tint & 0xFF));
    tint.setAlphaF(0.9f);
    p.fillPath(path, tint);
    const double side = 20;
    // A page whose symbol has no file gets the globe, so the square is not left without a picture.
    const QString symbol = gfx::symbolFile(page_.symbol).isEmpty() ? gfx::symbol("globe") : page_.symbol;
    gfx::drawSymbol(p, QRectF(sq.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), symbol, Qt::white,
                    gfx::UiWeight::medium);
    const QFont f = gfx::uiFont(10.5, gfx::UiWeight::medium);
    p.setFont(f);
    p.setPen(strong(p_));
    const QRectF t(0, sq.bottom() + 5, width(), 16);
    p.drawText(t, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(f).elidedText(page_.title, Qt::ElideRight, t.width()));
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) press_ = e->position().toPoint();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    // Less than 4 points of movement, across and down added up, is still a click: 2 + 1 stays a
    // press, 2 + 2 starts the drag.
    if (!press_ || (e->position().toPoint() - *press_).manhattanLength() < 4) return;
    // Forgotten before the drag begins, so a release that follows it cannot count as a click and
    // add the page a second time.
    press_.reset();
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setText(QStringLiteral("pellavo-page:") + page_.id);
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Counts as a click only if the press began here, did not turn into a drag and ends inside the
    // tile.
    const bool click = press_ && rect().contains(e->position().toPoint());
    press_.reset();
    if (click && doc_) doc_->operations().addPage(page_.id, std::nullopt, LibraryPageGrid::kPageLength);
  }

 private:
  EditorKitItem page_;
  // Clears itself if the document goes first, and the click then does nothing.
  QPointer<EditorDocument> doc_;
  PanelTones p_;
  std::optional<QPoint> press_;
};

}  // namespace

// Leaves the column empty. rebuild is pure virtual here, so each derived constructor calls it once
// its own members are set.
LibraryList::LibraryList(EditorDocument& doc, PanelTones p, QWidget* parent)
    : QWidget(parent), doc_(&doc), p_(p) {
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(10);
}

// The rows get their colours when they are made, so a change of appearance needs new rows.
void LibraryList::setDark(bool dark) {
  p_.appearance = dark ? Appearance::dark : Appearance::light;
  rebuild();
}

namespace {

// Out of the list at once, deleted once the event that asked for it is over.
void retire(QWidget* w) {
  w->hide();
  w->setParent(nullptr);
  w->deleteLater();
}

}  // namespace

// takeAt hands over the layout item but not the widget in it, so the two are disposed of
// separately. The search goes one nested layout deep, which is enough for the page grid; widgets
// in a deeper layout would stay behind as children of the list.
void LibraryList::clear() {
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* w = item->widget()) retire(w);
    if (QLayout* l = item->layout()) {
      while (QLayoutItem* inner = l->takeAt(0)) {
        if (QWidget* w = inner->widget()) retire(w);
        delete inner;
      }
    }
    // For a nested layout the item is the layout itself, so this also deletes the emptied grid.
    delete item;
  }
}

LibraryPageGrid::LibraryPageGrid(EditorDocument& doc, PanelTones p, EditorKitItems& items, QWidget* parent)
    : LibraryList(doc, p, parent), items_(items) {
  setObjectName(QStringLiteral("pageGrid"));
  rebuild();
}

void LibraryPageGrid::rebuild() {
  clear();
  const auto pages = EditorKitItems::read(items_.pages);
  if (pages.empty()) {
    column_->addSpacing(6);
    column_->addWidget(textLabel(localized("Kurulu sayfa görünümü yok. Stüdyodaki mağazadan ekleyebilirsin."), 11.5,
                                 gfx::UiWeight::regular, muted(p_), this));
    column_->addStretch(1);
    return;
  }
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(10);
  // Equal stretch keeps the three columns the same width, even when a row has only one or two
  // tiles.
  for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);
  // Fills row by row: tile 4, counted from 0, lands in row 1, column 1.
  for (size_t i = 0; i < pages.size(); ++i)
    grid->addWidget(new PageTile(pages[i], *doc_, p_, this), int(i / 3), int(i % 3));
  column_->addLayout(grid);
  // Takes up the spare height, so the tiles stay at the top.
  column_->addStretch(1);
}

LibraryCardList::LibraryCardList(EditorDocument& doc, PanelTones p, QWidget* parent) : LibraryList(doc, p, parent) {
  setObjectName(QStringLiteral("cardList"));
  column_->setSpacing(6);
  rebuild();
}

void LibraryCardList::rebuild() {
  clear();
  // The kind serves three times: as the source of the title, as the button's object name and as
  // the argument to addCard.
  for (const char* kind : kStreamCardKinds) {
    PanelButton::Style style;
    style.height = 34;
    style.radius = 9;
    style.centred = false;
    style.inset = 12;
    style.filled = false;
    auto* b = new PanelButton({}, streamCardTitle(QString::fromLatin1(kind)), style, this);
    b->setTrailingSymbol(gfx::symbol("plus"));
    b->setPalette(p_);
    b->setObjectName(QString::fromLatin1(kind));
    connect(b, &QAbstractButton::clicked, this, [this, k = QString::fromLatin1(kind)] {
      if (doc_) doc_->operations().addCard(k);
    });
    column_->addWidget(b);
  }
  column_->addStretch(1);
}

LibrarySoundList::LibrarySoundList(EditorDocument& doc, PanelTones p, EditorLibraryRequests& requests,
                                   QWidget* parent)
    : LibraryList(doc, p, parent), requests_(requests) {
  setObjectName(QStringLiteral("soundList"));
  // Rows hold copies of titles and start times, so every edit has to rebuild them.
  connect(&doc, &EditorDocument::editChanged, this, [this] { rebuild(); });
  rebuild();
}

void LibrarySoundList::rebuild() {
  clear();
  auto* add = new PanelButton(gfx::symbol("plus"), localized("Müzik ya da Ses Ekle…"), {}, this);
  add->setObjectName(QStringLiteral("importAudio"));
  add->setPalette(p_);
  connect(add, &QAbstractButton::clicked, this, [this] {
    if (doc_) emit requests_.importAudio(doc_.data());
  });
  column_->addWidget(add);
  column_->addWidget(textLabel(localized("Oynatma çizgisine eklenir. Dosya yöneticisinden zaman çizelgesine sürükleyip "
                                         "bırakabilirsin."),
                               11, gfx::UiWeight::regular, hint(p_), this));
  // Without a document or any music the list ends after the add button and its hint, with no
  // heading over an empty section.
  if (doc_ && !doc_->edit().music.empty()) {
    column_->addSpacing(8);
    column_->addWidget(textLabel(localized("Eklenenler"), 11, gfx::UiWeight::semibold, muted(p_), this));
    for (const EditorEdit::MusicItem& m : doc_->edit().music) {
      auto* row = rowButton(gfx::symbol("music.note"), m.title, libraryRowTime(m.start), p_, this);
      // The id and start time are captured by value because m refers into the edit, which can
      // change before the click. If a handler's call leads to a rebuild, the clicked row is only
      // deleted later, so its captures last until the handler ends.
      connect(row, &QAbstractButton::clicked, this, [this, id = m.id, t = m.start] {
        if (!doc_) return;
        doc_->setPlayhead(t);
        doc_->setSelection({EditorItem::music(id)});
      });
      column_->addWidget(row);
    }
  }
  column_->addStretch(1);
}

LibraryRecordingList::LibraryRecordingList(EditorDocument& doc, PanelTones p, QWidget* parent)
    : LibraryList(doc, p, parent) {
  setObjectName(QStringLiteral("recordingList"));
  column_->setContentsMargins(14, 14, 14, 14);
  column_->setSpacing(2);
  // Scenes and moments are both read from the timeline, so this one signal covers the two
  // sections.
  connect(&doc, &EditorDocument::timelineChanged, this, [this] { rebuild(); });
  rebuild();
}

void LibraryRecordingList::rebuild() {
  clear();
  if (!doc_) return;
  column_->addWidget(textLabel(localized("Sahneler"), 12, gfx::UiWeight::semibold, strong(p_), this));
  column_->addSpacing(4);
  for (const EditorClip& clip : doc_->timeline().clips) {
    auto* row = rowButton(gfx::symbol("rectangle.on.rectangle"), doc_->sourceTitle(clip), libraryRowTime(clip.ds), p_, this);
    // Copies the id and start, as the reference into the timeline's clips may not last until the
    // click.
    connect(row, &QAbstractButton::clicked, this, [this, id = clip.id, t = clip.ds] {
      if (!doc_) return;
      doc_->setPlayhead(t);
      doc_->setSelection({EditorItem::clip(id)});
    });
    column_->addWidget(row);
  }
  column_->addSpacing(14);
  column_->addWidget(textLabel(localized("Anlar"), 12, gfx::UiWeight::semibold, strong(p_), this));
  column_->addSpacing(4);
  for (const EditorMomentClip& m : doc_->timeline().momentClips) {
    // Falls back to the sparkles symbol when the moment's own has no file.
    const QString symbol = gfx::symbolFile(m.symbol).isEmpty() ? gfx::symbol("sparkles") : m.symbol;
    auto* row = rowButton(symbol, m.title, libraryRowTime(m.start), p_, this);
    connect(row, &QAbstractButton::clicked, this, [this, key = m.key, t = m.start] {
      if (!doc_) return;
      doc_->setPlayhead(t);
      doc_->setSelection({EditorItem::moment(key)});
    });
    column_->addWidget(row);
  }
  // The heading stays even without moments, with this note in place of the rows.
  if (doc_->timeline().momentClips.empty())
    column_->addWidget(textLabel(localized("Bu kayıtta an yok."), 11.5, gfx::UiWeight::regular, muted(p_), this));
  column_->addStretch(1);
}

}  // namespace pellavo
