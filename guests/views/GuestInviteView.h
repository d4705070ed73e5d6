#pragma once
// The invitation: the room's link (masked or whole), copying it, its QR code
// for a phone, renewing it, and the room settings that decide how guests come
// in and what they see. Opened in a popover from the guest section.

#include "studio/widgets/Popover.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace pellavo {

class AccountCenter;
class GuestCenter;

class PressButton;

// The link as the row shows it: without the scheme; masked, the host, one "/" and ten bullets.
QString inviteLinkText(const QString& url, bool shown);
// The QR code of `text`, its modules kept sharp at 190 × 190.
std::optional<QImage> makeQRImage(const QString& text);

class QRView : public QWidget {
  Q_OBJECT
 public:
  // `ink`: the hint's colour in the appearance the popover shows in.
  QRView(const QString& text, const QColor& ink, QWidget* parent = nullptr);
};

class GuestInviteView : public QWidget {
  Q_OBJECT
 public:
  GuestInviteView(GuestCenter& gc, AccountCenter* account, QWidget* parent = nullptr);

  bool linkShown() const { return shown_; }
  bool copied() const { return copied_; }
  QString linkText() const;
  void toggleShown();
  void copyLink();
  void renew();  // what "Yenile" of the renewal question does
  void openQR();
  Popover* qrPopover() const { return qr_; }
  // The renewal question: "Yenile" renews; a pending question is answered by tests.
  void askRenewal();

 private:
  void rebuild();
  void fillRoom(QVBoxLayout* column);
  void fillSettings(QVBoxLayout* column);

  GuestCenter& gc_;
  AccountCenter* account_;
  QWidget* body_ = nullptr;
  QLabel* link_ = nullptr;
  PressButton* eye_ = nullptr;
  PressButton* copy_ = nullptr;
  QPointer<Popover> qr_;
  bool shown_ = false;
  bool copied_ = false;
  int copies_ = 0;
};

}  // namespace pellavo
