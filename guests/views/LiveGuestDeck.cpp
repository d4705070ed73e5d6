/*
 * Shows the people at the door and the admitted guests as one row of tiles, and replaces the whole
 * row when something about them changes. Signals from the centre, the door and the guests, and
 * resizes that change the tile width, end in scheduleRebuild(), which folds a burst of them into
 * one rebuild(). rebuild() hangs the content under body_, so swapping that one widget swaps
 * everything. A KnockTile keeps the id of its knock and looks the knock up again when it paints or
 * is clicked.
 */
#include "guests/views/LiveGuestDeck.h"

#include "guests/model/GuestCenter.h"
#include "guests/views/GuestFrame.h"
#include "guests/views/GuestLayoutStrip.h"
#include "guests/views/GuestMenu.h"
#include "guests/views/GuestNotices.h"
#include "guests/views/GuestSection.h"
#include "guests/views/GuestViewLook.h"
#include "guests/views/KnockRow.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/PanelHeader.h"
#include "studio/widgets/PressButton.h"
#include "support/Defaults.h"
#include "support/Localized.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace pellavo {

namespace {

// One class serves both buttons of a tile: solid_ goes to the shared pill painter, false for
// "Reddet" and true for "İçeri Al".
class TileButton : public PressButton {
 public:
  TileButton(QString text, bool solid, QWidget* parent) : PressButton(0.95, parent), solid_(solid) {
    setText(std::move(text));
    setFixedHeight(24);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override { guestlook::paintPillButton(p, this, box, solid_, 10.5); }

 private:
  bool solid_;
};

// Returns a copy, so a knock passed on to admitKnock() does not refer into the door's list while
// that list changes. The result is empty once no knock has this id, and the callers then do
// nothing.
std::optional<GuestKnock> deckKnock(const GuestCenter& gc, const QString& id) {
  for (const GuestKnock& k : gc.door().knocks())
    if (k.id == id) return k;
  return std::nullopt;
}

}  // namespace

KnockTile::KnockTile(GuestCenter& gc, QString id, int width, QWidget* parent)
    : QWidget(parent), gc_(gc), id_(std::move(id)) {
  setFixedWidth(width);
  // The picture is 16:9: a width of 160 gives a height of 90, and with the gap of 6 and the 24 of
  // the buttons the tile is 120 high.
  const int pictureH = qRound(width * 9.0 / 16.0);
  setFixedHeight(pictureH + 6 + 24);
  reject_ = new TileButton(localized("Reddet"), false, this);
  admit_ = new TileButton(localized("İçeri Al"), true, this);
  // For a width of 160 both buttons are 78 wide and the second starts at 82. Placing it from the
  // right edge keeps it flush there for odd widths: 161 also gives 78, and the spare pixel widens
  // the gap to 5.
  const int half = (width - 4) / 2;
  reject_->setGeometry(0, pictureH + 6, half, 24);
  admit_->setGeometry(width - half, pictureH + 6, half, 24);
  reject_->setToolTip(localized("Kapıdan geri döner; isterse yeniden çalabilir"));
  connect(reject_, &QAbstractButton::clicked, this, [this] {
    if (const auto k = deckKnock(gc_, id_)) gc_.door().turnAway(*k, false);
  });
  connect(admit_, &QAbstractButton::clicked, this, [this] {
    if (const auto k = deckKnock(gc_, id_)) admitKnock(gc_, *k);
  });
  // Worked out once, when the tile is made. The deck brings it up to date by building new tiles on
  // guestsChanged, so a tile used outside the deck would keep its first answer.
  const bool room = gc.guests().size() < GuestCenter::kMaxGuests;
  admit_->setEnabled(room);
  admit_->setToolTip(room ? localized("Kulise alınır; yayına sen çıkarırsın")
                          : localized("En çok %lld konuk alınır", GuestCenter::kMaxGuests));
  // The deck rebuilds on the same signal, but through a timer; until then this repaint shows the
  // knock's current data, or nothing once it has gone.
  connect(&gc.door(), &GuestDoor::knocksChanged, this, qOverload<>(&QWidget::update));
}

void KnockTile::paintEvent(QPaintEvent*) {
  const auto k = deckKnock(gc_, id_);
  if (!k) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF picture(0, 0, width(), width() * 9.0 / 16.0);
  GuestKnock shown = *k;
  shown.level = 0;  // the tile has no level bar
  p.save();
  QPainterPath shape;
  shape.addRoundedRect(picture, 8, 8);
  p.setClipPath(shape);
  p.fillRect(picture, Qt::black);
  if (shown.image && !shown.image->isNull()) {
    // Scales the picture to cover the box and centres it; the clip cuts what sticks out. A 640x480
    // image in a 160x90 box becomes 160x120 and loses 15 at the top and at the bottom.
    const QSizeF size = QSizeF(shown.image->size()).scaled(picture.size(), Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRectF(picture.center().x() - size.width() / 2, picture.center().y() - size.height() / 2,
                       size.width(), size.height()),
                *shown.image);
  } else if (!shown.name.isEmpty()) {
    p.setFont(gfx::uiFont(22, gfx::UiWeight::semibold));
    p.setPen(QColor(255, 255, 255, 204));
    p.drawText(picture, Qt::AlignCenter, appLocale().toUpper(shown.name.left(1)));
  }
  // Name plate and the door badge.
  const QFont nameFont = gfx::uiFont(10.5, gfx::UiWeight::semibold);
  const QFontMetricsF nm(nameFont);
  // The 20 leaves room for the plate's own padding of 12 and a margin of 4 on both sides: at a
  // width of 160 the text gets at most 140 and the plate 152.
  const QString name = nm.elidedText(shown.name, Qt::ElideRight, picture.width() - 20);
  const QRectF plate(4, picture.bottom() - 4 - 18, nm.horizontalAdvance(name) + 12, 18);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 153));
  p.drawRoundedRect(plate, 5, 5);
  p.setFont(nameFont);
  p.setPen(Qt::white);
  p.drawText(plate, Qt::AlignCenter, name);
  QFont badgeFont = gfx::uiFont(8.5, gfx::UiWeight::bold);
  badgeFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
  const QString badge = localized("KAPIDA");
  const QRectF badgeBox(5, 5, QFontMetricsF(badgeFont).horizontalAdvance(badge) + 10, 15);
  p.setPen(Qt::NoPen);
  p.setBrush(guestlook::yellow(this));
  p.drawRoundedRect(badgeBox, 4, 4);
  p.setFont(badgeFont);
  p.setPen(Qt::black);
  p.drawText(badgeBox, Qt::AlignCenter, badge);
  p.restore();
  p.setBrush(Qt::NoBrush);
  // The clip is gone by now, so it can't shave the frame's outer edge. A pen of 1.5 is centred on
  // its path; moving the path in by 0.75 keeps the stroke inside the picture, and the radius
  // shrinks with it from 8 to 7.25.
  p.setPen(QPen(guestlook::yellow(this, 0.7), 1.5));
  p.drawRoundedRect(picture.adjusted(0.75, 0.75, -0.75, -0.75), 7.25, 7.25);
}

