/*
 * Draws and edits one moment of the moments table: drag handle, show box, title, phrase, stamp,
 * key hint and row tools. The row keeps a copy of its moment, but reads phrase, stamp and hidden
 * state from the centre and the library, and writes edits straight back through the centre.
 * refresh() pulls the stored values into the child widgets and ends in updateTools(), which
 * rebuilds the changing tool and lays the parts out. Reordering and removal go to the owner
 * through `calls_`; the owner answers with setPlace() and setDragging(). The small widgets
 * CellField and MomentShowBox paint themselves to match the row.
 */
#include "onair/moments/views/MomentRow.h"

#include "onair/moments/center/MomentCenter.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "onair/moments/views/RowTool.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/dataviews/DataPick.h"
#include "studio/dataviews/LiveDataPicker.h"
#include "studio/widgets/CardSurface.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/Popover.h"
#include "studio/widgets/StudioMotion.h"
#include "support/Localized.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace pellavo {

namespace {

// Column widths from the left: the title runs from 48 to 204, the phrase from 204 to 362, and the
// stamp takes what is left before the key hint (54) and the tools (60) at the right edge.
constexpr int kTitleX = 48, kTitleW = 156, kPhraseW = 158, kKeyW = 54, kToolsW = 60;

QColor rowFocusRing(Appearance a) { return a == Appearance::dark ? QColor(0xFF, 0xFF, 0xFF) : QColor(0x11, 0x11, 0x11); }

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// The first menu entry: a hold plays for its duration in whole seconds.
QString playTitle(const Moment& moment) {
  if (!moment.hold) return localized("Çal");
  const double d = moment.duration;
  // Converting a double that is not finite or does not fit the integer is undefined, so such a
  // duration shows as 0. Otherwise the fraction is cut off: 2.9 becomes 2.
  const qlonglong seconds = std::isfinite(d) && std::abs(d) < 9.0e18 ? qlonglong(std::trunc(d)) : 0;
  return localized("%lld Saniye Çal", seconds);
}

// The row to assistive tools: its two named move actions, which check the table's ends.
class MomentRowAccessible : public QAccessibleWidget {
 public:
  explicit MomentRowAccessible(MomentRow* row) : QAccessibleWidget(row, QAccessible::ListItem, row->moment().title) {}
  QStringList actionNames() const override { return {localized("Yukarı taşı"), localized("Aşağı taşı")}; }
  QString localizedActionName(const QString& name) const override { return name; }
  QString localizedActionDescription(const QString& name) const override { return name; }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
  // Actions are told apart by their localized names, so the strings here must stay the same as
  // those in actionNames().
  void doAction(const QString& name) override {
    auto* row = static_cast<MomentRow*>(widget());
    if (name == localized("Yukarı taşı")) row->moveUp();
    else if (name == localized("Aşağı taşı")) row->moveDown();
  }
};

// The name compared is the one the meta-object reports, namespace included; renaming or moving the
// class means changing this string. Null leaves other classes to the remaining factories.
QAccessibleInterface* momentRowAccessible(const QString& className, QObject* object) {
  if (className == QLatin1String("pellavo::MomentRow") && object && object->isWidgetType())
    return new MomentRowAccessible(static_cast<MomentRow*>(object));
  return nullptr;
}

}  // namespace

// Counts what a reader sees as characters rather than UTF-16 units, so a letter with a combining
// accent counts once. For "abc" the finder stops at 1, 2 and 3 and then returns -1, giving 3;
// empty text gives 0.
int visibleLength(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  while (finder.toNextBoundary() != -1) ++count;
  return count;
}

// Appends the token for a picked value to the stamp, with one space between unless the text is
// empty or already ends in one: "Skor" and "Skor " both give "Skor " plus the token. A pick that
// is not a value gives an empty string, which insertPick() takes as nothing to write.
QString stampWithToken(const QString& current, const DataPick& pick) {
  const auto* value = std::get_if<pick::Value>(&pick);
  if (!value) return {};
  const QString token = dataToken(value->path, value->format);
  const QString separator = !current.isEmpty() && !current.endsWith(QLatin1Char(' ')) ? QStringLiteral(" ") : QString();
  return current + separator + token;
}

