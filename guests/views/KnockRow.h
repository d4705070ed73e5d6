#pragma once
// One guest waiting at the door: the snapshot with a live level bar, the name,
// how the guest joins and how long they have waited, and "Reddet" and
// "İçeri Al"; a right-click menu adds rejecting with blocking. The row holds
// no state of its own: it reads its knock from the guest centre by id.

#include "guests/model/Guest.h"

#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QMenu;

namespace pellavo {

class GuestCenter;
class KnockButton;

// The snapshot (or the name's initial) with the level bar along its bottom.
void paintKnockPicture(QPainter& p, const QRectF& box, const GuestKnock& k);
// How the guest joins: "@handle", "Telefondan" or the browser.
QString knockJoinText(const GuestKnock& k);
// "Kapıda · şimdi", or the IP-hiding warning while admitting would be refused.
QString knockWaitText(const GuestKnock& k, const GuestCenter& gc, const QDateTime& now);
bool knockWaitIsWarning(const GuestCenter& gc);
// Admits the knock and takes it from the door; false when the centre refuses.
bool admitKnock(GuestCenter& gc, const GuestKnock& k);
void fillKnockMenu(QMenu& menu, GuestCenter& gc, const QString& id);

class KnockRow : public QWidget {
  Q_OBJECT
 public:
  KnockRow(GuestCenter& gc, QString id, double thumb, bool stacked, QWidget* parent = nullptr);
  const QString& id() const { return id_; }
  std::optional<GuestKnock> knock() const;
  QAbstractButton* admitButton() const;
  QAbstractButton* rejectButton() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void follow();
  QRectF pictureRect() const;
  GuestCenter& gc_;
  QString id_;
  double thumb_;
  bool stacked_;
  KnockButton* reject_ = nullptr;
  KnockButton* admit_ = nullptr;
};

}  // namespace pellavo
