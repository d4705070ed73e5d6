#pragma once
// The store's small pictures: item icons (one, or a fanned cluster of up to
// three), the creator's round avatar, the rating line and the item's picture
// box. Pictures come from the loader each view is handed; each view keeps its last
// picture until a newer load answers, and a failed load leaves its backdrop.

#include "store/client/StoreCenter.h"
#include "store/views/media/StorePreviewCaches.h"
#include "studio/widgets/Appearance.h"

#include <QCoroTask>
#include <QImage>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace pellavo {

// Covers of moments and transitions are preview sheets.
bool storeCoverIsSheet(const StoreCenter::Item& item);
// The preview an icon plays: the first content's preview video, else the item's video.
std::optional<QString> storePreviewAddress(const StoreCenter::Item& item);

class StoreLiveVideo;

// A view that holds one loaded picture, keyed by its address.
// A picture's place without its picture: the look's quiet fill and the picture sign.
void paintMissingPicture(QPainter& p, const QRectF& box, Appearance a);

class StorePictureView : public QWidget {
  Q_OBJECT
 public:
  // An empty loader: the view keeps its placeholder.
  explicit StorePictureView(StorePictureLoader pictures, QWidget* parent = nullptr)
      : QWidget(parent), pictures_(std::move(pictures)) {}
  const std::optional<QImage>& picture() const { return picture_; }
  // How many loads answered so far (tests await this).
  int answered() const { return answered_; }

 signals:
  void pictureChanged();

 protected:
  void load(const std::optional<QString>& address, bool sheet, bool square);
  // Draws the picture scaled to fill `box`, its aspect kept.
  void paintPicture(QPainter& p, const QRectF& box) const;
  // The picture on its dark well; without one, the look's quiet fill, and
  // once the load has answered with nothing, the picture sign on it.
  void paintPictureWell(QPainter& p, const QRectF& box) const;

 private:
  StorePictureLoader pictures_;
  std::optional<QString> key_;
  std::optional<QImage> picture_;
  int generation_ = 0;
  int answered_ = 0;
};

// A rounded square icon: the cover cut square on a placeholder, a faint border.
class StoreIcon : public StorePictureView {
  Q_OBJECT
 public:
  StoreIcon(const StoreCenter::Item& item, double size, bool live, const StorePictureLoader& pictures,
            QWidget* parent = nullptr,
            StorePreviewCaches caches = StorePreviewCaches::process());
  static double cornerRadius(double size) { return 0.225 * size; }
  // Whether a moving preview plays over it (never while stills only).
  bool hasLiveLayer() const;
  StoreLiveVideo* liveLayer() const { return liveLayer_; }
  QSize sizeHint() const override;
  void setItem(const StoreCenter::Item& item);
  // A circle instead of the rounded square (the feature cards' art).
  void setRound(bool round);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  StoreCenter::Item item_;
  double size_;
  bool live_;
  bool round_ = false;
  StoreLiveVideo* liveLayer_ = nullptr;
};

// Up to three icons fanned on plates in a 150 × 128 frame; no live layers behind the first.
class StoreIconCluster : public QWidget {
  Q_OBJECT
 public:
  StoreIconCluster(std::vector<StoreCenter::Item> items, const StorePictureLoader& pictures, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {150, 128}; }
  const std::vector<StoreIcon*>& icons() const { return icons_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::vector<StoreCenter::Item> items_;
  std::vector<StoreIcon*> icons_;  // front first, never shown themselves
};

class CreatorAvatar : public StorePictureView {
  Q_OBJECT
 public:
  CreatorAvatar(StoreCenter::Creator creator, double size, const StorePictureLoader& pictures,
                QWidget* parent = nullptr);
  // The letter shown without a picture: the shown name's first character
  // after every "@" is gone, upper-cased in the interface's language.
  static QString initial(const StoreCenter::Creator& creator);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  StoreCenter::Creator creator_;
  double size_;
};

class StoreStars : public QWidget {
  Q_OBJECT
 public:
  StoreStars(std::optional<store::Rating> rating, double size, QWidget* parent = nullptr);
  // "star.fill", "star.leadinghalf.filled" or "star" for star k (0…4).
  static QString starSymbol(double average, int k);
  // "%@ yıldız, %lld puan" with the average in `locale`, one fraction digit.
  static QString accessibleText(const store::Rating& rating, const QLocale& locale);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::optional<store::Rating> rating_;
  double size_;
};

// The item's cover on a dark backdrop.
class StoreMedia : public StorePictureView {
  Q_OBJECT
 public:
  StoreMedia(const StoreCenter::Item& item, bool play, const StorePictureLoader& pictures, QWidget* parent = nullptr,
             StorePreviewCaches caches = StorePreviewCaches::process());
  bool hasLiveLayer() const;
  StoreLiveVideo* liveLayer() const { return liveLayer_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  StoreCenter::Item item_;
  bool play_;
  StoreLiveVideo* liveLayer_ = nullptr;
};

}  // namespace pellavo
