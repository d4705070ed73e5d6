/*
 * Builds the guest centre and its door panel, and gives the live, audio, side panel and command
 * parts their ways to the guests. wireGuests comes first: it collects callbacks into the studio,
 * makes the centre with them, then lets the stream's values and the side panel ask the centre
 * back. attachStudioGuests needs what that made and also the live widget, and has the guests'
 * connections ended at quit. studioGuestDeck and studioGuestAction accept a null centre, giving an
 * empty maker and doing nothing.
 */
#include "app/wiring/GuestWiring.h"

#include "app/engine/StudioModels.h"

#include "audio/engine/AudioCenter.h"
#include "audio/sfx/SystemSound.h"
#include "chat/hub/ChatHub.h"
#include "guests/model/GuestCenter.h"
#include "guests/views/GuestDoorPanel.h"
#include "guests/views/GuestSection.h"
#include "guests/views/LiveGuestDeck.h"
#include "live/golive/LiveCenter.h"
#include "live/golive/PlatformAccount.h"
#include "platforms/account/AccountCenter.h"
#include "live/desk/LiveDesk.h"
#include "live/desk/LiveWidget.h"
#include "sources/screen/guard/SecretGuard.h"
#include "speech/captions/Captions.h"
#include "studio/stage/StageServices.h"
#include "engine/switcher/Switcher.h"

#include <QCoreApplication>
#include <QObject>

namespace pellavo {

void wireGuests(StudioModels& models) {
  LiveCenter& live = *models.live;
  GuestServices links;
  links.isLive = [&live] { return live.broadcast().phase().isLive(); };
  links.title = [&live] { return live.title(); };
  links.accountNames = [&live] {
    QStringList names;
    for (const PlatformAccount* account : live.destinations().accounts())
      names.append(account->displayName().value_or(QString()));
    return names;
  };
  links.liveValues = [&live] { live.liveValues(); };
  links.captionsGuestsChanged = [&captions = models.captions] { captions.guestsChanged(); };
  links.playSound = [&sounds = models.systemSounds](const QString& name) { (void)sounds.play(name); };
  links.startedAt = [&live] { return live.broadcast().startedAt(); };
  links.recordFolder = [&live] { return live.recordFolderPath(); };
  links.defaultRecordFolder = [&live] { return live.defaultRecordFolder(); };
  // The floating door, refreshed after every knock change and on the status tick.
  links.doorPanelRefresh = [&models] {
    // The centre gets this link before the door panel is made, so a refresh asked for in between
    // finds no panel and does nothing.
    if (models.guestDoor) models.guestDoor->refresh();
  };
  links.chatMessages = [&hub = models.chat] {
    // The newest 600 are more than a sharing pass ever looks back over.
    const QList<ChatMessage>& all = hub.messages();
    // With 750 messages the copy starts at index 150 and holds 600; with 40 the start would be
    // -560, so it is held at 0 and all 40 go.
    return all.mid(std::max<qsizetype>(0, all.size() - 600));
  };
  links.screenGuard = [&models](const QString& id, PixelBufferRef picture) {
    // The guard is asked for here and not captured at wiring, because it is made on first use and
    // capturing it would bring that forward.
    models.guard().submit(id, std::move(picture));
  };
  GuestCenterSetup setup;
  setup.account = &models.account();
  setup.defaults = &models.defaults;
  setup.audio = &models.audio;
  setup.frames = &models.frames;
  setup.returns = &models.guestReturn;
  setup.links = std::move(links);
  models.guests = std::make_unique<GuestCenter>(std::move(setup));
  GuestCenter& guests = *models.guests;
  models.guestDoor = std::make_unique<GuestDoorPanel>(guests);
  // The guests' names and count join the stream's own live values.
  models.live->services().guestValues = [&guests] {
    LiveValues values;
    const QMap<QString, QVariant> names = guests.nameValues();
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
      // A value stored as a double stays a number; other types become text, so an int 3 would
      // arrive as the string 3.
      if (it.value().typeId() == QMetaType::Double) values.insert(it.key(), it.value().toDouble());
      else values.insert(it.key(), it.value().toString());
    }
    return values;
  };
  // The side panel's guests: "Tümü" leads to the live section's guest options.
  models.stageServices.sidePanel.sections[SideSection::guests] = [&guests, &account = models.account(), &defaults = models.defaults](
                                                                     const SidePanelContext& context,
                                                                     QWidget* parent) -> QWidget* {
    GuestSectionParts parts;
    parts.audio = &context.audio;
    parts.account = &account;
    parts.defaults = &defaults;
    return new GuestSection(guests, context.actions.guestOptions, parts, parent);
  };
}

LiveDesk::GuestDeckMaker studioGuestDeck(GuestCenter* guests, AudioCenter& audio, Defaults& defaults) {
  // An empty maker stands for no guest centre, so the caller must test it before calling.
  if (!guests) return {};
  return [guests, &audio, &defaults](std::function<int(int)> tileWidth, QWidget* parent) -> QWidget* {
    return new LiveGuestDeck(*guests, std::move(tileWidth), &audio, defaults, parent);
  };
}

void attachStudioGuests(StudioModels& models, Switcher& switcher) {
  GuestCenter& guests = *models.guests;
  models.guestDoor->liveWindowOpen = [&window = *models.liveWidget] { return window.isOpen(); };
  guests.attach(&switcher);
  // The guests' pipelines and the return feed stop while the frame store,
  // the mixer and the rest they feed are still there.
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, &guests, [&guests] { guests.endConnections(); });
}

void studioGuestAction(GuestCenter* center, const QString& target, const std::optional<QString>& value) {
  if (!center) return;
  GuestCenter& guests = *center;
  if (target == QLatin1String("all")) {
    guests.staging().sendAllBackstage();
    return;
  }
  bool whole = false;
  // toInt gives 0 for text that is no number, so without whole a target such as abc would act on a
  // guest in slot 0.
  const int seat = target.toInt(&whole);
  // A target that is no number names no seat.
  for (Guest* g : guests.guests()) {
    if (!whole || g->slot != seat) continue;
    const bool onStage = g->stage().kind != GuestStage::Kind::backstage;
    // mute flips the guest's muting. With no value the place flips: a backstage guest is brought
    // on stage, and a guest in any other stage kind is sent back. An unknown value changes
    // nothing.
    if (value == QLatin1String("mute")) guests.controls().setMuted(*g, !g->muted());
    else if (value == QLatin1String("live") || (!value && !onStage)) guests.staging().bringOnStage(*g, false);
    else if (value == QLatin1String("off") || (!value && onStage)) guests.staging().sendBackstage(*g);
    return;
  }
}

StudioGuestModel::StudioGuestModel(GuestCenter& guests) : guests_(guests) {
  QObject::connect(&guests, &GuestCenter::guestsChanged, this, &Neighbour::changed);
}

// Turning the invitation off leaves the rooms alone; ensure runs just for on, and its result is
// dropped.
void StudioGuestModel::setShowInvite(bool on) {
  guests_.door().setShowInvite(on);
  // The invitation's link needs its room, made and brought online here.
  if (on) (void)guests_.rooms().ensure();
}

void StudioGuestModel::sendAllBackstage() { guests_.staging().sendAllBackstage(); }

int StudioGuestModel::liveGuestCount() const { return static_cast<int>(guests_.staging().liveGuests().size()); }

}  // namespace pellavo
