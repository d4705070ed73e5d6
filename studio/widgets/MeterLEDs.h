#pragma once
// A level meter of LED segments: columns of 3-point segments 1.5 points apart,
// lit from the bottom over a 60 dB scale (−60 dBFS dark, 0 dBFS full), green,
// then amber from 72 % and red from 90 % of the column. Every column shows the
// same level. It reads its level on the meter clock and repaints only when the
// lit count, the columns or `active` change. The pointer falls through it.

#include "studio/widgets/Appearance.h"
#include "studio/widgets/MeterClock.h"

#include <QPixmap>

#include <QWidget>

#include <functional>
#include <optional>

namespace pellavo {

class MeterLEDs : public QWidget, public MeterTicking {
  Q_OBJECT
 public:
  static constexpr double kSegment = 3;
  static constexpr double kGap = 1.5;
  static constexpr double kColumnGap = 3;
  static constexpr int kMostSegments = 4096;

  MeterLEDs(std::function<float()> db, bool active, int columns, QWidget* parent = nullptr);
  ~MeterLEDs() override;

  void setDb(std::function<float()> db);
  void setActive(bool active);
  void setColumns(int columns);
  bool active() const { return active_; }
  int columns() const { return columns_; }

  // Segments in a column of `height` points, at least one. Negative columns
  // count as none and draw nothing; a level that is not finite lights nothing.
  static int segmentsFor(double height);
  // Lit segments of `segments` for a level: the level's fraction of −60…0 dB
  // times the count, rounded (halves away from zero); none while inactive.
  static int litCount(float db, bool active, int segments);
  // The colour band of lit segment `j` of `segments`: 0 green, 1 amber, 2 red.
  static int band(int j, int segments);

  int lit() const { return lit_; }
  // How often the meter marked itself for repainting.
  int repaintsAsked() const { return repaintsAsked_; }

  void meterTick() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  void repaint();

  // One column drawn all lit and all dark, for this size and appearance; a
  // repaint copies the two in parts instead of drawing every segment.
  void prepareColumns(double width, double height, Appearance appearance);
  QPixmap litColumn_, darkColumn_;
  QSizeF columnSize_;
  std::optional<Appearance> columnAppearance_;
  qreal columnRatio_ = 0;

  std::function<float()> db_;
  bool active_;
  int columns_;
  int lit_ = -1;
  int repaintsAsked_ = 0;
};

}  // namespace pellavo
