#pragma once
// The 72-point rail of sections on the window's leading edge. Each cell
// derives its look from the switcher and the rail's sources at every redraw;
// a click leaves the editor and selects the cell's section.

#include "app/content/RailCellLook.h"
#include "app/content/RailSources.h"
#include "studio/widgets/SymbolSwap.h"

#include <QAbstractButton>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo {

class MeterBar;
class SpinRing;
class PulsingDot;
class Switcher;

// The cell's click: leaves scene editing, selects the section and, for the
// settings cell, opens the first pane that needs the user.
void selectSection(Switcher& sw, AppSection section, RailSources& sources);

class RailCell : public QAbstractButton {
  Q_OBJECT
 public:
  RailCell(AppSection section, Switcher& sw, RailSources& sources, QWidget* parent = nullptr);
  AppSection section() const { return section_; }
  RailCellLook look() const;
  QSize sizeHint() const override { return {72, 52}; }
  void refresh();
  // 0 … 1: the hover's look fades in and out.
  double hoverAmount() const { return hoverAmount_; }
  // 0 … 1: a pressed cell's label fades to 0.6 and back.
  double pressAmount() const { return pressAmount_; }
  double symbolSwap() const { return symbol_.progress(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  AppSection section_;
  Switcher& sw_;
  RailSources& sources_;
  void setHover(bool on);
  void setPress(bool down);
  double hoverAmount_ = 0;
  double pressAmount_ = 0;
  SymbolSwap symbol_;
  MeterBar* level_ = nullptr;
  SpinRing* spinner_ = nullptr;
  PulsingDot* dot_ = nullptr;
};

class SideRail : public QWidget {
  Q_OBJECT
 public:
  // `deckCell`: the companion app's cell above the settings cell, made by the
  // phone remote when it is part of the studio; it shows and hides itself.
  SideRail(Switcher& sw, RailSources& sources, QWidget* parent = nullptr,
           const std::function<QWidget*(QWidget* parent)>& deckCell = {});
  QWidget* deckCell() const { return deck_; }
  static constexpr int kWidth = 72;
  const std::vector<RailCell*>& cells() const { return cells_; }
  RailCell* cell(AppSection section) const;
  // Where the selection marker is drawn (rail coordinates); empty while no
  // cell carries it (none selected, or the selected one alerts).
  QRectF marker() const;
  // How long until the on-air clock shows its next second.
  int msToNextTick() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  // The marker glides from the cell that had it to the newly selected one.
  void moveMarker();
  std::optional<AppSection> markerCell() const;
  void tickClock();
  Switcher& sw_;
  RailSources& sources_;
  QWidget* drag_;
  std::vector<RailCell*> cells_;
  QWidget* deck_ = nullptr;
  std::optional<AppSection> marked_;
  std::optional<QRectF> gliding_;  // while the marker moves
  QTimer clock_;
};

}  // namespace pellavo
