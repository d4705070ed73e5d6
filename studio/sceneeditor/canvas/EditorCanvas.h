#pragma once
// The scene editor's working surface: the engine's editor picture fitted into
// the area with the studio-wide zoom and pan, and over it everything that
// lets the user work on layers: hit areas (geometry computed from the scene
// on each event, turned with a layer's rotation), hover and member outlines,
// snapping guides, the selection box, the dimension marks, placeholder cards
// for layers with nothing to show yet, the marquee and the in-place text
// editor. It never draws layer content itself, and writes every change as a
// whole scene through its binding.

#include "support/UnsetNames.h"
#include "studio/sceneeditor/canvas/CanvasRules.h"
#include "studio/sceneeditor/canvas/InlineTextEditor.h"
#include "studio/sceneeditor/canvas/SelectionBox.h"

#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

namespace pellavo {

class DataSources;
class FrameStore;
class FrameView;

class Switcher;

class EditorCanvas : public QWidget {
  Q_OBJECT
 public:
  struct Binding {
    std::function<std::optional<StudioScene>()> get;
    std::function<void(const StudioScene&)> set;
  };
  // Whether chat and caption layers have something to show; their models sit
  // above this library, so the wiring answers, once for every canvas of the
  // studio (SceneEditorServices::canvas). Unset: nothing yet.
  struct ContentServices {
    std::function<bool()> chat;
    std::function<bool()> captions;
    // The members still empty, for the start-up wiring check.
    QStringList unset() const { return unsetNames({{"chat", bool(chat)}, {"captions", bool(captions)}}); }
  };
  static constexpr double kPlaceholderPeriod = 1.0;

  // List and metric layers have something to show once `data` holds their values,
  // chat and caption layers once `content` says so (none: not yet); `content` outlives the canvas.
  EditorCanvas(Switcher& sw, const DataSources& data, Binding scene, QWidget* parent = nullptr,
               const ContentServices* content = nullptr);
  ~EditorCanvas() override;

  // --- Geometry, in the area's coordinates.
  bool tall() const;
  QSizeF fittedSize() const;
  QSizeF canvasSize() const;
  QPointF canvasOrigin() const;
  QRectF canvasRect() const { return {canvasOrigin(), canvasSize()}; }
  // Writes the area rectangle, the fit centre and the fitted size to the switcher.
  void publishGeometry();

  // --- What is shown now.
  std::optional<StudioScene> scene() const;
  std::optional<SelectionBox> selectionBox() const;
  // The rotation the selection box turns with (a single layer's), degrees.
  double selectionBoxRotation() const;
  std::optional<QUuid> layerAt(QPointF areaPoint) const;
  const CanvasDrag& drag() const { return drag_; }
  std::optional<QRectF> marquee() const { return marquee_; }
  bool pressing() const { return pressing_; }
  const QSet<QUuid>& placeholders() const { return placeholders_; }
  bool hasLiveContent(const Layer& layer) const;
  InlineTextEditor* inlineEditor() const { return editor_; }
  FrameView* frameView() const { return frame_; }
  QMenu* itemMenu() const { return menu_; }

  // The selection box's eased state: how active a handle is (0…1) and the info tag's opacity.
  double handleActivity(SelectionBox::H h) const;
  double infoOpacity() const { return infoEase_.value; }

  // Runs the once-a-second placeholder check now.
  void checkPlaceholders();
  // The overlay's drawing, in the area's coordinates.
  void paintOverlay(QPainter& p);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  enum class Mode { none, layer, handle, background, pan };

  void place();
  void syncEditor();
  void press(QMouseEvent* event, bool doubleClick);
  void pressLayer(const Layer& layer, Qt::KeyboardModifiers modifiers, bool doubleClick);
  void pressBackground(Qt::KeyboardModifiers modifiers);
  void dragHandle(QPointF delta);
  void hover(QPointF areaPoint);
  void setHoverTarget(std::optional<QUuid> layer);
  void updateCursor(QPointF areaPoint);
  void write(const StudioScene& scene);
  // Starts the eases of handles and info tag toward what hover and drag ask for now.
  void followBoxState();
  void toggleFullFrame(const Layer& layer);
  QPointF toCanvas(QPointF areaPoint) const { return areaPoint - canvasOrigin(); }

  Switcher& sw_;
  Binding scene_;
  const DataSources& data_;
  FrameStore& frames_;
  const ContentServices* content_;
  FrameView* frame_;
  QWidget* overlay_;
  QPointer<InlineTextEditor> editor_;
  std::optional<QUuid> editorLayer_;
  QPointer<QMenu> menu_;
  QTimer placeholderTimer_;
  QSet<QUuid> placeholders_;

  CanvasDrag drag_;
  bool pressing_ = false;
  std::optional<QRectF> marquee_;
  Selection marqueeBase_;
  std::optional<QSizeF> panStart_;
  Mode mode_ = Mode::none;
  QPointF pressPoint_;
  QUuid pressedLayer_;
  SelectionBox::H handle_;
  bool resizing_ = false;
  std::optional<SelectionBox::H> hoveredHandle_;
  std::optional<QUuid> hoverLayer_;  // the layer whose hit area the pointer is in
  struct Eased {
    double value = 0;
    double target = 0;
  };
  std::array<Eased, 9> handleEase_;  // by (x + 1) * 3 + (y + 1)
  Eased infoEase_;
};

}  // namespace pellavo
