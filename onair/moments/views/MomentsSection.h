#pragma once
// The moments block of the studio's side panel: a header, a grid of tiles
// for the moments that fire with one click (Alt+1 … Alt+9 for the first
// nine), a row for each moment that plays while held, and, when nothing is
// shown, a card that leads to the store or to the settings. Every tile and
// row has a menu (play, hide from the grid, edit, remove). It reads the
// moment centre, rebuilds when the centre's revision grows and keeps no
// state of its own beyond the moment whose removal waits for an answer.

#include "onair/moments/views/MomentRemoval.h"
#include "kits/moments/Moment.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class QMenu;
class QVBoxLayout;

namespace pellavo {

class MomentCell;
class MomentCenter;
class MomentHoldRow;

class MomentsSection : public QWidget {
  Q_OBJECT

 public:
  enum class Card { none, store, hidden };

  MomentsSection(MomentCenter& mc, std::function<void()> onConfigure, std::function<void()> onOpenStore,
                 QWidget* parent = nullptr);

  Card card() const { return card_; }
  QList<MomentCell*> cells() const;
  QList<MomentHoldRow*> holdRows() const;
  // The menu of a tile or row, as its right click opens it.
  QMenu* menuFor(const Moment& moment, QWidget* parent);
  void askRemoval(const Moment& moment);
  std::optional<Moment> removing() const { return removing_; }
  MomentRemoval* removalDialog() const { return dialog_; }
  // The snapshot harness's demonstration: fires or holds the moment named
  // by "moment" after "momentat" seconds (5.5), a hold for "momentfor" (6);
  // at most once per process.
  void demonstrate(const QHash<QString, QString>& options);
  static bool demonstrated();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void rebuild();
  // Tiles and rows that stay slide from where they stood to their new place.
  void reflow(const std::map<QString, QPoint>& before);

  MomentCenter& mc_;
  std::function<void()> onConfigure_;
  std::function<void()> onOpenStore_;
  QVBoxLayout* body_ = nullptr;
  QWidget* content_ = nullptr;
  Card card_ = Card::none;
  bool builtWithVoice_ = false;
  bool reflowNext_ = false;  // the next rebuild follows a hide from this section
  std::optional<Moment> removing_;
  QPointer<MomentRemoval> dialog_;
};

}  // namespace pellavo
