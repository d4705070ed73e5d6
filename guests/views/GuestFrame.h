#pragma once
// A remote guest's picture tile: the newest preview picture of the guest with
// everything the host must see at a glance laid over it (link coming up,
// countdown, name with the muted mark, state chip, raised hand, weak link,
// the on-air border and the speaker ring, the count of unread private lines).
// Its one control is that count: a click opens the guest's chat.

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;

namespace pellavo {

class FrameView;
class Guest;
class GuestCenter;

struct GuestChip {
  QString longLabel;
  std::optional<QString> shortLabel;
  QColor background;
  QColor text;
};

std::optional<GuestChip> guestChip(const Guest& g, const GuestCenter& gc);
QString guestStatusText(const Guest& g, const GuestCenter& gc);

// What the tile lays over the picture for a guest now; the painting and the
// tests read the same answer.
struct GuestTileLook {
  enum class Mic { none, hostMuted, guestOff };
  enum class Badge { none, weak, lost };
  bool linkVeil = false;
  std::optional<int> countdown;
  Mic mic = Mic::none;
  std::optional<GuestChip> chip;
  bool hand = false;
  Badge badge = Badge::none;
  bool badgePoor = false;  // yellow; white while only fair
  bool liveBorder = false;
  bool speakerRing = false;
  int unread = 0;  // private lines the host has not seen
};
GuestTileLook guestTileLook(const Guest& g, const GuestCenter& gc, bool chip);

class GuestFrame : public QWidget {
  Q_OBJECT
 public:
  GuestFrame(Guest& g, GuestCenter& gc, bool big, bool chip, QWidget* parent = nullptr);

  Guest* guest() const { return g_; }
  GuestTileLook look() const;
  FrameView* picture() const { return picture_; }
  // The right-click menu, filled afresh on each opening.
  void setContextMenu(std::function<void(QMenu&)> fill) { fill_ = std::move(fill); }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override { return qRound(w * 9.0 / 16.0); }
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  class Overlay;
  QRectF tileRect() const;
  QRectF unreadRect() const;  // in the frame's coordinates; empty without unread lines
  void refreshHelp();

  QPointer<Guest> g_;
  GuestCenter& gc_;
  bool big_;
  bool chip_;
  FrameView* picture_ = nullptr;
  Overlay* overlay_ = nullptr;
  std::function<void(QMenu&)> fill_;
};

}  // namespace pellavo
