#pragma once
// Every action the host can take on one admitted guest, as the items of a
// menu built afresh at each opening from the guest's state at that moment,
// and the device choices that ask the guest to switch microphone or camera.

#include "guests/model/Guest.h"

#include <QWidget>

class QMenu;

namespace pellavo {

class GuestCenter;

void fillGuestMenu(QMenu& menu, Guest& g, GuestCenter& gc);
// One kind of the guest's devices: the one in use ticked, the others ask for a switch.
void fillDeviceChoices(QMenu& menu, Guest& g, GuestCenter& gc, GuestDeviceRequest::Kind kind,
                       const QList<GuestDeviceChoice>& list, const QString& current);

// The state of the guest's device request under its tile; empty while there is none.
class DeviceRequestLine : public QWidget {
  Q_OBJECT
 public:
  DeviceRequestLine(Guest& g, GuestCenter& gc, bool compact, QWidget* parent = nullptr);
  QString text() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void follow();
  QRectF cancelRect() const;
  QPointer<Guest> g_;
  GuestCenter& gc_;
  bool compact_;
};

}  // namespace pellavo
