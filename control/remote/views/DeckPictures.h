#pragma once
// The drawings of the pairing sheet: the QR card that turns from the store
// code to the pairing code, the phone's key grid with its chase, and the
// studio mark drawn part way. Each also fades and scales as a whole while the
// sheet swaps one for the other.

#include "studio/widgets/StudioMotion.h"

#include <QImage>
#include <QPainterPath>
#include <QPixmap>
#include <QWidget>

#include <optional>

class QTimer;

namespace pellavo {

// The companion app's icon: the mark on a dark rounded square.
QPixmap deckIcon(int side, double ratio);

// The ease-out curve of `duration` seconds that starts after `delay` seconds
// (a curve over delay + duration), and the ease-in curve.
QEasingCurve deckDelayedEaseOut(double delay, double duration);
QEasingCurve deckEaseIn();
// Runs animate() for `delay` + `duration` seconds along the curve; instant
// under StudioMotion::instant().
QVariantAnimation* deckAnimate(QObject* owner, const QByteArray& key, double from, double to, const QEasingCurve& curve,
                               double seconds, std::function<void(double)> step);

// How much of a view shows while it enters or leaves: its opacity and its
// scale about its centre.
struct DeckPresence {
  double opacity = 1;
  double scale = 1;
  bool operator==(const DeckPresence&) const = default;
};

// The QR card that turns about its vertical axis from the store face (0°) to the pairing face (180°).
class QRFlip : public QWidget {
  Q_OBJECT
 public:
  explicit QRFlip(QWidget* parent = nullptr);
  void setFaces(std::optional<QImage> front, std::optional<QImage> back, bool dimBack);
  // Without a motion the card stands at `angle` at once; a turn to where it
  // is already going carries on.
  void turnTo(double angle, const Motion* motion);
  double angle() const { return angle_; }
  void setPresence(DeckPresence presence);
  DeckPresence presence() const { return presence_; }
  // The back face shows from 90° on.
  static bool showsBack(double angle) { return angle >= 90; }
  // The dimmed back face as drawn: the code at `side` device pixels, blurred
  // with radius 5 points at `ratio` pixels a point. Null for a null image.
  static QImage dimmedFace(const QImage& code, int side, double ratio);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<QImage> front_, back_;
  bool dimBack_ = false;
  double angle_ = 0;
  double target_ = 0;
  DeckPresence presence_;
  // The blurred back face for the current back image and size.
  QImage dimmed_;
  qint64 dimmedKey_ = 0;
  int dimmedSide_ = 0;
};

// The studio mark as a filled shape drawn up to `progress`: the first arc in
// the first half, the second arc in the second half.
QPainterPath pellavoMark(const QRectF& rect, double progress);

// The phone's key grid: the ring keys chase round while connecting, the centre
// key lights and draws the mark when paired, everything sleeps beside a list
// of phones that are not connected.
class DeckKeys : public QWidget {
  Q_OBJECT
 public:
  enum class Mode { chase, lit, sleep };
  explicit DeckKeys(QWidget* parent = nullptr);
  // The mark draws in again on each entry into `lit`, and when the grid
  // `appears` lit (it was not on screen before).
  void setMode(Mode mode, bool still, bool appears = false);
  Mode mode() const { return mode_; }
  bool still() const { return still_; }
  // The chase's frame timer runs.
  bool animating() const;
  // How much of the centre key's mark is drawn (0 … 1).
  double drawn() const { return drawn_; }
  void setPresence(DeckPresence presence);
  DeckPresence presence() const { return presence_; }
  // How lit key `index` (0–8, row by row) is at `t` seconds; a still grid is drawn at 0.42.
  static double keyLight(Mode mode, int index, double t);
  static constexpr double kStillTime = 0.42;
  // The chase's time: seconds since 1 January 2001 UTC on the studio's clock, or the still moment.
  double frameTime() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  // A grid off screen does not chase.
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  Mode mode_ = Mode::sleep;
  bool still_ = true;
  double drawn_ = 0;
  DeckPresence presence_;
  QTimer* frames_;
};

}  // namespace pellavo
