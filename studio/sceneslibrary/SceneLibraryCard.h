#pragma once
// One scene of the library: its live thumbnail, name and subtitle, the pin
// that puts it on the stage strip and the menu of scene operations. Hovering
// the thumbnail shows "Düzenle" and, off program, "Ekrana Getir".

#include "engine/model/StudioScene.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QMenu;
class QMimeData;

namespace pellavo {

class CardAction;
class OnAirPill;
class Switcher;
class SceneThumbnail;
class CardIconButton;

class SceneLibraryCard : public QWidget {
  Q_OBJECT

 public:
  // What the host does for a card; a card without drag hooks cannot be dragged.
  struct Services {
    std::function<void()> rename;
    std::function<void()> remove;
    std::function<void()> dragStart;
    std::function<void()> dragExec;  // the system drag, between start and end
    std::function<void()> dragEnd;
    std::function<void(const QMimeData*)> dragEnter;
    std::function<void(const QMimeData*)> drop;
  };

  SceneLibraryCard(Switcher& sw, StudioScene scene, std::optional<QString> note, Services hooks, QWidget* parent = nullptr);

  // The host hands a fresh copy on every change of the scene list.
  void setScene(StudioScene scene, std::optional<QString> note);
  void setHooks(Services hooks);
  const StudioScene& scene() const { return scene_; }
  QString subtitle() const;
  // Follows the Switcher's program and stage state.
  void refresh();

  bool onProgram() const;
  bool hidden() const;
  bool hovered() const { return hover_; }
  // The border drawn around the thumbnail: colour and width.
  QColor borderColor() const;
  double borderWidth() const;
  bool pillShown() const;
  // The hover actions shown now, by title.
  QStringList actionTitles() const;
  // The pin's icon name and tooltip.
  QString pinSymbol() const;
  QString pinToolTip() const;
  // The card menu, built as the more button and a secondary click show it.
  QMenu* buildMenu(QWidget* parent);

  // The card's operations.
  void edit();
  void take();
  void toggleStage();
  void setHovered(bool hover);
  // Dragging: the host's dimming and the drag hooks (tests drive these directly).
  void setDimmed(bool dimmed);
  void startDrag();
  void endDrag();

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void layoutParts();

  Switcher& sw_;
  StudioScene scene_;
  std::optional<QString> note_;
  Services hooks_;
  bool hover_ = false;
  std::optional<QPoint> pressAt_;
  SceneThumbnail* thumb_;
  QLabel* name_;
  QLabel* subtitle_;
  CardIconButton* pin_;
  CardIconButton* more_;
};

}  // namespace pellavo
