#pragma once
// What the studio shows while a scene is edited, until the scene editor
// exists: the layers panel beside the editor picture of the edited scene,
// which zooms and pans like the editor's canvas.

#include <QWidget>

namespace pellavo {

class FrameStore;
class FrameView;
class LayersPanel;
class Switcher;

class EditorStandIn : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kPanelWidth = 248;

  explicit EditorStandIn(Switcher& sw, QWidget* parent = nullptr, FrameStore* frames = nullptr);
  LayersPanel* panel() const { return panel_; }
  FrameView* canvas() const { return canvas_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // Reports the canvas area to the switcher and places the picture at its zoom and pan.
  void placeCanvas();

  Switcher& sw_;
  LayersPanel* panel_;
  QWidget* area_;  // clips the zoomed picture
  FrameView* canvas_;
};

}  // namespace pellavo
