/*
 * Shows the edited scene's layers and groups as painted rows and turns mouse input into selecting,
 * renaming, folding, toggling and reordering. Signals from the switcher and the scene list lead to
 * refresh, which relists rows_, starts the rows' motion and places the rename field; painting and
 * hit tests then work from rows_. Edits go the other way: a handler takes a fresh listing, changes
 * it and passes it to write. Folding is kept in collapsed_, apart from the scene that is written.
 * Hit areas are in widget coordinates, but drags are tracked in row coordinates, which start kEdge
 * further down.
 */
#include "studio/layers/LayerList.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/layers/ItemMenu.h"
#include "studio/layers/LayerGlyph.h"
#include "studio/layers/RenameField.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

constexpr double kIndent = 20;
constexpr double kChevronWidth = 14;
constexpr double kGlyphWidth = 16;
constexpr double kGlyphGap = 6;
constexpr double kButtonWidth = 22;
constexpr double kTrailingPad = 2;
// Room above the first row and below the last for the drop marker's ring.
constexpr double kEdge = 4;

// A rectangle with rounded top and bottom corners of their own radii.
QPainterPath roundedRow(const QRectF& r, double top, double bottom) {
  QPainterPath path;
  path.moveTo(r.left() + top, r.top());
  path.lineTo(r.right() - top, r.top());
  // The control point is the corner itself, so a radius of 6 starts the curve 6 before the corner
  // and ends it 6 past. A radius of 0 leaves a sharp corner and needs no curve.
  if (top > 0) path.quadTo(r.topRight(), QPointF(r.right(), r.top() + top));
  path.lineTo(r.right(), r.bottom() - bottom);
  if (bottom > 0) path.quadTo(r.bottomRight(), QPointF(r.right() - bottom, r.bottom()));
  path.lineTo(r.left() + bottom, r.bottom());
  if (bottom > 0) path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - bottom));
  path.lineTo(r.left(), r.top() + top);
  if (top > 0) path.quadTo(r.topLeft(), QPointF(r.left() + top, r.top()));
  path.closeSubpath();
  return path;
}

}  // namespace

LayerList::LayerList(Switcher& sw, QWidget* parent) : QWidget(parent), sw_(sw) {
  setObjectName(QStringLiteral("layerList"));
  // Without tracking, move events come only while a button is held, and rows would not react to
  // hovering.
  setMouseTracking(true);
  connect(&sw_.sceneList(), &SceneList::scenesChanged, this, &LayerList::refresh);
  for (auto signal : {&Switcher::selectionChanged, &Switcher::editVerticalChanged, &Switcher::editingSceneIDChanged})
    connect(&sw_, signal, this, &LayerList::refresh);
  // A change of the rename id leaves the rows as they are, so only the field is brought up to
  // date.
  connect(&sw_, &Switcher::renamingLayerIDChanged, this, &LayerList::syncRenameField);
  refresh();
}

LayerListing LayerList::listing() const {
  return LayerListing{sw_.editingScene().value_or(StudioScene{}), collapsed_};
}

// The order matters. The motion starts before fitHeight, which keeps the old height only while
// rowsMotion_ is below 1, and the remembered scene and folding are replaced only after the
// comparison that needs their old values. A mere selection change gives equal rows and starts no
// motion.
void LayerList::refresh() {
  const std::vector<LayerRow> old = rows_;
  rows_ = listing().rows();
  const std::optional<QUuid> scene = sw_.editingSceneID();
  // Another scene's rows replace these outright; changes within one scene move.
  if (scene == listedScene_ && old != rows_ && isVisible()) startRowsMotion(old, foldedBefore_);
  listedScene_ = scene;
  foldedBefore_ = collapsed_;
  fitHeight();
  syncRenameField();
  update();
  emit rowsChanged();
}

