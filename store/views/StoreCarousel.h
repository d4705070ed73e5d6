#pragma once
// Up to three items as a fanned stack of icons: the front one plays its
// preview strip, then the stack turns one place and the next one plays. Items
// without a strip show their cover for three seconds. It counts against the
// live-preview budget; out of sight it drops its strips and shows covers.
// It takes no clicks.

#include "store/client/StoreCenter.h"
#include "store/views/media/StoreLive.h"
#include "store/views/media/StorePreviewMedia.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QWidget>

#include <vector>

namespace pellavo {

class StoreIconCarousel : public QWidget, public StoreLiveSurface {
  Q_OBJECT
 public:
  struct Place {
    double x, y, rotation, scale, depth;  // y and rotation point up / counter-clockwise
  };
  // Where tile i stands at step k among n items.
  static Place place(int i, int k, int n);
  // The stays (strip played whole, at least 2 s) and turns (0.7 s) of a cycle,
  // from the picture counts of the shown items (45 for an item without a strip).
  struct Timeline {
    std::vector<double> stays;
    double turn = 0;
    double cycle = 0;
    std::vector<double> starts;
  };
  static Timeline timeline(const std::vector<int>& pictures);

  StoreIconCarousel(std::vector<StoreCenter::Item> items, const StorePictureLoader& pictures, QWidget* parent = nullptr,
                    StorePreviewCaches caches = StorePreviewCaches::process());
  ~StoreIconCarousel() override;
  QSize sizeHint() const override { return {150, 128}; }

  bool lead() const override { return false; }
  bool playing() const override { return playing_; }
  void play() override;
  void pause() override;
  void stop() override;

  // Seconds into the cycle shown now.
  double clock() const;
  // Sets the clock (the pictures and tests).
  void seek(double seconds);
  bool built() const { return built_; }
  bool loading() const { return loading_; }
  int strips() const { return int(strips_.size()); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  int shown() const { return int(std::min<size_t>(items_.size(), 3)); }
  int stripSide() const;
  QString stripKey(const StoreCenter::Item& item) const;
  void build();

  const StorePreviewCaches caches_;
  std::vector<StoreCenter::Item> items_;
  QHash<QString, QImage> covers_;
  QHash<QString, StoreFrames::StripRef> strips_;
  Timeline timeline_;
  bool built_ = false;
  bool loading_ = false;
  bool playing_ = false;
  double before_ = 0;
  QElapsedTimer running_;
};

}  // namespace pellavo
