#include "app/wiring/GuestWiring.h"

#include "audio/engine/AudioCenter.h"
#include "audio/sfx/SystemSound.h"
#include "chat/hub/ChatHub.h"
#include "guests/model/GuestCenter.h"
#include "guests/peer/GuestVideoSink.h"
#include "guests/views/GuestDoorPanel.h"
#include "guests/views/GuestSection.h"
#include "guests/views/LiveGuestDeck.h"
#include "live/golive/LiveCenter.h"
#include "live/golive/PlatformAccount.h"
#include "live/account/AccountCenter.h"
#include "live/desk/LiveDesk.h"
#include "live/desk/LiveWidget.h"
#include "sources/screen/guard/SecretGuard.h"
#include "speech/captions/Captions.h"
#include "studio/sidepanel/SidePanelSections.h"
#include "studio/switcher/Switcher.h"

#include <QCoreApplication>
#include <QObject>

namespace pellavo {

namespace {
bool guestsConfigured = false;
}  // namespace

void wireGuests() {
  guestsConfigured = true;
  GuestServices links;
  links.isLive = [] { return LiveCenter::shared().phase().isLive(); };
  links.title = [] { return LiveCenter::shared().title(); };
  links.accountNames = [] {
    QStringList names;
    for (const PlatformAccount* account : LiveCenter::shared().accounts())
      names.append(account->displayName().value_or(QString()));
    return names;
  };
  links.liveValues = [] { LiveCenter::shared().liveValues(); };
  links.captionsGuestsChanged = [] { Captions::shared().guestsChanged(); };
  links.playSound = [](const QString& name) { (void)SystemSound::shared().play(name); };
  links.startedAt = [] { return LiveCenter::shared().startedAt(); };
  links.recordFolder = [] { return LiveCenter::shared().recordFolderPath(); };
  links.defaultRecordFolder = [] { return LiveCenter::shared().defaultRecordFolder(); };
  // The floating door, refreshed after every knock change and on the status tick.
  links.doorPanelRefresh = [] { GuestDoorPanel::shared().refresh(); };
  links.chatMessages = [] {
    // The newest 600 are more than a sharing pass ever looks back over.
    const QList<ChatMessage>& all = ChatHub::shared().messages();
    return all.mid(std::max<qsizetype>(0, all.size() - 600));
  };
  // A guest's shared screen goes on air only through the secret guard.
  GuestVideoSink::setGuard([](const QString& id, PixelBufferRef picture) {
    SecretGuard::shared().submit(id, std::move(picture));
  });
  GuestCenterSetup setup;
  setup.links = std::move(links);
  GuestCenter::configureShared(std::move(setup));
  // The side panel's guests: "Tümü" leads to the live section's guest options.
  registerSideSection(SideSection::guests, [](const SidePanelContext& context, QWidget* parent) -> QWidget* {
    GuestSectionParts parts;
    parts.audio = &context.audio;
    parts.account = &AccountCenter::shared();
    return new GuestSection(GuestCenter::shared(), context.actions.guestOptions, parts, parent);
  });
  // The live desk's guest strip.
  LiveDesk::guestDeckMaker() = [](std::function<int(int)> tileWidth, QWidget* parent) -> QWidget* {
    return new LiveGuestDeck(GuestCenter::shared(), std::move(tileWidth), &AudioCenter::shared(), nullptr, nullptr,
                             parent);
  };
}

void attachStudioGuests(Switcher& switcher) {
  GuestCenter& guests = GuestCenter::shared();
  // The guests' names and count join the stream's own live values.
  LiveCenter::shared().services().guestValues = [&guests] {
    LiveValues values;
    const QMap<QString, QVariant> names = guests.nameValues();
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
      if (it.value().typeId() == QMetaType::Double) values.insert(it.key(), it.value().toDouble());
      else values.insert(it.key(), it.value().toString());
    }
    return values;
  };
  GuestDoorPanel::shared().liveWindowOpen = [] { return LiveWidget::shared().isOpen(); };
  guests.attach(&switcher);
  // The guests' pipelines and the return feed stop while the frame store,
  // the mixer and the rest they feed are still there.
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, &guests, [&guests] { guests.endConnections(); });
}

void studioGuestAction(const QString& target, const std::optional<QString>& value) {
  if (!guestsConfigured) return;
  GuestCenter& guests = GuestCenter::shared();
  if (target == QLatin1String("all")) {
    guests.sendAllBackstage();
    return;
  }
  bool whole = false;
  const int seat = target.toInt(&whole);
  if (!whole) return;
  for (Guest* g : guests.guests()) {
    if (g->slot != seat) continue;
    const bool onStage = g->stage().kind != GuestStage::Kind::backstage;
    if (value == QLatin1String("mute")) guests.setMuted(*g, !g->muted());
    else if (value == QLatin1String("live") || (!value && !onStage)) guests.bringOnStage(*g, false);
    else if (value == QLatin1String("off") || (!value && onStage)) guests.sendBackstage(*g);
    return;
  }
}

StudioGuestModel::StudioGuestModel() {
  GuestCenter& guests = GuestCenter::shared();
  QObject::connect(&guests, &GuestCenter::guestsChanged, this, &Neighbour::changed);
}

void StudioGuestModel::setShowInvite(bool on) {
  GuestCenter& guests = GuestCenter::shared();
  guests.setShowInvite(on);
  // The invitation's link needs its room, made and brought online here.
  if (on) (void)guests.ensureRoom();
}

void StudioGuestModel::sendAllBackstage() { GuestCenter::shared().sendAllBackstage(); }

int StudioGuestModel::liveGuestCount() const { return static_cast<int>(GuestCenter::shared().liveGuests().size()); }

}  // namespace pellavo
