/*
 * Shows the project's media as tiles and puts the selected ones on the timeline. The document is
 * the source of truth: rebuild() recreates the tiles whenever it signals an edit, while the shelf
 * itself keeps only the selected ids and the drop highlight. Clicks on a tile change the selection
 * through select(), which calls refreshSelection() to update tiles and placement bar without
 * recreating the tiles. Menu entries and bar buttons both end in place(), which hands the ids to
 * the document's operations. Dropped files are imported asynchronously, and their new ids then
 * replace the selection.
 */
#include "editor/panels/EditorMediaShelf.h"

#include "editor/document/EditorDocument.h"
#include "editor/panels/MediaFilePanels.h"
#include "editor/panels/MediaTile.h"
#include "editor/panels/PanelLook.h"
#include "platform/gfx/Symbols.h"
#include "studio/recordcontrols/RecordControls.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"

#include <QDragEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace pellavo {

using namespace panellook;

namespace {

// The header knows nothing of this enum, so the values travel as plain int from the menu and the
// bar to the switch in place(), where an unlisted value does nothing.
enum Placement { atPlayhead, atEnd, above, pictureInPicture };

}  // namespace

EditorMediaShelf::EditorMediaShelf(EditorDocument& doc, PanelTones p, QWidget* parent)
    : QWidget(parent), doc_(&doc), p_(p) {
  setObjectName(QStringLiteral("mediaShelf"));
  setAcceptDrops(true);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The shelf paints the drop frame itself, and a parent paints beneath its children. Viewport and
  // content therefore stay unfilled, or they would cover the frame.
  scroll_->viewport()->setAutoFillBackground(false);
  content_ = new QWidget;
  content_->setAutoFillBackground(false);
  column_ = new QVBoxLayout(content_);
  column_->setContentsMargins(14, 14, 14, 14);
  column_->setSpacing(12);
  scroll_->setWidget(content_);
  scroll_->widget()->setAutoFillBackground(false);  // setWidget turns it on
  outer->addWidget(scroll_, 1);
  bar_ = new QWidget(this);
  outer->addWidget(bar_);
  // The document reports only later edits, so the constructor also calls rebuild() once for the
  // first fill.
  connect(&doc, &EditorDocument::editChanged, this, [this] { rebuild(); });
  rebuild();
}

void EditorMediaShelf::setDark(bool dark) {
  // Tiles and buttons are handed the tones when they are built, so a new appearance needs a
  // rebuild. The selection survives it, because it is held as ids and not as tiles.
  p_.appearance = dark ? Appearance::dark : Appearance::light;
  rebuild();
}

std::vector<QUuid> EditorMediaShelf::chosen() const {
  std::vector<QUuid> out;
  if (!doc_) return out;
  // rebuild() does not prune selected_ when an item disappears from the document, so stale ids are
  // filtered out here, before they can reach place().
  for (const QUuid& id : selected_)
    if (doc_->mediaItem(id)) out.push_back(id);
  return out;
}

void EditorMediaShelf::select(const QUuid& id, bool command) {
  // With command the id is toggled, and an added one goes to the end: from {A, B}, toggling A
  // gives {B}, and toggling it again gives {B, A}. That order is the one in which place() passes
  // the ids on.
  if (command) {
    const auto it = std::find(selected_.begin(), selected_.end(), id);
    if (it != selected_.end()) selected_.erase(it);
    else selected_.push_back(id);
  } else {
    selected_ = {id};
  }
  refreshSelection();
}

std::vector<QUuid> EditorMediaShelf::menuTargets(const QUuid& id) const {
  if (std::find(selected_.begin(), selected_.end(), id) != selected_.end()) return selected_;
  return {id};
}

bool EditorMediaShelf::remove(const QUuid& id) {
  bool removed = false;
  if (doc_ && doc_->mediaItem(id) && !doc_->isMediaUsed(id)) {
    doc_->operations().removeMedia(id);
    // Success is read back from the document rather than assumed, so the result is true only if
    // the item is really gone.
    removed = !doc_->mediaItem(id);
  }
  std::erase(selected_, id);
  refreshSelection();
  return removed;
}

void EditorMediaShelf::dropPaths(const QStringList& paths) {
  if (!doc_ || paths.isEmpty()) return;
  // The import finishes later, when the shelf may already be destroyed. The continuation therefore
  // holds a guarded pointer and tests it before touching any member.
  QPointer<EditorMediaShelf> self(this);
  doc_->operations().importMedia(paths).then([self](const std::vector<QUuid>& ids) {
    if (!self) return;
    if (ids.empty()) {
      mediaBeep(self->doc_);
      return;
    }
    self->selected_ = ids;
    self->refreshSelection();
  });
}