void LayerList::fitHeight() {
  // While rows move the list keeps the room they move in; it shrinks at the end.
  int wanted = int(rows_.size() * kLayerRowHeight + 2 * kEdge);
  // With rows 28 high, going from four to three holds the height at 120 until the motion ends,
  // then sets 3 * 28 + 8 = 92.
  if (rowsMotion_ < 1) wanted = std::max(wanted, height());
  if (height() != wanted) {
    setFixedHeight(wanted);
    updateGeometry();
  }
}

QSize LayerList::sizeHint() const { return QSize(200, int(rows().size() * kLayerRowHeight + 2 * kEdge)); }

QPointF LayerList::toRows(QPointF point) { return point - QPointF(0, kEdge); }
QPointF LayerList::fromRows(QPointF point) { return point + QPointF(0, kEdge); }

void LayerList::toggleExpand(const QUuid& group) {
  // remove reports whether the id was there, so one call opens a folded group, and its failure
  // means the group was open and must now be folded.
  if (!collapsed_.remove(group)) collapsed_.insert(group);
  refresh();
}

void LayerList::startRowsMotion(const std::vector<LayerRow>& before, const QSet<QUuid>& collapsedBefore) {
  // A change during a motion starts from where the rows are drawn now.
  QHash<QUuid, double> drawnAt;
  // rowsMotion_ and fromShift_ still describe the previous motion here and must be read before
  // they are reset below. A row in slot 2 with a shift of 28, half way through, is drawn at 56 +
  // 14 = 70; after a finished motion the second term is 0.
  for (size_t i = 0; i < before.size(); ++i)
    drawnAt.insert(before[i].id, double(i) * kLayerRowHeight + fromShift_.value(before[i].id) * (1 - rowsMotion_));
  fromShift_.clear();
  entering_.clear();
  turning_.clear();
  for (size_t i = 0; i < rows_.size(); ++i) {
    const LayerRow& row = rows_[i];
    // The new shift is the drawn position minus the new slot: a row drawn at 70 that moves to slot
    // 1 starts with 70 - 28 = 42. A row that was not listed before has no position to come from,
    // so it fades in at its place.
    if (const auto at = drawnAt.find(row.id); at != drawnAt.end())
      fromShift_.insert(row.id, *at - double(i) * kLayerRowHeight);
    else
      entering_.insert(row.id);
    if (row.isGroup && collapsedBefore.contains(row.id) != collapsed_.contains(row.id)) turning_.insert(row.id);
  }
  rowsMotion_ = 0;
  animate(this, "rows", 0.0, 1.0, StudioMotion::snappy, [this](const QVariant& v) {
    rowsMotion_ = v.toDouble();
    // Releases the height that fitHeight held while the rows were moving.
    if (rowsMotion_ == 1) fitHeight();
    update();
  });
}

LayerList::RowPose LayerList::rowPose(int index) const {
  RowPose pose;
  if (index < 0 || index >= int(rows_.size())) return pose;
  const LayerRow& row = rows_[size_t(index)];
  const double t = rowsMotion_;
  pose.shift = fromShift_.value(row.id) * (1 - t);
  // Opacity is kept within 0 and 1 whatever the curve delivers. The shift is not clamped, so a
  // curve running past 1 carries the row slightly beyond its place.
  if (entering_.contains(row.id)) pose.opacity = std::clamp(t, 0.0, 1.0);
  const double open = collapsed_.contains(row.id) ? 0 : 90;
  // Runs from the opposite angle to the present one: opening goes from 0 to 90, folding from 90 to
  // 0, and both stand at 45 when t is 0.5.
  pose.chevron = turning_.contains(row.id) ? (90 - open) + (2 * open - 90) * t : open;
  if (!row.isGroup) pose.chevron = 0;
  return pose;
}

// ---- Geometry

QRectF LayerList::rowRect(int index) const {
  return QRectF(0, kEdge + index * kLayerRowHeight, width(), kLayerRowHeight);
}

