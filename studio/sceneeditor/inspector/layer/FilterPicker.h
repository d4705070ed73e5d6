#pragma once
// "Filtre": a camera, screen or image layer's colour look, chosen by category
// from tiles that show the layer's own picture through each installed look,
// with the strength and the look's note once one is set.

#include "engine/frames/FrameStore.h"
#include "engine/sceneedits/EditorServices.h"
#include "studio/sceneeditor/inspector/layer/SectionKit.h"

#include <QHash>
#include <QImage>

#include <atomic>
#include <memory>

namespace pellavo {

class StudioSlider;

// A 16:9 picture tile with its title beneath; custom painted, hover from the pointer.
class PictureTile : public PressButton {
  Q_OBJECT
 public:
  PictureTile(const QString& title, const QString& help, QWidget* parent = nullptr);
  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  void setPicture(const QImage& picture);
  // Drawn in place of a picture (a lens's symbol and glow); none for a filter tile. An
  // invalid tint draws in the secondary colour of the appearance.
  void setSymbol(const QString& symbol, const QColor& tint);
  bool hasPicture() const { return !picture_.isNull(); }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {10, heightForWidth(10)}; }

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QImage picture_;
  QString symbol_;
  QColor tint_;
  bool selected_ = false;
};

class FilterPicker : public LayerSectionView {
  Q_OBJECT
 public:
  using Category = EditorLook::Category;
  // The looks and the kits' changes come from `services`.
  // A source layer's thumbnails start from its newest picture in `frames`.
  FilterPicker(ValueBinding<Layer> layer, const EditorServices& services, const FrameStore& frames,
               QWidget* parent = nullptr);
  ~FilterPicker() override;

  static const std::vector<Category>& categories();
  static QString categoryTitle(Category category);
  Category category() const;
  std::vector<EditorLook> kitLooks() const;
  bool isSelected(const QString& lookID) const;
  void chooseLook(const EditorLook& look);
  void clearLook();
  void pickCategory(Category category);
  double amount() const;
  void setAmount(double amount);
  QString taskKey() const;
  // The thumbnails of a round: "" holds the unfiltered picture. None without a usable picture: a source
  // layer's is `frame`, its newest picture, read on the main thread before the round.
  static std::optional<QHash<QString, QImage>> makeThumbnails(const LayerKind& kind, const QStringList& ids,
                                                              const std::shared_ptr<EditorLooks>& looks,
                                                              const std::optional<FrameStore::Frame>& frame = {});

  const QHash<QString, QImage>& thumbs() const { return thumbs_; }
  // Merges a round's results (the loop's main-thread half).
  void mergeThumbnails(const QHash<QString, QImage>& round);
  const std::vector<PictureTile*>& tiles() const { return tiles_; }
  const std::vector<QAbstractButton*>& chips() const { return chips_; }
  StudioSlider* intensity() const { return intensity_; }
  QString emptyText() const { return empty_; }
  bool running() const { return running_; }

 protected:
  QString shapeKey(const Layer& layer) const override;
  void build(QVBoxLayout* column, const Layer& layer) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void restartThumbnails();
  void stopThumbnails();
  void round(std::shared_ptr<std::atomic<bool>> cancelled);
  const FrameStore& frames_;
  std::shared_ptr<EditorLooks> lookSource_;
  EditorLooks& looks_;
  std::optional<Category> picked_;
  QHash<QString, QImage> thumbs_;
  std::vector<PictureTile*> tiles_;
  std::vector<QString> tileIDs_;
  std::vector<QAbstractButton*> chips_;
  StudioSlider* intensity_ = nullptr;
  QString empty_;
  QString runningKey_;
  bool running_ = false;
  std::shared_ptr<std::atomic<bool>> cancelled_;
  QMetaObject::Connection kits_;
};

}  // namespace pellavo
