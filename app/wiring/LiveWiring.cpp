#include "app/wiring/LiveWiring.h"

#include "audio/engine/AudioCenter.h"
#include "guests/model/GuestCenter.h"
#include "guests/views/GuestPane.h"
#include "live/account/AccountCenter.h"
#include "live/desk/DeskParts.h"
#include "live/feeds/StreamPlans.h"
#include "live/window/LivePage.h"

#include <QCoroTask>

namespace pellavo {

namespace {

std::optional<GuestRoom> roomWithID(const QString& id) {
  for (const GuestRoom& room : GuestCenter::shared().rooms())
    if (room.id == id) return room;
  return std::nullopt;
}

// The inspector's guests tab and its count over the shared guest centre.
void addGuestParts(LiveCenterView::Parts& parts) {
  parts.guests = [](QWidget* parent) -> QWidget* {
    GuestSectionParts section;
    section.audio = &AudioCenter::shared();
    section.account = &AccountCenter::shared();
    return new GuestPane(GuestCenter::shared(), section, parent);
  };
  parts.guestCount = [] {
    const GuestCenter& gc = GuestCenter::shared();
    return int(gc.guests().size() + gc.knocks().size());
  };
  parts.watchGuests = [](QObject* context, std::function<void()> changed) {
    GuestCenter& gc = GuestCenter::shared();
    QObject::connect(&gc, &GuestCenter::guestsChanged, context, changed);
    QObject::connect(&gc, &GuestCenter::knocksChanged, context, changed);
  };
}

}  // namespace

PlanningServices studioPlanningServices(bool guests) {
  PlanningServices services;
  services.sheet = [guests] {
    PlanSheet::Links links;
    if (!guests) return links;
    links.guests = true;
    links.signedIn = AccountCenter::shared().token().has_value();
    links.hasRoom = [](const QString& room) { return roomWithID(room).has_value(); };
    links.createRoom = [](QString title, QDateTime start) -> QCoro::Task<std::optional<QString>> {
      const auto room = co_await GuestCenter::shared().createRoom(std::move(title), std::move(start));
      co_return room ? std::optional(room->id) : std::nullopt;
    };
    links.updateRoom = [](QString room, QString title, QDateTime start) -> QCoro::Task<> {
      co_await GuestCenter::shared().updateRoom(std::move(room), std::move(title), std::move(start));
    };
    links.deleteRoom = [](QString room) -> QCoro::Task<> { co_await GuestCenter::shared().deleteRoom(std::move(room)); };
    return links;
  };
  services.guestLink = [guests](const QString& id) -> std::optional<QUrl> {
    if (!guests) return std::nullopt;
    const auto room = roomWithID(id);
    if (!room || room->url.isEmpty()) return std::nullopt;
    return QUrl(room->url);
  };
  return services;
}

void wireLiveParts(bool guests) {
  setLivePartsHook([guests](LiveCenterView::Parts& parts, Switcher* sw, std::function<LiveCenterView*()> view) {
    addDeskParts(parts, sw, std::move(view));
    addPlanningParts(parts, studioPlanningServices(guests));
    if (guests) addGuestParts(parts);
  });
  if (guests)
    // A removed plan's invitation room goes with it.
    StreamPlans::shared().hooks.deleteGuestRoom = [](const QString& room) {
      QCoro::connect(GuestCenter::shared().deleteRoom(room), &GuestCenter::shared(), [] {});
    };
}

}  // namespace pellavo
