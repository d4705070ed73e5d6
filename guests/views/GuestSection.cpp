#include "guests/views/GuestSection.h"

#include "guests/model/GuestCenter.h"
#include "guests/views/GuestButtons.h"
#include "guests/views/GuestFrame.h"
#include "guests/views/GuestInviteView.h"
#include "guests/views/GuestLayoutStrip.h"
#include "guests/views/GuestMenu.h"
#include "guests/views/GuestNotices.h"
#include "guests/views/GuestViewLook.h"
#include "guests/views/KnockRow.h"
#include "platform/gfx/Symbols.h"
#include "studio/widgets/PanelHeader.h"
#include "studio/widgets/Popover.h"
#include "studio/widgets/TextLink.h"
#include "support/Defaults.h"
#include "support/Localized.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace pellavo {

namespace {

// A knock row on its faint rounded ground.
class KnockCell : public QWidget {
 public:
  explicit KnockCell(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(guestlook::primary(this, 0.06));
    p.drawRoundedRect(QRectF(rect()), 9, 9);
  }
};

void fillGuestContextMenu(QMenu& menu, QPointer<Guest> g, GuestCenter& gc) {
  if (g) fillGuestMenu(menu, *g, gc);
}

}  // namespace

QWidget* guestControlRow(Guest& g, GuestCenter& gc, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(4);
  line->addWidget(new StageButton(g, gc, false, row), 1);
  QPointer<Guest> guest(&g);
  auto* mute = new IconButton(gfx::symbol("speaker.wave.2.fill"), QString(), 24, [guest, &gc] {
    if (guest) gc.controls().setMuted(*guest, !guest->muted());
  }, row);
  auto followMute = [mute, guest] {
    if (!guest) return;
    mute->setSymbol(guest->muted() ? gfx::symbol("speaker.slash.fill") : gfx::symbol("speaker.wave.2.fill"),
                    guest->muted() ? localized("Sesini Aç") : localized("Sustur"));
    mute->setState(false, guest->muted());
  };
  QObject::connect(&g, &Guest::mutedChanged, mute, followMute);
  followMute();
  line->addWidget(mute);
  line->addWidget(new MoreButton(g, gc, 24, row));
  return row;
}

GuestSection::GuestSection(GuestCenter& gc, std::function<void()> onMore, GuestSectionParts parts, QWidget* parent)
    : QWidget(parent), gc_(gc), onMore_(std::move(onMore)), parts_(parts) {
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);

  auto* accessory = new QWidget(this);
  auto* tools = new QHBoxLayout(accessory);
  tools->setContentsMargins(0, 0, 0, 0);
  tools->setSpacing(6);
  auto* all = new TextLink(localized("Tümü"), 11, accessory);
  all->setToolTip(localized("Canlı Yayın bölümünde bütün konuk seçenekleri"));
  connect(all, &QAbstractButton::clicked, this, [this] {
    if (onMore_) onMore_();
  });
  more_ = all;
  tools->addWidget(all);
  invite_ = new IconButton(gfx::symbol("person.badge.plus"), localized("Konuk davet et"), 22,
                           [this] { gc_.door().setShowInvite(!gc_.door().showInvite()); }, accessory);
  tools->addWidget(invite_);
  column_->addWidget(new PanelHeader(localized("KONUKLAR"), {}, accessory, this));

  for (auto signal : {&GuestCenter::guestsChanged, &GuestCenter::leftNoteChanged})
    connect(&gc, signal, this, &GuestSection::scheduleRebuild);
  connect(&gc.staging(), &GuestStaging::demoOnAirChanged, this, &GuestSection::scheduleRebuild);
  connect(&gc.door(), &GuestDoor::knocksChanged, this, &GuestSection::scheduleRebuild);
  connect(&gc.door(), &GuestDoor::showInviteChanged, this, &GuestSection::followInvite);
  rebuild();
  QTimer::singleShot(0, this, &GuestSection::followInvite);
}

GuestSection::~GuestSection() {
  if (invitePopover_) invitePopover_->dismiss();
}

void GuestSection::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Asked for while the section was off screen: the invitation opens once it shows.
  QTimer::singleShot(0, this, &GuestSection::followInvite);
}

