#pragma once
// The guest strip of the live desk: everyone waiting at the door as a knock
// tile and every admitted guest as a column of picture and controls, in one
// row of equal widths, under a header that says "Konuklar" or "Kapıda" (with
// the layout strip while a guest is live), and the notices under the row.

#include <QWidget>

#include <functional>

class QAbstractButton;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace pellavo {

class AudioCenter;
class Defaults;
class GuestCenter;
struct GuestKnock;

// One guest waiting at the door, as a tile of the deck's width.
class KnockTile : public QWidget {
  Q_OBJECT
 public:
  KnockTile(GuestCenter& gc, QString id, int width, QWidget* parent = nullptr);
  QAbstractButton* admitButton() const { return admit_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  GuestCenter& gc_;
  QString id_;
  QAbstractButton* reject_ = nullptr;
  QAbstractButton* admit_ = nullptr;
};

class LiveGuestDeck : public QWidget {
  Q_OBJECT
 public:
  // `tileWidth` gives the width of every tile for a number of tiles.
  LiveGuestDeck(GuestCenter& gc, std::function<int(int)> tileWidth, AudioCenter* audio, Defaults& defaults,
                QWidget* parent = nullptr);
  void rebuild();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void scheduleRebuild();
  GuestCenter& gc_;
  std::function<int(int)> tileWidth_;
  AudioCenter* audio_;
  Defaults* defaults_;
  QWidget* body_ = nullptr;
  int builtWidth_ = -1;
  bool pending_ = false;
};

}  // namespace pellavo