void KnockTile::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  fillKnockMenu(menu, gc_, id_);
  menu.exec(event->globalPos());
}

LiveGuestDeck::LiveGuestDeck(GuestCenter& gc, std::function<int(int)> tileWidth, AudioCenter* audio, Defaults& defaults,
                             QWidget* parent)
    : QWidget(parent), gc_(gc), tileWidth_(std::move(tileWidth)), audio_(audio), defaults_(&defaults) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The loop works because both signals have the same type; a signal with other parameters needs
  // its own connect(), as knocksChanged has below.
  for (auto signal : {&GuestCenter::guestsChanged, &GuestCenter::leftNoteChanged})
    connect(&gc, signal, this, &LiveGuestDeck::scheduleRebuild);
  connect(&gc.door(), &GuestDoor::knocksChanged, this, &LiveGuestDeck::scheduleRebuild);
  rebuild();
}

// pending_ lets several signals in one turn of the event loop cost one rebuild. A direct rebuild()
// clears it, so a timer still under way finds nothing to do. The delay also lets the code that
// sent the signal finish before its tile is replaced.
void LiveGuestDeck::scheduleRebuild() {
  if (pending_) return;
  pending_ = true;
  QTimer::singleShot(0, this, [this] {
    if (pending_) rebuild();
  });
}

