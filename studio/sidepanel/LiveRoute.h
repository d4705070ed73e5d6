#pragma once
// The shared route of the live section: whether it opens on the guests.

#include <QObject>

namespace pellavo {

class LiveRoute : public QObject {
  Q_OBJECT
 public:
  static LiveRoute& shared();
  using QObject::QObject;

  bool guests() const { return guests_; }
  void setGuests(bool guests);

 signals:
  void guestsChanged();

 private:
  bool guests_ = false;
};

}  // namespace pellavo