// A moment without a library entry is described like one the user made.
MomentOrigin momentOrigin(const MomentLibrary& library, const QString& id) {
  // The store's creators are not known to this build; a store package still says where it came from.
  if (const auto entry = library.entry(id); entry && entry->origin.package.startsWith(QLatin1String("store.")))
    return {localized("Mağazadan"), {}, false};
  return {localized("Ürettiklerim"), localized("Kendi taslağın (Mağaza › Ürettiklerim)"), false};
}

// --- MomentShowBox

MomentShowBox::MomentShowBox(QWidget* parent) : QCheckBox(parent) {
  // Clicking the box leaves the keyboard focus where it is, so a field being edited keeps it.
  setFocusPolicy(Qt::NoFocus);
  setAccessibleName(localized("Önizleme'de göster"));
  setFixedSize(sizeHint());
}

void MomentShowBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const QRectF box(4, (height() - kSide) / 2.0, kSide, kSide);
  if (isChecked()) {
    p.setPen(Qt::NoPen);
    // The checked box is filled with the focus ring's colour, near white or near black by
    // appearance, and the tick takes the opposite tone to stand out.
    p.setBrush(rowFocusRing(a));
    p.drawRoundedRect(box, 3, 3);
    QPen tick(a == Appearance::dark ? QColor(0x11, 0x11, 0x11) : QColor(0xFF, 0xFF, 0xFF), 1.6);
    tick.setCapStyle(Qt::RoundCap);
    tick.setJoinStyle(Qt::RoundJoin);
    p.setPen(tick);
    p.setBrush(Qt::NoBrush);
    const QPointF pts[] = {{box.left() + 3, box.center().y()}, {box.left() + 5.2, box.bottom() - 3},
                           {box.right() - 2.6, box.top() + 3}};
    p.drawPolyline(pts, 3);
  } else {
    p.setPen(QPen(Palette::secondary(a), 1));
    p.setBrush(Qt::NoBrush);
    // Moved in by half a pixel, the one-pixel outline stays within the box instead of straddling
    // its edge.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
  }
}

// --- CellField

CellField::CellField(const QString& placeholder, QWidget* parent) : QWidget(parent) {
  setFixedHeight(26);
  edit_ = new QLineEdit(this);
  edit_->setFrame(false);
  edit_->setPlaceholderText(placeholder);
  edit_->setFont(gfx::uiFont(12.5));
  edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
  edit_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
  // Focus and hover reach the inner edit and not this widget, yet the frame is painted here; the
  // filter passes those changes on.
  edit_->installEventFilter(this);
  setAttribute(Qt::WA_Hover);
  // textEdited comes from the user's typing and not from setText(), so refreshing a field does not
  // write its value back to the centre.
  connect(edit_, &QLineEdit::textEdited, this, &CellField::edited);
}

QString CellField::text() const { return edit_->text(); }

// Replaces the text without disturbing someone typing: equal text is left untouched, and otherwise
// the cursor keeps its place, clamped to the new length (10 becomes 6 in a text of six). Without
// focus the cursor goes to the start, so a long text shows its beginning.
void CellField::setText(const QString& text) {
  if (edit_->text() == text) return;
  const int cursor = edit_->cursorPosition();
  edit_->setText(text);
  edit_->setCursorPosition(std::min(cursor, int(text.size())));
  if (!edit_->hasFocus()) edit_->setCursorPosition(0);
}

bool CellField::focused() const { return edit_->hasFocus(); }

void CellField::resizeEvent(QResizeEvent*) { edit_->setGeometry(rect().adjusted(12, 0, -12, 0)); }

// The value serves as a flag: painting only asks whether it is below 1 and then picks the
// secondary text tone.
void CellField::setFaded(bool faded) {
  opacity_ = faded ? 0.5 : 1.0;
  update();
}