QRectF LayerList::chevronRect(int index) const {
  const int depth = index >= 0 && index < int(rows_.size()) ? rows_[size_t(index)].depth : 0;
  const QRectF r = rowRect(index);
  // Each level of depth moves the chevron, and with it the glyph and the name, 20 to the right.
  // The lock and the eye are measured from the right edge and stay in line.
  return QRectF(r.left() + depth * kIndent, r.top(), kChevronWidth, kLayerRowHeight);
}

QRectF LayerList::nameRect(int index) const {
  const QRectF chevron = chevronRect(index);
  // In a list 200 wide at depth 0, the name starts at 14 + 16 + 6 = 36. The eye starts at 176 and
  // the lock at 154, so the name ends at 150. A list too narrow for this gets width 0, not a
  // negative one.
  const double left = chevron.right() + kGlyphWidth + kGlyphGap;
  const double right = lockRect(index).left() - 4;
  return QRectF(left, chevron.top(), std::max(0.0, right - left), kLayerRowHeight);
}

QRectF LayerList::eyeRect(int index) const {
  const QRectF r = rowRect(index);
  return QRectF(r.right() - kTrailingPad - kButtonWidth, r.top(), kButtonWidth, kLayerRowHeight);
}

QRectF LayerList::lockRect(int index) const { return eyeRect(index).translated(-kButtonWidth, 0); }

int LayerList::rowAt(double y) const {
  const int count = int(rows().size());
  // Takes off the top edge before dividing: y = 35 becomes 31 and falls in row 1, while y = 3 lies
  // in the edge and gives -1. So does a point below the last row.
  y = toRows(QPointF(0, y)).y();
  if (y < 0) return -1;
  const int index = int(std::floor(y / kLayerRowHeight));
  return index < count ? index : -1;
}

LayerList::Area LayerList::areaAt(int index, QPointF point) const {
  if (index < 0) return Area::none;
  // A layer has no chevron, so the same spot on its row counts as the row itself.
  if (rows_[size_t(index)].isGroup && chevronRect(index).contains(point)) return Area::chevron;
  if (eyeRect(index).contains(point)) return Area::eye;
  if (lockRect(index).contains(point)) return Area::lock;
  return Area::row;
}

// ---- Actions

void LayerList::write(const LayerListing& changed) { sw_.sceneList().updateScene(changed.scene); }

void LayerList::select(const LayerRow& row, Qt::KeyboardModifiers modifiers) {
  endTextEditing(this);
  const bool toggle = modifiers & (Qt::ShiftModifier | Qt::ControlModifier);
  sw_.setSelection(clickedSelection(sw_.selection(), row, listing().scene, toggle));
}

void LayerList::startRename(const LayerRow& row) {
  sw_.setSelection({row.id});
  sw_.setRenamingLayerID(row.id);
}

void LayerList::setHovered(std::optional<QUuid> id) {
  // Moves within one row stop here and cause no repaint.
  if (id == hovered_) return;
  // Leaving clears the switcher's hover only while it is still this row's.
  if (hovered_ && sw_.hoveredLayerID() == hovered_) sw_.setHoveredLayerID(std::nullopt);
  hovered_ = id;
  if (id) sw_.setHoveredLayerID(id);
  update();
}

void LayerList::finishDrop() {
  const std::optional<LayerDrag> drag = drag_;
  // Cleared before anything is written, so a refresh during the write no longer paints the drag.
  drag_.reset();
  if (drag && drag->target) {
    LayerListing changed = listing();
    const std::optional<LayerRow> dragged = changed.row(drag->item);
    // The scene may have changed since the drag began, so the row is looked up again and the
    // target checked against the present listing. If either fails, nothing is written.
    if (dragged && changed.destination(*drag->target, *dragged)) {
      if (changed.drop(*drag)) write(changed);
      // Takes over the listing's folding after the drop; the refresh at the end then lists the
      // rows with it.
      collapsed_ = changed.collapsed;
      sw_.setSelection({drag->item});
    }
  }
  refresh();
}

