#pragma once
// Nine ready places for a title: a 3 × 3 grid whose columns set the anchor's
// x with the matching alignment and whose rows set its y, in one step. The
// cell where the title sits is marked, read from the document at every paint.

#include "engine/model/TextStyle.h"
#include "studio/widgets/Palette.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <vector>

class QAbstractButton;

namespace pellavo {

class EditorDocument;

class TitlePlacementGrid final : public QWidget {
  Q_OBJECT
 public:
  struct Cell {
    double x, y;
    TextStyle::Align align;
  };
  TitlePlacementGrid(EditorDocument& doc, PanelTones p, const QUuid& id, QWidget* parent = nullptr);

  // Row by row, top left first.
  static Cell cell(int index);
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