// Watches the edit without consuming its events. focusChanged tells the row to choose its tools
// again, while hover only repaints the frame.
bool CellField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_) {
    switch (event->type()) {
      case QEvent::FocusIn:
      case QEvent::FocusOut:
        update();
        emit focusChanged(event->type() == QEvent::FocusIn);
        break;
      case QEvent::Enter: hover_ = true; update(); break;
      case QEvent::Leave: hover_ = false; update(); break;
      default: break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void CellField::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  // The well is inset by 4 and the edit by 12, which leaves 8 pixels between the frame and the
  // text.
  const QRectF well = QRectF(rect()).adjusted(4, 0, -4, 0);
  const bool focus = focused();
  // The appearance is known only once the field is in a window, so the text tones follow it here.
  // A faded (hidden) row's text takes the secondary label, its placeholder
  // stays as it is: both still read, as the field is still edited.
  QPalette pal = edit_->palette();
  const QColor text = opacity_ < 1 ? Palette::secondary(a) : Palette::primary(a);
  // Setting a palette makes the edit repaint, so it is written only when a tone differs; doing it
  // on each paint would keep causing new paints.
  if (pal.color(QPalette::Text) != text || pal.color(QPalette::PlaceholderText) != Palette::secondary(a)) {
    pal.setColor(QPalette::Text, text);
    pal.setColor(QPalette::PlaceholderText, Palette::secondary(a));
    edit_->setPalette(pal);
  }
  if (focus) {
    QColor ring = rowFocusRing(a);
    ring.setAlphaF(0.55);
    p.setPen(QPen(ring, 1.25));
    p.setBrush(Palette::inputWell.in(a));
  } else if (hover_) {
    p.setPen(QPen(Palette::primary(a, 0.08 / 0.85), 1));
    p.setBrush(Palette::primary(a, 0.055 / 0.85));
  } else {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::NoBrush);
  }
  p.drawRoundedRect(well.adjusted(0.6, 0.6, -0.6, -0.6), 6, 6);
}

// --- MomentRow

MomentRow::MomentRow(Moment moment, int index, int count, Calls calls, MomentCenter& mc, MomentLibrary& library,
                     DataSources& data, const MomentRowServices& services, QWidget* parent)
    : QWidget(parent), moment_(std::move(moment)), index_(index), count_(count), calls_(std::move(calls)), mc_(mc),
      library_(library), data_(data), services_(services) {
  // The static's initializer runs once, when the first row is built, and serves the rows after it.
  static const bool accessible = [] {
    QAccessible::installFactory(momentRowAccessible);
    return true;
  }();
  (void)accessible;
  setFixedHeight(kPitch);
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover);
  showBox_ = new MomentShowBox(this);
  showBox_->move(checkRect().topLeft());
  // A click and an assistive tool's toggle both land here; so does refresh, which finds nothing to do.
  connect(showBox_, &QAbstractButton::toggled, this, [this](bool shown) {
    // `shown` equals hidden() just when the box disagrees with the library. With a visible moment,
    // unticking gives false and false, so the change is stored; refresh() ticking the box gives
    // true and false, and nothing is written.
    if (shown != hidden()) return;
    mc_.setHidden(moment_.id, !shown);
    // The table's reload follows the centre's notice later; until then the row already says what is stored.
    refresh(moment_);
  });
  phrase_ = new CellField(localized("Söz yok"), this);
  stamp_ = new CellField(localized("Yazı yok"), this);
  connect(phrase_, &CellField::edited, this, &MomentRow::writePhrase);
  connect(stamp_, &CellField::edited, this, &MomentRow::writeStamp);
  for (CellField* field : {phrase_, stamp_})
    connect(field, &CellField::focusChanged, this, [this] {
      // A click on a row tool takes no focus, so the live-data tool stays long enough to be pressed.
      if (phrase_->focused()) lastFocus_ = Field::phrase;
      else if (stamp_->focused()) lastFocus_ = Field::stamp;
      else lastFocus_.reset();
      updateTools();
    });
  menuTool_ = new RowTool(gfx::symbol("ellipsis"), localized("Çal, taşı, ayarla, kaldır"), [this] {
    QMenu* m = menu(this, true);
    // Each click builds a new menu, which deletes itself on closing; otherwise old menus would
    // pile up as children of the row.
    m->setAttribute(Qt::WA_DeleteOnClose);
    // Lines up the right edges of menu and tool: with a tool 24 wide and a menu 200 wide, the menu
    // starts at -176 relative to the tool, 4 pixels below it.
    const QPoint at = menuTool_->mapToGlobal(QPoint(menuTool_->width() - m->sizeHint().width(), menuTool_->height() + 4));
    m->popup(at);
  }, this);
  menuTool_->setFocusPolicy(Qt::NoFocus);
  // Has to come last: refresh() writes to both fields and the box, and its layout step moves the
  // menu tool, so they must exist by now.
  refresh(moment_);
}