void LiveGuestDeck::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int count = static_cast<int>(gc_.guests().size() + gc_.door().knocks().size());
  if (tileWidth_ && tileWidth_(count) != builtWidth_) scheduleRebuild();
}

void LiveGuestDeck::rebuild() {
  pending_ = false;
  if (body_) {
    // deleteLater() leaves the old body alive until the event loop gets to it, so it is hidden
    // first and takes no room in the layout beside the new one.
    body_->hide();
    body_->deleteLater();
    body_ = nullptr;
  }
  // Guests that stay pass through here again at the next rebuild; the unique connection keeps
  // their signals from piling up.
  for (Guest* g : gc_.guests())
    connect(g, &Guest::stageChanged, this, &LiveGuestDeck::scheduleRebuild, Qt::UniqueConnection);
  // The live desk shows the deck while anyone is admitted or waiting.
  const bool any = !gc_.guests().isEmpty() || !gc_.door().knocks().isEmpty();
  setVisible(any);
  if (!any) return;
  // Knocks and guests share one width: 2 knocks and 3 guests ask for the width of 5 tiles.
  const int count = static_cast<int>(gc_.guests().size() + gc_.door().knocks().size());
  const int tile = tileWidth_ ? tileWidth_(count) : 160;
  builtWidth_ = tile;
  body_ = new QWidget(this);
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  QWidget* accessory = nullptr;
  if (!gc_.staging().liveGuests().isEmpty()) {
    auto* strip = new GuestLayoutStrip(gc_, 22, body_);
    strip->setFixedWidth(196);
    strip->setToolTip(localized("Yayındaki konukların düzeni"));
    accessory = strip;
  }
  auto* headerRow = new QHBoxLayout;
  headerRow->setContentsMargins(8, 0, 8, 0);
  headerRow->addWidget(
      new PanelHeader(gc_.guests().isEmpty() ? localized("Kapıda") : localized("Konuklar"), {}, accessory, body_));
  column->addLayout(headerRow);

  auto* area = new QScrollArea(body_);
  area->setFrameShape(QFrame::NoFrame);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setAutoFillBackground(false);
  area->viewport()->setAutoFillBackground(false);
  auto* rowBox = new QWidget;
  rowBox->setAutoFillBackground(false);
  auto* row = new QHBoxLayout(rowBox);
  row->setContentsMargins(20, 0, 20, 2);
  row->setSpacing(10);
  for (const GuestKnock& k : gc_.door().knocks())
    row->addWidget(new KnockTile(gc_, k.id, tile, rowBox), 0, Qt::AlignTop);
  for (Guest* g : gc_.guests()) {
    auto* cell = new QWidget(rowBox);
    cell->setFixedWidth(tile);
    auto* stack = new QVBoxLayout(cell);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    auto* frame = new GuestFrame(*g, gc_, false, true, cell);
    frame->setFixedHeight(qRound(tile * 9.0 / 16.0));
    // The frame can outlive its guest until the next rebuild, so the menu checks a guarded pointer
    // instead of using g.
    QPointer<Guest> guest(g);
    frame->setContextMenu([guest, this](QMenu& menu) {
      if (guest) fillGuestMenu(menu, *guest, gc_);
    });
    stack->addWidget(frame);
    stack->addWidget(guestControlRow(*g, gc_, cell));
    stack->addWidget(new DeviceRequestLine(*g, gc_, true, cell));
    stack->addStretch(1);
    row->addWidget(cell, 0, Qt::AlignTop);
  }
  row->addStretch(1);
  area->setWidget(rowBox);
  area->setWidgetResizable(true);
  // QScrollArea::setWidget() turns the background fill on, so it has to be switched off again
  // after that call.
  rowBox->setAutoFillBackground(false);
  // Both scroll bars are off, so the area takes the full height of the row; this has to come after
  // the tiles are added.
  area->setFixedHeight(rowBox->sizeHint().height());
  column->addWidget(area);
  auto* notices = new GuestNoticesView(gc_, audio_, *defaults_, body_);
  auto* noticeRow = new QHBoxLayout;
  noticeRow->setContentsMargins(20, 6, 20, 0);
  noticeRow->addWidget(notices);
  column->addLayout(noticeRow);
  static_cast<QVBoxLayout*>(layout())->addWidget(body_);
}

}  // namespace pellavo
