#pragma once
// One-click places for an item on the picture: a row of six buttons that make
// an overlay fill the picture or sit in a corner or the centre, keeping its
// media's proportions from its current width. Each button's look says whether
// the overlay already sits there; the marks are read from the document at
// every paint, so a move made elsewhere shows at once.

#include "editor/document/EditorDocument.h"
#include "engine/model/Geometry.h"
#include "studio/widgets/Palette.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <vector>

class QAbstractButton;

namespace pellavo {

// The frame an overlay of `frame` gets at width `s` (a fraction of the
// picture): its shape and centre kept, then pushed back inside the picture.
NRect overlaySizedFrame(const NRect& frame, double s);

class OverlayPlacementPicker final : public QWidget {
  Q_OBJECT
 public:
  using Corner = EditorDocument::Corner;
  static constexpr Corner kCorners[] = {Corner::topLeading, Corner::topTrailing, Corner::bottomLeading,
                                        Corner::bottomTrailing, Corner::center};

  OverlayPlacementPicker(EditorDocument& doc, PanelTones p, const QUuid& id, QWidget* parent = nullptr);

  static QString cornerLabel(Corner corner);
  // The overlay's rectangle in `corner`, sized from its width and its media's shape.
  static NRect cornerFrame(const EditorDocument& doc, const QUuid& id, Corner corner);
  // The full-picture button is 0, the corners follow in their order.
  QAbstractButton* button(int index) const { return buttons_.at(size_t(index)); }
  bool isMarked(int index) const;
  void choose(int index);

 private:
  QPointer<EditorDocument> doc_;
  PanelTones p_;
  QUuid id_;
  std::vector<QAbstractButton*> buttons_;
};

}  // namespace pellavo
