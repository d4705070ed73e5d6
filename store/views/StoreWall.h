#pragma once
// A collection as a drifting wall: rows of item covers on a plane turned by
// 14°, each row sliding sideways at its own pace, slowed while the pointer is
// over it, the tile under the pointer lit. A click on a tile opens that item,
// anywhere else the collection. It is a lead surface of the live-preview
// registry, which decides when it moves; out of sight it only holds still.

#include "store/client/StoreCenter.h"
#include "store/views/media/StoreLive.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo {

class StoreWallView : public QWidget, public StoreLiveSurface {
  Q_OBJECT
 public:
  static constexpr double kTilt = 14;     // degrees
  static constexpr double kPitch = 102;   // tile and gap
  static constexpr double kTile = 88;
  static constexpr double kHoverRate = 0.3;

  // The plane for a view of w × h with n items.
  struct Layout {
    int rows = 0;          // R
    double width = 0;      // W, the plane's width
    double period = 0;     // P, one whole number of runs of the items
    int tilesPerRow = 0;   // T
  };
  static Layout layoutFor(double w, double h, int n);
  // Points per second of row r's drift, and where in its cycle it starts (0 … 1).
  static double speed(int row);
  static double phase(int row);

  StoreWallView(std::vector<StoreCenter::Item> items, std::function<void(const StoreCenter::Item&)> open,
                std::function<void()> openCollection, const StorePictureLoader& pictures, QWidget* parent = nullptr);
  ~StoreWallView() override;

  bool lead() const override { return true; }
  bool playing() const override { return playing_; }
  void play() override;
  void pause() override;
  void stop() override { pause(); }

  // The item index of the tile under `point` (view coordinates) at this moment, or none.
  std::optional<int> tileAt(QPointF point) const;
  void light(std::optional<std::pair<int, int>> tile);
  void hoverBegan();
  void hoverEnded();
  const Layout& layout() const;
  double rate() const { return playing_ ? (hovering_ ? kHoverRate : 1.0) : 0.0; }
  // Seconds of drift shown so far.
  double clock() const;
  // The lit tile as (row, tile), or none.
  std::optional<std::pair<int, int>> lit() const { return lit_; }
  int pictures() const { return int(images_.size()); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  // Row and tile under `point`, and the item index shown there.
  std::optional<std::tuple<int, int, int>> hit(QPointF point) const;
  QTransform plane() const;
  double rowOffset(int row) const;
  void retime(double rate);
  void loadImages();

  const StorePictureLoader loader_;
  std::vector<StoreCenter::Item> items_;
  std::function<void(const StoreCenter::Item&)> open_;
  std::function<void()> openCollection_;
  QHash<QString, QImage> images_;
  // Laid out for `laidFor_`; a size change lays out again (a hidden view gets no resize event).
  mutable Layout layout_;
  mutable QSize laidFor_;
  bool playing_ = false;
  bool hovering_ = false;
  std::optional<std::pair<int, int>> lit_;
  std::optional<int> downTile_;
  // The drift's clock: seconds before the running stretch, and that stretch at its rate.
  double before_ = 0;
  double runningRate_ = 0;
  QElapsedTimer running_;
};

}  // namespace pellavo