// Index and count decide which moves are allowed, so the owner must call this whenever the order
// or the number of rows changes.
void MomentRow::setPlace(int index, int count) {
  index_ = index;
  count_ = count;
  update();
}

// mouseMoveEvent() reads this flag but does not set it; it reports the distance, and the drag look
// starts when this is called.
void MomentRow::setDragging(bool dragging) {
  if (dragging_ == dragging) return;
  dragging_ = dragging;
  setCursor(dragging ? Qt::ClosedHandCursor : Qt::ArrowCursor);
  update();
}

// Read from the library each time and not cached. A moment without an entry counts as shown.
bool MomentRow::hidden() const {
  const auto entry = library_.entry(moment_.id);
  return entry && entry->hidden;
}

// A hidden moment reports no conflict, so neither the mark nor its tooltip appears for it.
std::optional<QString> MomentRow::conflict() const {
  if (hidden()) return std::nullopt;
  return mc_.phraseConflict(moment_.id);
}

// The real focus wins; the remembered field answers when neither edit has it.
std::optional<MomentRow::Field> MomentRow::focus() const {
  if (phrase_->focused()) return Field::phrase;
  if (stamp_->focused()) return Field::stamp;
  return lastFocus_;
}

bool MomentRow::hasSettings() const { return !moment_.settings.empty() || moment_.clip || !moment_.layers.empty(); }

// Takes the row to the stored state and can be repeated freely, since setting an equal text or
// check state changes nothing. Phrase and stamp come from the centre, not from `moment`, because
// the user may have changed them.
void MomentRow::refresh(const Moment& moment) {
  moment_ = moment;
  phrase_->setText(mc_.phrase(moment_.id));
  const QString stamp = mc_.stamp(moment_.id);
  stamp_->setText(stamp);
  // The full stamp becomes a tooltip from 29 visible characters on; writeStamp() uses the same
  // limit while typing, so change both together.
  stamp_->setToolTip(visibleLength(stamp) >= 29 ? stamp : QString());
  phrase_->edit()->setAccessibleName(localized("%@ sesli komutu", moment_.title));
  stamp_->edit()->setAccessibleName(localized("%@ ekran yazısı", moment_.title));
  const bool isHidden = hidden();
  // When this flips the box, toggled fires, but the constructor's handler sees that the value
  // matches the library and returns.
  showBox_->setChecked(!isHidden);
  showBox_->setToolTip(isHidden ? localized("Önizleme'de göster") : localized("Önizleme'den gizle (silinmez)"));
  const double opacity = isHidden ? 0.5 : 1.0;
  phrase_->setFaded(opacity < 1);
  stamp_->setFaded(opacity < 1);
  updateTools();
  update();
}