// Closes the field when its row is no longer listed, for instance inside a folded group, or when
// another row is being renamed; then creates a missing field and places it. Repeated calls for the
// same row only move the field, so typed text stays.
void LayerList::syncRenameField() {
  const std::optional<QUuid> id = sw_.renamingLayerID();
  const std::vector<LayerRow> list = rows();
  int index = -1;
  for (size_t i = 0; id && i < list.size(); ++i)
    if (list[i].id == *id) index = int(i);
  if (index < 0 || fieldFor_ != id) {
    if (field_) {
      field_->hide();
      // The field's own callback can lead here through the change of the rename id, so it is
      // hidden at once but deleted only from the event loop.
      field_->deleteLater();
    }
    field_ = nullptr;
    fieldFor_.reset();
  }
  if (index < 0) return;
  if (!field_) {
    const LayerRow row = list[size_t(index)];
    const LayerRowLook look = listing().looks({row}, {}, false).front();
    // Ends the rename only while it is still this row's.
    const auto end = [this, id = row.id] {
      if (sw_.renamingLayerID() == id) sw_.setRenamingLayerID(std::nullopt);
    };
    field_ = new RenameField(
        look.name,
        [this, row, end](const QString& name) {
          LayerListing changed = listing();
          // Written before the rename ends: a refresh during the write still finds this row's
          // rename open and keeps the field, and end() then closes it.
          if (changed.rename(row.id, row.isGroup, name)) write(changed);
          end();
        },
        end, this);
    field_->setObjectName(QStringLiteral("renameField"));
    field_->setFont(gfx::uiFont(12, row.isGroup ? gfx::UiWeight::medium : gfx::UiWeight::regular));
    fieldFor_ = row.id;
    field_->show();
  }
  const QRectF name = nameRect(index);
  // Leaves 4 above and below, so a row 28 high gets a field 20 high. It begins 5 left of the
  // painted name and ends at the same right edge.
  field_->setGeometry(QRectF(name.left() - 5, name.top() + 4, name.width() + 5, name.height() - 8).toRect());
}

// ---- Events

void LayerList::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  // A double click that turned into a drag leaves this flag set, so each left press starts by
  // clearing it.
  swallowRelease_ = false;
  const int index = rowAt(event->position().y());
  if (index < 0) {
    press_.reset();
    return;
  }
  // Keeps a copy of the row, not its index, because the rows may be relisted before the release.
  press_ = Press{event->position(), rows()[size_t(index)], areaAt(index, event->position()), false};
}

void LayerList::mouseMoveEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  if (!(event->buttons() & Qt::LeftButton) || !press_) {
    const int index = rowAt(at.y());
    setHovered(index >= 0 ? std::optional<QUuid>(rows()[size_t(index)].id) : std::nullopt);
    return;
  }
  if (!press_->dragging) {
    const QPointF moved = at - press_->at;
    // A move of (3, 2) is about 3.6 and stays a click; (3, 3) is about 4.2 and starts a drag. Once
    // started, moving back does not turn it into a click again.
    if (std::hypot(moved.x(), moved.y()) < kDragStart) return;
    press_->dragging = true;
  }
  // A row whose name is being edited reports no positions, only the end.
  if (sw_.renamingLayerID() == press_->row.id) return;
  const LayerListing now = listing();
  const QPointF inRows = toRows(at);
  drag_ = LayerDrag{press_->row.id, inRows.y(), now.target(press_->row, inRows)};
  update();
}