void EditorMediaShelf::place(const std::vector<QUuid>& ids, int how) {
  if (!doc_ || ids.empty()) return;
  switch (how) {
    case atPlayhead: doc_->operations().insertMedia(ids, doc_->playhead()); break;
    case atEnd: doc_->operations().appendAtEnd(ids); break;
    // Both overlay placements use the same operation at the playhead; the flag is what separates
    // picture in picture from a plain overlay.
    case above: doc_->operations().addOverlays(ids, false, doc_->playhead()); break;
    case pictureInPicture: doc_->operations().addOverlays(ids, true, doc_->playhead()); break;
    default: break;
  }
}

QMenu* EditorMediaShelf::buildMenu(const QUuid& id, QWidget* parent) {
  auto* menu = new QMenu(parent);
  // The targets are fixed when the menu is built, so a selection change while it is open does not
  // alter what the placement entries act on. Reveal, relink and remove use the single id instead.
  const std::vector<QUuid> targets = menuTargets(id);
  QPointer<EditorMediaShelf> self(this);
  const auto placeAction = [&](const QString& title, int how) {
    menu->addAction(title, this, [self, targets, how] {
      if (self) self->place(targets, how);
    });
  };
  placeAction(localized("Oynatma Çizgisine Ekle"), atPlayhead);
  placeAction(localized("Sona Ekle"), atEnd);
  placeAction(localized("Üste Ekle"), above);
  placeAction(localized("Resim İçinde Resim Olarak Ekle"), pictureInPicture);
  menu->addSeparator();
  const auto item = doc_ ? doc_->mediaItem(id) : std::nullopt;
  const QString path = item ? item->path : QString();
  menu->addAction(localized("Dosya Yöneticisinde Göster"), this, [path, doc = doc_] {
    if (!revealInFileManager(path)) mediaBeep(doc);
  });
  menu->addAction(localized("Yeniden Bağla…"), this, [self, id] {
    if (self && self->doc_) relinkMediaFile(id, *self->doc_, self->window());
  });
  menu->addSeparator();
  QAction* removal = menu->addAction(localized("Projeden Kaldır"), this, [self, id] {
    if (self) self->remove(id);
  });
  // This state is a snapshot from the moment the menu is built; remove() asks the document again
  // when the entry is triggered.
  removal->setEnabled(doc_ && !doc_->isMediaUsed(id));
  return menu;
}

std::vector<MediaTile*> EditorMediaShelf::tiles() const {
  std::vector<MediaTile*> out;
  // Widgets discarded by rebuild() remain children of content_ until their deferred deletion runs,
  // so the "gone" mark keeps them out of the result.
  for (MediaTile* t : content_->findChildren<MediaTile*>())
    if (!t->property("gone").toBool()) out.push_back(t);
  return out;
}

void EditorMediaShelf::rebuild() {
  // Taking an item out of a layout does not delete its widget, so widgets and layout items are
  // released separately. Widgets go through deleteLater() because an edit started from a tile or
  // button can lead back here while that widget is still handling its event. The tile grid is a
  // nested layout and is emptied the same way before it is deleted.
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->setProperty("gone", true);
      w->hide();
      w->deleteLater();
    }
    if (QLayout* l = item->layout()) {
      while (QLayoutItem* inner = l->takeAt(0)) {
        if (QWidget* w = inner->widget()) {
          w->setProperty("gone", true);
          w->hide();
          w->deleteLater();
        }
        delete inner;
      }
    }
    delete item;
  }
  // Without a document the column stays empty, with not even the import button.
  if (!doc_) return;
  auto* import = new PanelButton(gfx::symbol("plus"), localized("İçe Aktar…"), {}, content_);
  import->setObjectName(QStringLiteral("importMedia"));
  import->setPalette(p_);
  import->setToolTip(localized("Videoları, fotoğrafları ya da sesleri projeye ekle (Ctrl+I)"));
  connect(import, &QAbstractButton::clicked, this, [this] {
    if (doc_) chooseMediaFiles(*doc_, MediaImportPlacement::none, window());
  });
  column_->addWidget(import);
  const auto& media = doc_->edit().media;
  if (media.empty()) {
    auto* hintLabel = new QLabel(localized("Videoları, fotoğrafları ya da sesleri dosya yöneticisinden buraya "
                                           "sürükleyebilirsin. Dosyalar yerinde kalır, kopyalanmaz."),
                                 content_);
    hintLabel->setWordWrap(true);
    hintLabel->setFont(gfx::uiFont(11));
    QPalette pal = hintLabel->palette();
    pal.setColor(QPalette::WindowText, hint(p_));
    hintLabel->setPalette(pal);
    column_->addWidget(hintLabel);
  } else {
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(12);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    int i = 0;
    for (const EditorEdit::MediaItem& m : media) {
      QPointer<EditorMediaShelf> self(this);
      const QUuid id = m.id;
      MediaTile::Actions actions;
      // Each callback captures the id by value and a guarded shelf pointer, so it depends neither
      // on the loop variable nor on the shelf still being alive.
      actions.select = [self, id](bool command) {
        if (self) self->select(id, command);
      };
      actions.open = [self, id] {
        if (self && self->doc_) self->doc_->operations().insertMedia({id}, self->doc_->playhead());
      };
      actions.menu = [self, id](const QPoint& global) {
        if (!self) return;
        QMenu* menu = self->buildMenu(id, self);
        // popup() returns at once, so the menu must outlive this callback; it deletes itself on
        // closing.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(global);
      };
      const bool on = std::find(selected_.begin(), selected_.end(), id) != selected_.end();
      // Two columns filled row by row: items 0, 1 and 2 land at (0,0), (0,1) and (1,0).
      grid->addWidget(new MediaTile(m, doc_->usedRanges(id), on, p_, std::move(actions), content_), i / 2, i % 2,
                      Qt::AlignTop);
      ++i;
    }
    column_->addLayout(grid);
  }
  // The stretch takes the spare height, which keeps the button and tiles at the top.
  column_->addStretch(1);
  refreshSelection();
}