// Chooses the tool left of the menu: live data while the stamp is being edited, else a reset if
// the moment is customised, else none. Stamp editing comes first, so a customised moment offers
// its reset here only after the focus has left the stamp.
void MomentRow::updateTools() {
  const bool stampFocus = focus() == Field::stamp;
  const bool customised = mc_.isCustomized(moment_.id);
  // The old tool may be the one whose click led here (its popover took the focus, its reset
  // rebuilt the row): it goes once that click has returned.
  if (first_) {
    // Hidden at once because deleteLater() waits for the event loop, and until then the old tool
    // would lie in the place of the new one.
    first_->hide();
    first_->deleteLater();
  }
  first_ = nullptr;
  if (stampFocus) {
    first_ = new RowTool(gfx::symbol("bolt.horizontal.fill"),
                         localized("Yazıya canlı veri ekle (izleyici sayısı, son söylenen cümle…)"),
                         [this] { openLiveData(); }, this);
  } else if (customised) {
    // The tooltip names the phrase and stamp of `moment_`, the defaults that a reset returns to,
    // and not the customised texts.
    const QString stampPart = moment_.stamp ? quoted(*moment_.stamp) : localized("yazı yok");
    first_ = new RowTool(gfx::symbol("arrow.uturn.backward"),
                         localized("Varsayılana dön: \"%@\" · %@", moment_.phrase, stampPart), [this] {
                           lastFocus_.reset();
                           // Drops the focus only if it lies inside this row. This calls
                           // updateTools() again and retires the very tool whose click is running,
                           // which still exists here thanks to the deferred delete.
                           if (QWidget* f = focusWidget(); f && isAncestorOf(f)) f->clearFocus();
                           mc_.resetCustom(moment_.id);
                         }, this);
  }
  if (first_) {
    first_->setFocusPolicy(Qt::NoFocus);
    // A child created after its parent is on screen stays invisible until it is shown.
    first_->show();
  }
  layoutParts();
}

// Places the parts by hand. At a width of 700 the menu tool sits at 668 and the other tool at 642;
// the stamp starts at 362 and gets 700 - 60 - 54 - 362 = 224, so the key hint begins at 586. Below
// a width of 516 the stamp keeps its minimum of 40.
void MomentRow::layoutParts() {
  const int w = width();
  const int toolsRight = w - 8;
  menuTool_->move(toolsRight - 24, (kPitch - 24) / 2);
  if (first_) first_->move(toolsRight - 24 - 2 - 24, (kPitch - 24) / 2);
  const int phraseX = kTitleX + kTitleW;
  phrase_->setGeometry(phraseX, (kPitch - 26) / 2, kPhraseW, 26);
  const int stampX = phraseX + kPhraseW;
  const int stampW = std::max(40, w - kToolsW - kKeyW - stampX);
  stamp_->setGeometry(stampX, (kPitch - 26) / 2, stampW, 26);
}

void MomentRow::resizeEvent(QResizeEvent*) { layoutParts(); }

// The mark's square in row coordinates, 12 pixels in from the right end of the phrase field.
// Painting and the tooltip test share it, so they cannot drift apart.
QRect MomentRow::conflictRect() const {
  const QRect field = phrase_->geometry();
  const int side = int(gfx::symbolBoxForText(10));
  return {field.right() - 12 - side, (kPitch - side) / 2, side, side};
}

QString MomentRow::conflictTooltip() const {
  const auto other = conflict();
  if (!other) return {};
  return localized("Bu söz \"%@\" anında da var; söylenince %@ çalar.", *other, *other);
}