void LayerList::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !press_) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  const Press press = *press_;
  press_.reset();
  if (press.dragging) {
    finishDrop();
    return;
  }
  if (swallowRelease_) {
    swallowRelease_ = false;
    return;
  }
  const int index = rowAt(event->position().y());
  // A click counts only if it ends on the same row and area it began on. Ids are compared because
  // another row may have taken this index meanwhile.
  if (index < 0 || rows()[size_t(index)].id != press.row.id || areaAt(index, event->position()) != press.area) return;
  switch (press.area) {
    case Area::chevron: toggleExpand(press.row.id); break;
    case Area::lock: {
      LayerListing changed = listing();
      if (changed.toggleLock(press.row.id, press.row.isGroup)) write(changed);
      break;
    }
    case Area::eye: {
      LayerListing changed = listing();
      if (changed.toggleEye(press.row.id, press.row.isGroup, sw_.editVertical())) write(changed);
      break;
    }
    case Area::row:
      // Selecting would end text editing, so a click on the row being renamed leaves it alone.
      if (sw_.renamingLayerID() != press.row.id) select(press.row, event->modifiers());
      break;
    case Area::none: break;
  }
}

void LayerList::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int index = rowAt(event->position().y());
  if (index < 0) return;
  const Area area = areaAt(index, event->position());
  if (area != Area::row) {
    // The buttons take every click of a double click.
    mousePressEvent(event);
    return;
  }
  const LayerRow row = rows()[size_t(index)];
  press_ = Press{event->position(), row, area, false};
  // Qt sends one more release after a double click; this keeps it from counting as another click.
  swallowRelease_ = true;
  if (sw_.renamingLayerID() != row.id) startRename(row);
}

void LayerList::leaveEvent(QEvent* event) {
  setHovered(std::nullopt);
  QWidget::leaveEvent(event);
}

void LayerList::contextMenuEvent(QContextMenuEvent* event) {
  const int index = rowAt(event->pos().y());
  if (index < 0) return;
  const QUuid id = rows()[size_t(index)].id;
  // A right click inside the selection acts on all of it, elsewhere on that row alone. The
  // selection itself changes only when an item is chosen.
  const QSet<QUuid> targets = sw_.selection().contains(id) ? sw_.selection() : QSet<QUuid>{id};
  if (menu_) menu_->deleteLater();
  QMenu* menu = makeItemMenu(sw_, targets, this);
  menu->setObjectName(QStringLiteral("itemMenu"));
  // The menu hides before the chosen action is triggered, so it must be deleted later, not at
  // once.
  connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
  menu_ = menu;
  menu->popup(event->globalPos());
}

void LayerList::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The name's width follows the widget's width, so an open field has to be placed again.
  syncRenameField();
}

bool LayerList::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int index = rowAt(help->pos().y());
    // Gives none for index -1, so the row lookup below is reached only with a valid index.
    const Area area = areaAt(index, help->pos());
    if (area == Area::lock || area == Area::eye) {
      const LayerRowLook look = listing().looks({rows()[size_t(index)]}, {}, sw_.editVertical()).front();
      const QString text = area == Area::lock ? (look.locked ? localized("Kilidi aç") : localized("Kilitle"))
                                              : (look.visible ? localized("Gizle") : localized("Göster"));
      QToolTip::showText(help->globalPos(), text, this);
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  return QWidget::event(event);
}

// ---- Painting

