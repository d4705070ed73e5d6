#pragma once
// Where the user is in the window: the main window's section, whether the
// scene editor is open, the text being edited in place and the editor
// canvas's zoom and pan. It rides along with one switcher (a child of it,
// made on first use) and tells the switcher only what the picture needs:
// which thumbnails to draw and which layer an in-place editor covers. Main
// thread only.

#include "engine/switcher/AppSection.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QUuid>

#include <optional>

namespace pellavo {

class Switcher;

class Navigation : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isEditing READ isEditing WRITE setIsEditing NOTIFY isEditingChanged)

 public:
  // Made as a child of the switcher, so it lives exactly as long.
  explicit Navigation(Switcher& switcher);
  // The switcher's navigation, made on first use.
  static Navigation& of(Switcher& switcher);
  Switcher& switcher() const { return switcher_; }

  AppSection section() const { return section_; }
  void setSection(AppSection value);

  // ---- The scene editor.
  bool isEditing() const { return isEditing_; }
  void setIsEditing(bool value);
  // Opens the editor on this scene (a camera's own scene becomes a listed
  // scene on program first); without an id on the edited scene, else the first.
  void editScene(std::optional<QUuid> id = std::nullopt);
  void editProgramScene();
  std::optional<QUuid> inlineTextLayerID() const { return inlineTextLayerID_; }
  void setInlineTextLayerID(std::optional<QUuid> id);

  // ---- The editor canvas's view, shared by every view of the editor.
  double canvasZoom() const { return canvasZoom_; }
  void setCanvasZoom(double value);
  QSizeF canvasPan() const { return canvasPan_; }
  void setCanvasPan(QSizeF value);
  void resetCanvasView();
  // One output pixel per point: the output width (1080 in the tall layout)
  // over the fitted canvas width; 1 before the canvas is laid out.
  double actualSizeZoom() const;
  // The zoom limited to 0.1 … max(4, 8 × actual size), the pan moved so that
  // `anchor` (window content coordinates) stays put; without an anchor the
  // canvas zooms about its fitted centre.
  void setCanvasZoom(double zoom, std::optional<QPointF> anchor);
  void zoomIn();
  void zoomOut();
  void zoomToPercent(double percent);
  // `offset`: a canvas point's offset from the canvas centre at zoom 1, brought
  // to the fitted centre.
  void setCanvasView(double zoom, QPointF offset);
  bool spacePanning() const { return spacePanning_; }
  void setSpacePanning(bool value);
  QSizeF canvasBase;
  QRectF canvasAreaRect;
  QPointF canvasFitCenter;

 signals:
  void sectionChanged();
  void isEditingChanged();
  void inlineTextLayerIDChanged();
  void canvasZoomChanged();
  void canvasPanChanged();
  void canvasBaseChanged();  // emitted by the canvas that lays `canvasBase` out
  void spacePanningChanged();

 private:
  void pushThumbnails();

  Switcher& switcher_;
  AppSection section_ = AppSection::stage;
  bool isEditing_ = false;
  std::optional<QUuid> inlineTextLayerID_;
  double canvasZoom_ = 1;
  QSizeF canvasPan_{0, 0};  // QSizeF() would be (−1, −1)
  bool spacePanning_ = false;
};

}  // namespace pellavo
