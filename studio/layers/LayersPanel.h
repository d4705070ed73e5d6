#pragma once
// The scene editor's left column: the edited scene's name (a double click
// renames it), whether it is on air and how many layers it has, then the
// rows of its layers and groups, or a hint while it has none. It keeps no
// scene data: it reads the edited scene from the switcher on every draw and
// writes each change back as one whole scene.

#include "studio/layers/RenameField.h"

#include <QPointer>
#include <QWidget>

class QScrollArea;

namespace pellavo {

class FrameStore;
class LayerList;
class Switcher;

class LayersPanel : public QWidget {
  Q_OBJECT
 public:
  explicit LayersPanel(Switcher& sw, QWidget* parent = nullptr);

  LayerList* list() const { return list_; }
  QScrollArea* scrollArea() const { return scroll_; }
  // The header's status line as shown ("Ekranda · 4 öğe").
  QString statusText() const;
  bool showsHint() const;
  QRectF nameRect() const;
  void startSceneRename();
  RenameField* sceneRenameField() const { return sceneField_; }

  QSize sizeHint() const override { return {248, 600}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void sync();
  void layoutChildren();

  Switcher& sw_;
  LayerList* list_;
  QScrollArea* scroll_;
  QPointer<RenameField> sceneField_;
};

}  // namespace pellavo