void LayerList::paintRow(QPainter& p, int index, const LayerRow& row, const LayerRowLook& look) {
  const Appearance a = appearanceOf(this);
  const QRectF r = rowRect(index);
  const bool hover = hovered_ == row.id;
  const bool bright = look.visible && !look.dimmed;
  p.save();
  const RowPose pose = rowPose(index);
  // Moves only the painting: the hit areas are already at the row's final place while it is still
  // travelling.
  p.translate(0, pose.shift);
  p.setOpacity(pose.opacity * (drag_ && drag_->item == row.id ? 0.4 : 1));

  QColor fill = Qt::transparent;
  if (look.tint == 2) fill = Palette::rowTintStrong.in(a);
  else if (look.tint == 1) fill = Palette::rowTint.in(a);
  else if (hover) fill = Palette::ink.in(a, 0.045);
  // A joined side gets radius 0, so its fill meets the neighbouring row without a notch.
  if (fill.alpha() > 0) p.fillPath(roundedRow(r, look.joinTop ? 0 : 6, look.joinBottom ? 0 : 6), fill);
  if (drag_ && drag_->target && drag_->target->asInto() && drag_->target->asInto()->group == row.id) {
    QPainterPath outline;
    // Inset by half the pen's width of 1.25, which keeps the whole stroke inside the row.
    outline.addRoundedRect(r.adjusted(0.625, 0.625, -0.625, -0.625), 5, 5);
    p.setPen(QPen(Palette::ink.in(a, 0.9), 1.25));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
  }

  const QRectF chevron = chevronRect(index);
  if (row.isGroup) {
    p.save();
    p.translate(chevron.center());
    p.rotate(pose.chevron);
    // Drawn around the origin, which was moved to the chevron's centre, so it turns in place.
    gfx::drawSymbol(p, QRectF(-3.5, -3.5, 7, 7), gfx::symbol("chevron.right"), Palette::secondary(a),
                    gfx::UiWeight::semibold);
    p.restore();
  }
  const QRectF glyph(chevron.right(), r.top(), kGlyphWidth, kLayerRowHeight);
  // The text kind's mark is a letter, read as text: every row's mark takes
  // the secondary label's strength, which reads at 4.5:1, a hidden row's too.
  LayerGlyph{look.symbol, 11}.draw(p, glyph, Palette::secondary(a));

  // While the field is open it stands in for the name, which would otherwise show around it.
  if (!(field_ && fieldFor_ == row.id)) {
    const QFont font = gfx::uiFont(12, row.isGroup ? gfx::UiWeight::medium : gfx::UiWeight::regular);
    p.setFont(font);
    // A hidden row stays one to pick and rename: its name steps back to the
    // secondary label's strength, which still reads, and the eye says why.
    p.setPen(bright ? Palette::ink.in(a, 0.9) : Palette::secondary(a));
    const QRectF name = nameRect(index);
    p.drawText(name, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(font).elidedText(look.name, Qt::ElideRight, name.width()));
  }

  // A locked row shows its lock at all times, an unlocked one only under the pointer. The eye
  // works the same way for hidden and visible rows, and opacity 0 skips the drawing.
  const double lockOpacity = look.locked ? 0.7 : (hover ? 0.45 : 0);
  const double eyeOpacity = !look.visible ? 0.6 : (hover ? 0.45 : 0);
  const auto button = [&](const QRectF& box, const QString& symbol, double opacity) {
    if (opacity <= 0) return;
    const QRectF square(box.center().x() - 5, box.center().y() - 5, 10, 10);
    gfx::drawSymbol(p, square, symbol, Palette::ink.in(a, opacity));
  };
  button(lockRect(index), look.locked ? gfx::symbol("lock.fill") : gfx::symbol("lock.open"), lockOpacity);
  button(eyeRect(index), look.visible ? gfx::symbol("eye") : gfx::symbol("eye.slash"), eyeOpacity);
  p.restore();
}

void LayerList::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const LayerListing now = listing();
  const std::vector<LayerRow>& list = rows_;
  const std::vector<LayerRowLook> looks = now.looks(list, sw_.selection(), sw_.editVertical());
  for (size_t i = 0; i < list.size(); ++i) paintRow(p, int(i), list[i], looks[i]);

  if (std::optional<QPointF> at = now.marker(drag_)) {
    *at += QPointF(0, kEdge);
    const QColor ink = Palette::ink.of(this);
    p.setPen(QPen(ink, 1.5));
    p.setBrush(Qt::NoBrush);
    // With a pen 1.5 wide, the ring's outer edge is 6 across. The line therefore starts at x + 6,
    // where the ring ends, and runs at y + 3, level with its centre.
    p.drawEllipse(QRectF(at->x() + 0.75, at->y() + 0.75, 4.5, 4.5));
    p.drawLine(QPointF(at->x() + 6, at->y() + 3), QPointF(width(), at->y() + 3));
  }
}

}  // namespace pellavo