// Paints the parts that are not child widgets, from the back forwards: ground, separator, handle,
// title block, conflict mark and key hint. Hidden state, conflict and shortcut are asked for on
// each paint, so update() is enough to show a change in them.
void MomentRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const QRectF r = rect();
  // The first and last rows would square off the table's rounded corners.
  if (auto* card = qobject_cast<CardSurface*>(parentWidget())) {
    QPainterPath corners;
    // The card's outline is moved into the row's coordinates: for a row at y 88 it starts at -88,
    // so its corners lie outside and nothing is cut from that row.
    corners.addRoundedRect(QRectF(card->rect()).translated(-pos()), card->radius(), card->radius());
    p.setClipPath(corners);
  }
  if (dragging_) p.fillRect(r, Palette::elevated.in(a));
  else if (hoverLevel_ > 0) p.fillRect(r, Palette::primary(a, 0.028 / 0.85 * hoverLevel_));
  const QColor line = Palette::track.in(a, 0.8);
  // A resting row draws a one-pixel separator at its top; a dragged one gets a full outline, as it
  // floats free of its neighbours.
  if (!dragging_) p.fillRect(QRectF(0, 0, r.width(), 1), line);
  else {
    p.setPen(QPen(Palette::track.in(a), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
  }
  // Handle.
  const double hs = gfx::symbolBoxForText(11);
  gfx::drawSymbol(p, QRectF((26 - hs) / 2, (kPitch - hs) / 2, hs, hs), gfx::symbol("line.3.horizontal"),
                  dragging_ ? Palette::primary(a) : Palette::secondary(a), gfx::UiWeight::medium);
  const bool shown = !hidden();
  // Title block.
  // A hidden moment's title steps back to the secondary label, which still
  // reads at 4.5:1: its fields stay editable, so nothing of it is dimmed past reading.
  p.save();
  const QColor titleInk = shown ? Palette::primary(a) : Palette::secondary(a);
  const double ss = gfx::symbolBoxForText(12.5);
  // A symbol name without a file falls back to a plain symbol, so the title is never left without
  // one.
  const QString sym = gfx::symbolFile(moment_.symbol).isEmpty() ? gfx::symbol("sparkles") : moment_.symbol;
  gfx::drawSymbol(p, QRectF(kTitleX + 6 + (18 - ss) / 2, (kPitch - ss) / 2, ss, ss), sym, titleInk,
                  gfx::UiWeight::medium);
  // The text starts at 48 + 6 + 18 + 9 = 81 and is 204 - 81 - 2 = 121 wide; longer titles and
  // origins are elided. event() repeats the 81 for its tooltip test.
  const double tx = kTitleX + 6 + 18 + 9, tw = kTitleX + kTitleW - tx - 2;
  const QFont titleFont = gfx::uiFont(13), originFont = gfx::uiFont(10.5);
  const double th = QFontMetricsF(titleFont).height(), oh = QFontMetricsF(originFont).height();
  const double top = (kPitch - th - 1 - oh) / 2;
  p.setFont(titleFont);
  p.setPen(titleInk);
  p.drawText(QRectF(tx, top, tw, th), Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetricsF(titleFont).elidedText(moment_.title, Qt::ElideRight, tw));
  p.setFont(originFont);
  p.setPen(Palette::secondary(a));
  p.drawText(QRectF(tx, top + th + 1, tw, oh), Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetricsF(originFont).elidedText(momentOrigin(library_, moment_.id).text, Qt::ElideRight, tw));
  p.restore();
  // Conflict mark over the phrase field.
  if (conflict()) {
    gfx::drawSymbol(p, conflictRect(), gfx::symbol("exclamationmark.triangle.fill"), Palette::warning.in(a));
  }
  // Key hint.
  const QFont keyFont = gfx::uiFont(11.5, gfx::UiWeight::medium);
  p.setFont(keyFont);
  p.setPen(Palette::secondary(a));
  // QRect::right() is the last pixel inside the rectangle, hence the 1 to reach the first one
  // after the stamp.
  const int keyX = stamp_->geometry().right() + 1;
  p.drawText(QRectF(keyX + 4, 0, kKeyW - 4, kPitch), Qt::AlignLeft | Qt::AlignVCenter,
             mc_.shortcutLabel(moment_.id).value_or(QStringLiteral("—")));
}

// Picks the tooltip by position, as most of the row is painted and has no widgets of its own. The
// handle is tested first, then the conflict mark with 4 pixels of slack around it, then the title
// column.
bool MomentRow::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const QPoint at = static_cast<QHelpEvent*>(event)->pos();
    QString tip;
    if (handleRect().contains(at)) tip = localized("Sürükleyerek sırala");
    else if (conflict() && conflictRect().adjusted(-4, -4, 4, 4).contains(at)) tip = conflictTooltip();
    else if (QRect(kTitleX, 0, kTitleW, kPitch).contains(at)) {
      const int tx = kTitleX + 6 + 18 + 9;
      // The lower text line gives the origin's tooltip; the symbol and the upper line give the
      // title's. The split follows the layout in paintEvent().
      tip = at.x() >= tx && at.y() > kPitch / 2 + 2 ? momentOrigin(library_, moment_.id).tooltip : titleTooltip();
    }
    // An empty tip also takes away one still showing from another spot of the row.
    if (tip.isEmpty()) QToolTip::hideText();
    else QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, this);
    return true;
  }
  return QWidget::event(event);
}

