/*
 * Keeps the window's section, editor and canvas state, and mirrors into the switcher the parts its
 * picture depends on. The plain setters compare first, store, then signal, so listeners hear only
 * of real changes. Opening a scene runs from the pick through setIsEditing to the switcher. The
 * zoom commands go through the anchored setCanvasZoom, which limits the zoom and corrects the pan
 * before both plain setters store them.
 */
#include "studio/navigation/Navigation.h"

#include "engine/switcher/Switcher.h"

#include <algorithm>

namespace pellavo {

Navigation::Navigation(Switcher& switcher) : QObject(&switcher), switcher_(switcher) {
  // A new layer ends an edit of a text in place.
  connect(&switcher, &Switcher::insertingLayers, this, [this] { setInlineTextLayerID(std::nullopt); });
  // Each choice of layout, the same one again too, ends such an edit in the
  // tall layout and starts the canvas afresh.
  connect(&switcher, &Switcher::editLayoutChosen, this, [this](bool tall) {
    if (tall) setInlineTextLayerID(std::nullopt);
    resetCanvasView();
  });
}

Navigation& Navigation::of(Switcher& switcher) {
  // The constructor parents the new object to the switcher, which is how this search finds it on
  // the next call.
  if (auto* made = switcher.findChild<Navigation*>(QString(), Qt::FindDirectChildrenOnly)) return *made;
  return *new Navigation(switcher);
}

void Navigation::pushThumbnails() {
  // The scene library shows every scene; elsewhere the stage's own list.
  switcher_.setThumbnailsShowAll(section_ == AppSection::scenes && !isEditing_);
}

void Navigation::setSection(AppSection value) {
  if (value == section_) return;
  section_ = value;
  emit sectionChanged();
  pushThumbnails();
}

void Navigation::setIsEditing(bool value) {
  if (value != isEditing_) {
    isEditing_ = value;
    emit isEditingChanged();
  }
  // Runs even if the editor was already open, so editScene can change scenes without closing it
  // first.
  if (value) switcher_.openEditingScene();
  pushThumbnails();
}

void Navigation::editScene(std::optional<QUuid> id) {
  switcher_.pickEditingScene(id);
  setIsEditing(true);
}

void Navigation::editProgramScene() {
  if (switcher_.program().programSceneID())
    editScene(switcher_.program().programSceneID());
  else
    editScene(switcher_.sceneList().scenes().empty() ? std::nullopt
                                                     : std::optional<QUuid>(switcher_.sceneList().scenes()[0].id));
}

void Navigation::setInlineTextLayerID(std::optional<QUuid> id) {
  if (id != inlineTextLayerID_) {
    inlineTextLayerID_ = id;
    emit inlineTextLayerIDChanged();
  }
  switcher_.setCoveredEditingLayer(id);
}

void Navigation::setCanvasZoom(double value) {
  if (value == canvasZoom_) return;
  canvasZoom_ = value;
  emit canvasZoomChanged();
}

void Navigation::setCanvasPan(QSizeF value) {
  if (value == canvasPan_) return;
  canvasPan_ = value;
  emit canvasPanChanged();
}

void Navigation::resetCanvasView() {
  setCanvasZoom(1);
  setCanvasPan(QSizeF(0, 0));
}

double Navigation::actualSizeZoom() const {
  // Written as a negation so that a NaN width gives 1 too, as do zero and the −1 of a default
  // QSizeF.
  if (!(canvasBase.width() > 0)) return 1;
  const double output = switcher_.editVertical() ? 1080 : width(switcher_.program().outputResolution());
  return output / canvasBase.width();
}

void Navigation::setCanvasZoom(double zoom, std::optional<QPointF> anchor) {
  const double old = std::max(canvasZoom(), 0.0001);
  // With an actual size of 0.4 the upper limit is 4; with 2 it is 16.
  const double next = std::clamp(zoom, 0.1, std::max(4.0, 8 * actualSizeZoom()));
  const QPointF a = anchor ? *anchor - canvasFitCenter : QPointF(0, 0);
  const QSizeF pan = canvasPan();
  const double k = next / old;
  // Zooming from 1 to 2 with the anchor 100 right of the centre and no pan gives 100 − 100 × 2 =
  // −100. The canvas point under the anchor moves out to 200 and the pan brings it back to 100.
  setCanvasPan(QSizeF(a.x() - (a.x() - pan.width()) * k, a.y() - (a.y() - pan.height()) * k));
  setCanvasZoom(next);
}

void Navigation::zoomIn() { setCanvasZoom(canvasZoom() * 1.5, std::nullopt); }

void Navigation::zoomOut() { setCanvasZoom(canvasZoom() / 1.5, std::nullopt); }

void Navigation::zoomToPercent(double percent) { setCanvasZoom(actualSizeZoom() * percent / 100, std::nullopt); }

void Navigation::setCanvasView(double zoom, QPointF offset) {
  setCanvasZoom(zoom);
  // At zoom 2 an offset of 50 lies 100 from the centre, so a pan of −100 cancels it.
  setCanvasPan(QSizeF(-zoom * offset.x(), -zoom * offset.y()));
}

void Navigation::setSpacePanning(bool value) {
  if (value == spacePanning_) return;
  spacePanning_ = value;
  emit spacePanningChanged();
}

}  // namespace pellavo