void EditorMediaShelf::refreshSelection() {
  for (MediaTile* t : tiles()) t->setSelected(std::find(selected_.begin(), selected_.end(), t->item().id) != selected_.end());
  // The placement bar shows while a selected id still names an item.
  delete bar_->layout();
  // Deleting the layout leaves its buttons behind as children of bar_, so they are removed
  // separately. Their deletion is deferred because a click on one of them may still be in
  // progress. The old layout has to go first, since a widget accepts no second one.
  for (QWidget* w : bar_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->deleteLater();
  const bool show = !chosen().empty();
  bar_->setVisible(show);
  if (show) {
    auto* column = new QVBoxLayout(bar_);
    column->setContentsMargins(14, 11, 14, 10);
    column->setSpacing(8);
    const struct {
      const char* title;
      const char* symbol;
      const char* help;
      int how;
    } rows[] = {
        {"Çizgiye Ekle", "arrow.down.to.line", "Oynatma çizgisindeki klibin kenarına ekle (çift tıklama)", atPlayhead},
        {"Sona Ekle", "text.append", "Zaman çizelgesinin sonuna ekle", atEnd},
        {"Üste Ekle", "square.on.square", "Oynatma çizgisinde, ana hikâyenin üstüne bağla (ara görüntü)", above},
        {"Resim İçinde", "pip", "Oynatma çizgisinde, köşede küçük kutu olarak bağla", pictureInPicture},
    };
    QHBoxLayout* row = nullptr;
    for (size_t i = 0; i < std::size(rows); ++i) {
      // An even index opens a new row, so the four buttons form two rows of two.
      if (i % 2 == 0) {
        row = new QHBoxLayout;
        row->setSpacing(8);
        column->addLayout(row);
      }
      PanelButton::Style style;
      style.height = 28;
      style.inset = 6;
      auto* b = new PanelButton(QString::fromLatin1(rows[i].symbol), localized(rows[i].title), style, bar_);
      b->setToolTip(localized(rows[i].help));
      b->setPalette(p_);
      // The placement is copied because rows is local to this call, while chosen() runs at click
      // time and so sees the selection as it is then.
      connect(b, &QAbstractButton::clicked, this, [this, how = rows[i].how] { place(chosen(), how); });
      row->addWidget(b);
    }
  }
  update();
  // This also fires after rebuilds caused by edits or a theme change, so listeners cannot take it
  // as proof that the selection differs.
  emit selectionChanged();
}

void EditorMediaShelf::setDropTarget(bool on) {
  if (dropTarget_ == on) return;
  dropTarget_ = on;
  update();
}

void EditorMediaShelf::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The separator is drawn at the bar's top edge, and only while the bar is shown.
  if (bar_->isVisible()) p.fillRect(QRectF(0, bar_->y(), width(), 1), hairline(p_));
  if (dropTarget_) {
    QColor c = strong(p_);
    c.setAlphaF(c.alphaF() * 0.55f);
    p.setPen(QPen(c, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(7, 7, -7, -7), 8, 8);
  }
}

void EditorMediaShelf::dragEnterEvent(QDragEnterEvent* e) {
  // A drag without usable file paths is left unaccepted, so Qt sends this widget no drop for it.
  if (!droppedFilePaths(*e->mimeData()).isEmpty()) {
    e->acceptProposedAction();
    setDropTarget(true);
  }
}

void EditorMediaShelf::dragLeaveEvent(QDragLeaveEvent*) { setDropTarget(false); }

void EditorMediaShelf::dropEvent(QDropEvent* e) {
  // Qt sends no leave event after a drop, so the frame has to be cleared here, before the early
  // return.
  setDropTarget(false);
  const QStringList paths = droppedFilePaths(*e->mimeData());
  if (paths.isEmpty()) return;
  e->acceptProposedAction();
  dropPaths(paths);
}

}  // namespace pellavo
