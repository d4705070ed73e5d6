#pragma once
// One effect of the library's grid: its preview picture or symbol in a
// square, its name below, a badge for effects still in the store, the
// preview video while the pointer rests on it. A click applies it where the
// user works; a drag carries its "pellavo-fx:" text to the timeline.

#include "editor/panels/EditorEffects.h"
#include "studio/widgets/Palette.h"

#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace pellavo {

class EditorDocument;
class HoverVideo;

class EffectTile final : public QWidget {
  Q_OBJECT
 public:
  // `hover` plays the tile's preview video, the same loop for every tile of the panel.
  EffectTile(EditorEffects::Tile tile, EditorDocument& doc, PanelTones p, EditorEffects& fx, HoverVideo& hover,
             QWidget* parent = nullptr);

  const EditorEffects::Tile& tile() const { return tile_; }
  bool installed() const { return fx_.available(tile_); }
  bool downloadingHere() const { return tile_.storeItem && fx_.busy() == tile_.storeItem; }
  // The help text of the tile's state.
  QString helpText() const;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override { return {96, heightForWidth(96)}; }
  // Shown over the thumbnail (tests set one to picture the hover state).
  void setImage(const QImage& image);
  bool hovering() const { return hovering_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QRect thumbRect() const;
  void loadPreview();
  QCoro::Task<void> loadStorePreview(QString address);

  EditorEffects::Tile tile_;
  QPointer<EditorDocument> doc_;
  PanelTones p_;
  EditorEffects& fx_;
  HoverVideo& hover_;
  QImage image_;
  bool hovering_ = false;
  std::optional<QPoint> press_;
  bool pressedDown_ = false;
};

}  // namespace pellavo
