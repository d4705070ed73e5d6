#pragma once
// The tall (9:16) layout inside the scene editor: the wide/tall switch over
// the canvas, the placement card of the selected layers, the scene's summary
// card, and the bands where platform interfaces cover the tall picture. The
// cards keep nothing: every redraw reads the scene through the binding, every
// change writes a whole changed copy back through it.

#include "engine/model/StudioScene.h"

#include <QRectF>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QPainter;

namespace pellavo {

class Switcher;
class RotationControl;
class SwitchRow;

// Reads and writes the edited scene.
struct SceneBinding {
  std::function<std::optional<StudioScene>()> get;
  std::function<void(const StudioScene&)> set;
};

// The two segments, "Yatay 16:9" and "Dikey 9:16", on a translucent rounded bar.
class EditorFormatSwitch : public QWidget {
  Q_OBJECT
 public:
  explicit EditorFormatSwitch(Switcher& sw, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  // The segment rectangles, wide first.
  std::array<QRectF, 2> segmentRects() const;
  // What a click on a segment does (also on the one already chosen: the view resets).
  void choose(bool tall);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  double segmentWidth(bool tall) const;
  Switcher& sw_;
};

// A rounded full-width button with a symbol and a text, pressed at 0.95.
QAbstractButton* makeVerticalCardButton(const QString& symbol, const QString& text, QWidget* parent = nullptr);

class VerticalPlacementCard : public QWidget {
  Q_OBJECT
 public:
  // `sw`: the switcher whose selected layers the rotation's quarter turns turn.
  VerticalPlacementCard(SceneBinding scene, std::vector<QUuid> ids, Switcher* sw, QWidget* parent = nullptr);

  // The rules, on a scene value.
  static std::vector<const Layer*> selectedLayers(const StudioScene& scene, const std::vector<QUuid>& ids);
  static bool anyPlacedByHand(const StudioScene& scene, const std::vector<QUuid>& ids);
  static bool allHiddenInVertical(const StudioScene& scene, const std::vector<QUuid>& ids);
  static void resetToAutomatic(StudioScene& scene, const std::vector<QUuid>& ids);
  static void setHiddenInVertical(StudioScene& scene, const std::vector<QUuid>& ids, bool hidden);

  void resetToAutomatic();
  void setHiddenInVertical(bool hidden);
  QString statusTitle() const;
  QAbstractButton* resetButton() const { return reset_; }
  SwitchRow* hideSwitch() const { return hide_; }
  // Only for exactly one layer; hidden while the scene has no layer of it.
  RotationControl* rotation() const { return rotation_; }
  // Reads the scene again.
  void refresh();

 private:
  SceneBinding scene_;
  std::vector<QUuid> ids_;
  QWidget* status_;
  QAbstractButton* reset_;
  SwitchRow* hide_;
  RotationControl* rotation_ = nullptr;
};

class VerticalSceneCard : public QWidget {
  Q_OBJECT
 public:
  explicit VerticalSceneCard(SceneBinding scene, QWidget* parent = nullptr);

  static int handPlacedCount(const StudioScene& scene);
  static std::vector<const Layer*> hiddenLayers(const StudioScene& scene);
  static void showInVertical(StudioScene& scene, const QUuid& layerID);
  static void resetAllToAutomatic(StudioScene& scene);

  void showInVertical(const QUuid& layerID);
  void resetAllToAutomatic();
  QAbstractButton* resetAllButton() const { return resetAll_; }
  // The "Göster" buttons of the hidden list, in scene order.
  std::vector<QAbstractButton*> showButtons() const;
  std::array<int, 2> shownCounts() const { return counts_; }
  void refresh();

 private:
  SceneBinding scene_;
  QWidget* tiles_;
  QWidget* hidden_;
  QAbstractButton* resetAll_;
  std::array<int, 2> counts_{0, 0};
};

// The bands over the tall picture where platform interfaces sit. Only
// painted (by the canvas, over its picture), so pointer events reach the canvas.
struct VerticalSafeBands {
  struct Band {
    QRectF rect;  // relative to the canvas' top left
    bool labelled = false;
  };
  // Top band, then bottom band, for a tall canvas of `size` points on screen.
  static std::array<Band, 2> bands(QSizeF size);
  static QString label();
  static void paint(QPainter& painter, const QRectF& canvas);
};

}  // namespace pellavo
