#pragma once
// The route of the live section: whether it opens on the guests. The studio's
// is one of its models; the stage's side panel asks it through its services.

#include <QObject>

namespace pellavo {

class LiveRoute : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  bool guests() const { return guests_; }
  void setGuests(bool guests);

 signals:
  void guestsChanged();

 private:
  bool guests_ = false;
};

}  // namespace pellavo
