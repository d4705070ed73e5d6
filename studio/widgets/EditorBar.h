#pragma once
// The bar above the scene editor while a scene is edited: the editor tabs at
// the left, the Done button at the right, and the window moves by its empty parts.

#include <QWidget>

class QHBoxLayout;

namespace pellavo {

class PressButton;
class WindowDragRegion;

class EditorBar : public QWidget {
  Q_OBJECT
 public:
  explicit EditorBar(QWidget* parent = nullptr);
  // Places the editor tabs (the bar takes ownership; a previous one is deleted).
  void setTabs(QWidget* tabs);
  QSize sizeHint() const override { return {640, 46}; }
  PressButton* doneButton() const { return done_; }
  WindowDragRegion* dragRegion() const { return drag_; }

 signals:
  // Done or Escape: the owner ends editing (inside StudioMotion::smooth).
  void doneRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  WindowDragRegion* drag_;
  QHBoxLayout* row_;
  QWidget* tabs_ = nullptr;
  PressButton* done_;
};

}  // namespace pellavo