void GuestSection::followInvite() {
  if (gc_.door().showInvite() && !invitePopover_ && isVisible()) {
    auto* view = new GuestInviteView(gc_, parts_.account);
    invitePopover_ = Popover::open(invite_, view, Popover::Side::leading, [this] {
      invitePopover_.clear();
      gc_.door().setShowInvite(false);
    });
  } else if (!gc_.door().showInvite() && invitePopover_) {
    invitePopover_->dismiss();
  }
}

void GuestSection::scheduleRebuild() {
  if (pending_) return;
  pending_ = true;
  QTimer::singleShot(0, this, [this] {
    if (pending_) rebuild();
  });
}

bool GuestSection::talkShown(const Guest& g) const {
  return gc_.staging().onAir() && g.stage().kind != GuestStage::Kind::live;
}

QWidget* GuestSection::singleGuest(Guest& g) {
  auto* box = new QWidget(content_);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  auto* frame = new GuestFrame(g, gc_, false, true, box);
  QPointer<Guest> guest(&g);
  frame->setContextMenu([guest, this](QMenu& menu) { fillGuestContextMenu(menu, guest, gc_); });
  column->addWidget(frame);
  column->addWidget(guestControlRow(g, gc_, box));
  if (talkShown(g)) column->addWidget(new TalkButton(g, gc_, *parts_.defaults, false, box));
  column->addWidget(new DeviceRequestLine(g, gc_, false, box));
  return box;
}

QWidget* GuestSection::gridCell(Guest& g) {
  auto* box = new QWidget(content_);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(5);
  auto* frame = new GuestFrame(g, gc_, false, true, box);
  QPointer<Guest> guest(&g);
  frame->setContextMenu([guest, this](QMenu& menu) { fillGuestContextMenu(menu, guest, gc_); });
  column->addWidget(frame);
  auto* row = new QHBoxLayout;
  row->setSpacing(4);
  row->addWidget(new StageButton(g, gc_, false, box), 1);
  row->addWidget(new MoreButton(g, gc_, 24, box));
  column->addLayout(row);
  if (talkShown(g)) column->addWidget(new TalkButton(g, gc_, *parts_.defaults, false, box));
  column->addWidget(new DeviceRequestLine(g, gc_, true, box));
  column->addStretch(1);
  return box;
}

void GuestSection::rebuild() {
  pending_ = false;
  // Without a place to lead to, the link would do nothing.
  more_->setVisible(onMore_ && !gc_.guests().isEmpty());
  if (content_) {
    content_->hide();
    content_->deleteLater();
    content_ = nullptr;
  }
  // The stage state of every guest decides the talk buttons and the layout strip.
  for (Guest* g : gc_.guests()) connect(g, &Guest::stageChanged, this, &GuestSection::scheduleRebuild,
                                        Qt::UniqueConnection);
  if (gc_.door().knocks().isEmpty() && gc_.guests().isEmpty() && !gc_.leftNote()) return;
  content_ = new QWidget(this);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(10, 0, 10, 2);
  column->setSpacing(8);
  for (const GuestKnock& k : gc_.door().knocks()) {
    auto* cell = new KnockCell(content_);
    auto* pad = new QVBoxLayout(cell);
    pad->setContentsMargins(8, 8, 8, 8);
    pad->addWidget(new KnockRow(gc_, k.id, 72, true, cell));
    column->addWidget(cell);
  }
  const QList<Guest*> guests = gc_.guests();
  if (guests.size() == 1) {
    column->addWidget(singleGuest(*guests.front()));
  } else if (guests.size() > 1) {
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    for (int i = 0; i < guests.size(); ++i) grid->addWidget(gridCell(*guests[i]), i / 2, i % 2, Qt::AlignTop);
    column->addLayout(grid);
  }
  if (!gc_.staging().liveGuests().isEmpty()) column->addWidget(new GuestLayoutStrip(gc_, 26, content_));
  column->addWidget(new GuestNoticesView(gc_, parts_.audio, *parts_.defaults, content_));
  column_->addWidget(content_);
}

}  // namespace pellavo
