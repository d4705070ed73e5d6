#include "studio/sidepanel/LiveRoute.h"

#include <QCoreApplication>

namespace pellavo {

LiveRoute& LiveRoute::shared() {
  static LiveRoute* route = new LiveRoute(QCoreApplication::instance());
  return *route;
}

void LiveRoute::setGuests(bool guests) {
  if (guests == guests_) return;
  guests_ = guests;
  emit guestsChanged();
}

}  // namespace pellavo