// Changes just the stored flag; the box and the faded fields follow at the next refresh().
void MomentRow::toggleHidden() { mc_.setHidden(moment_.id, !hidden()); }

void MomentRow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  if (handleRect().contains(event->position().toPoint())) {
    // Global coordinates, because the row itself may move under the pointer during a drag and a
    // local position would shift with it.
    pressY_ = event->globalPosition().y();
    return;
  }
  QWidget::mousePressEvent(event);
}

void MomentRow::mouseMoveEvent(QMouseEvent* event) {
  if (pressY_) {
    const double dy = event->globalPosition().y() - *pressY_;
    // The first report needs at least one pixel of movement. Once dragging, any distance is
    // reported, so coming back to the start (30, then 0) counts too. The value is the whole
    // distance since the press, not a step.
    if (dragging_ || std::abs(dy) >= 1) {
      if (calls_.onDrag) calls_.onDrag(dy);
    }
    return;
  }
  // Relies on mouse tracking, set in the constructor, to change the cursor with no button held.
  setCursor(handleRect().contains(event->position().toPoint()) ? Qt::OpenHandCursor : Qt::ArrowCursor);
  QWidget::mouseMoveEvent(event);
}

void MomentRow::mouseReleaseEvent(QMouseEvent* event) {
  if (pressY_ && event->button() == Qt::LeftButton) {
    pressY_.reset();
    // Called after any press on the handle, even one without movement, so the receiver must accept
    // a drop with no drag before it.
    if (calls_.onDrop) calls_.onDrop();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void MomentRow::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* m = menu(this, false);
  m->setAttribute(Qt::WA_DeleteOnClose);
  m->popup(event->globalPos());
}

// Starts from the level reached so far, so leaving halfway through the fade turns back from there
// without a jump. A repeated call with the same state does not restart it.
void MomentRow::fadeHover(bool hover) {
  if (hover_ == hover) return;
  hover_ = hover;
  animate(this, "hover", hoverLevel_, hover ? 1.0 : 0.0, StudioMotion::quick, [this](const QVariant& v) {
    hoverLevel_ = v.toDouble();
    update();
  });
}

void MomentRow::enterEvent(QEnterEvent* event) {
  fadeHover(true);
  QWidget::enterEvent(event);
}

void MomentRow::leaveEvent(QEvent* event) {
  fadeHover(false);
  QWidget::leaveEvent(event);
}

// Builds the menu afresh for the present state, so labels and enabled entries are right when it
// opens. The caller shows it and sets its deletion. The row is the context of the actions, so they
// are disconnected if it goes away first.
QMenu* MomentRow::menu(QWidget* parent, bool /*popup*/) {
  auto* m = new QMenu(parent);
  const QString id = moment_.id;
  QPointer<MomentRow> self(this);
  // The copied id ties play and reset to the moment the menu was opened for, even if refresh()
  // gives the row another one meanwhile.
  m->addAction(playTitle(moment_), this, [this, id] { mc_.fire(id); });
  m->addSeparator();
  m->addAction(hidden() ? localized("Önizleme'de Göster") : localized("Önizleme'den Gizle"), this,
               [this] { toggleHidden(); });
  QAction* up = m->addAction(localized("Yukarı Taşı"), this, [this] { moveUp(); });
  up->setEnabled(index_ > 0);
  QAction* down = m->addAction(localized("Aşağı Taşı"), this, [this] { moveDown(); });
  // With five rows the last has index 4, which is not below 5 - 1, so it cannot move down.
  down->setEnabled(index_ < count_ - 1);
  m->addAction(localized("Yazıya Canlı Veri Ekle…"), this, [this] { openLiveData(); });
  if (hasSettings()) m->addAction(localized("Anın Ayarları…"), this, [this] { openSettings(); });
  if (mc_.isCustomized(id)) m->addAction(localized("Varsayılana Dön"), this, [this, id] { mc_.resetCustom(id); });
  m->addSeparator();
  m->addAction(localized("Kaldır…"), this, [this] {
    if (calls_.onRemove) calls_.onRemove();
  });
  return m;
}

// Asks the owner for the new index: row 2 asks for 1. The limit is checked here as well as in the
// menu, because assistive tools call this directly. The row's own index waits for setPlace().
void MomentRow::moveUp() {
  if (index_ > 0 && calls_.onMove) calls_.onMove(index_ - 1);
}

void MomentRow::moveDown() {
  if (index_ < count_ - 1 && calls_.onMove) calls_.onMove(index_ + 1);
}

// Hands the library's moment to the centre instead of the row's copy. When the library has no such
// moment any more, the edit is dropped.
void MomentRow::writePhrase(const QString& text) {
  if (const auto m = library_.moment(moment_.id)) mc_.setPhrase(moment_.id, text, *m);
}

void MomentRow::writeStamp(const QString& text) {
  // Typing does not pass through refresh(), so the tooltip is brought up to date here.
  stamp_->setToolTip(visibleLength(text) >= 29 ? text : QString());
  if (const auto m = library_.moment(moment_.id)) mc_.setStamp(moment_.id, text, *m);
}

// Adds to the stored stamp and at its end, wherever the cursor stands in the field. The popover
// closes after any pick, even one that wrote nothing.
void MomentRow::insertPick(const DataPick& pick) {
  const QString next = stampWithToken(mc_.stamp(moment_.id), pick);
  if (!next.isEmpty())
    if (const auto m = library_.moment(moment_.id)) mc_.setStamp(moment_.id, next, *m);
  if (popover_) popover_->dismiss();
}

void MomentRow::openLiveData() {
  // The row tracks a single popover, so an open one is dismissed before its pointer is replaced;
  // openSettings() does the same.
  if (popover_) popover_->dismiss();
  QPointer<MomentRow> self(this);
  // The picker may outlive the row, for instance when the table is rebuilt; the guarded pointer
  // then turns a late pick into nothing.
  PickHandler handler = [self](const DataPick& pick) {
    if (self) self->insertPick(pick);
  };
  // `services_.settings` must not be null here, as it is dereferenced without a check.
  auto* picker = new LiveDataPicker(PickMode::token, handler, handler, data_, *services_.settings);
  picker->setObjectName(QStringLiteral("momentLiveData"));
  popover_ = Popover::open(stamp_, picker, Popover::Side::below);
}

void MomentRow::openSettings() {
  // A moment with nothing to set would get a popover holding only its heading.
  if (!hasSettings()) return;
  if (popover_) popover_->dismiss();
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("momentSettings"));
  content->setFixedWidth(440);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(14, 14, 14, 14);
  column->setSpacing(10);
  auto* heading = new QLabel(localized("%@ ayarları", moment_.title), content);
  heading->setFont(gfx::uiFont(13, gfx::UiWeight::semibold));
  column->addWidget(heading);
  // Both the callback and the widget it returns are optional, so each is checked before a card
  // goes into the column.
  if (services_.settingsContent)
    if (QWidget* card = services_.settingsContent(moment_, content)) column->addWidget(card);
  // Anchored to the menu tool because it stays as long as the row, while the tool beside it is
  // replaced by updateTools().
  popover_ = Popover::open(menuTool_, content, Popover::Side::leading);
}

}  // namespace pellavo
