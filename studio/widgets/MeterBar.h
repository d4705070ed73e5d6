#pragma once
// A level bar ticked by the shared meter clock. The clock is driven from the
// audio engine's meter tick, so every bar on screen redraws in step and no bar
// needs its own timer; a bar that is not shown is not ticked.

#include "studio/widgets/MeterClock.h"
#include "studio/widgets/Palette.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace pellavo {

struct MeterBarLook {
  double floor = -60;
  QColor color = Palette::on();
  std::optional<double> hotAbove;
  QColor hotColor = Palette::live();
  // When set, the hot colour follows the bar's appearance instead of `hotColor`.
  std::optional<AdaptiveColor> adaptiveHot;
  bool gradient = false;
  double track = 0.1;     // opacity of the empty track
  double minFill = 0;     // points, once the fraction passes `signal`
  double signal = 0;
  double animation = 0;   // seconds of a linear width change; 0 jumps
};

class MeterBar : public QWidget, public MeterTicking {
  Q_OBJECT
 public:
  MeterBar(std::function<float()> db, MeterBarLook look, QWidget* parent = nullptr);
  ~MeterBar() override;

  // The fill fraction of `db`: (db − floor) / −floor limited to 0…1. A level
  // that is not a finite number reads as the floor.
  static double fraction(double db, double floor);
  // Whether `db` is hot for `look` (a level that is not finite never is).
  static bool isHot(double db, const MeterBarLook& look);
  double shownFraction() const { return fraction_; }
  bool hot() const { return hot_; }
  // The width the fill is drawn at now (the glide's current step).
  double drawnWidth() const;
  // How often the bar asked to be repainted.
  int repaintsAsked() const { return repaintsAsked_; }
  QColor hotColorNow() const;
  // A new level function or look; the bar reads the level again at once.
  void setDb(std::function<float()> db);
  void setLook(const MeterBarLook& look);
  // Reads the level once, as a clock tick does.
  void sample();
  void meterTick() override { sample(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void repaintBar();

  std::function<float()> db_;
  MeterBarLook look_;
  double fraction_ = 0;
  double drawn_ = 0;
  bool hot_ = false;
  int repaintsAsked_ = 0;
  QPointer<QVariantAnimation> glide_;
  QElapsedTimer frame_;
};

}  // namespace pellavo
