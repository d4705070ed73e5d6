#pragma once
// The scene editor's floating toolbar: the selection tool, the tools that
// add layers (camera, screen, shape, text, live data, chat, captions, 3D),
// and the zoom slot. Four slots own a menu that opens upward from the bar, one
// at a time, closed by Escape or a press anywhere outside the menu and the
// bar. It edits nothing itself: layers come from the add-layer templates and
// the zoom from the canvas view operations. It remembers the last shape, text
// kind and camera chosen from a menu ("tool.shape", "tool.text", "tool.camera").

#include "studio/sceneeditor/toolbar/ToolSlots.h"
#include "studio/widgets/Popover.h"
#include "support/SettingKey.h"

#include <QHash>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <optional>
#include <vector>

namespace pellavo {

class DataSources;
class Defaults;
class Switcher;
struct EditorViews;

class EditorToolbar : public QWidget {
  Q_OBJECT
 public:
  enum class ToolGroup { camera, shape, text, zoom };
  struct Item {
    QString id;
    QString title;
    QString symbol;  // a symbol name, or "T"
    std::optional<QString> shortcut;
    std::optional<QString> note;
  };
  static std::vector<Item> shapeItems();
  static std::vector<Item> textItems();
  // The index the templates take; an unknown id is 0 (box, plain text).
  static int shapeKind(const QString& id);
  static int textKind(const QString& id);
  // canvasZoom ÷ actual size × 100, halves away from zero.
  static long long displayedPercent(double canvasZoom, double actualSizeZoom);

  // `data` is the store the live-data picker lists and a new list layer's guesses read;
  // `views` give the screen and 3D pickers, and outlive the toolbar.
  EditorToolbar(Switcher& sw, DataSources& data, const EditorViews& views, Defaults& defaults,
                QWidget* parent = nullptr);
  ~EditorToolbar() override;

  std::optional<ToolGroup> openGroup() const { return open_; }
  void setOpen(std::optional<ToolGroup> group);
  void toggle(ToolGroup group);
  // The open menu, null when none is shown.
  ToolMenuPanel* menuPanel() const { return panel_; }
  // The slots left to right: select, camera, screen, shape, text, data, chat, captions, 3D.
  ToolSlot* slotAt(int index) const { return slots_[size_t(index)]; }
  ZoomSlot* zoomSlot() const { return zoom_; }
  // The menu's and the bar's frames in window coordinates.
  QRect menuRect() const { return menuRect_; }
  QRect barRect() const;
  bool dismissalInstalled() const { return filterInstalled_; }

  QString lastShape() const;
  QString lastText() const;
  QString lastCamera() const;
  // The main buttons.
  void selectTool();
  void addRememberedCamera();
  void addRememberedShape();
  void addRememberedText();
  void pickScreen();
  void pickData();
  void pickThree();
  Popover* picker() const { return picker_; }

  QSize sizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void sync();
  void buildMenu();
  void placeMenu();
  void fillMenu(ToolMenuPanel* panel, ToolGroup group);
  void chooseRow(const Key<QString>& key, const QString& id);
  void zoomSpring(const std::function<void()>& change);
  void removeFilter();
  void applySnapshotOptions();

  Switcher& sw_;
  DataSources& data_;
  const EditorViews& views_;
  Defaults& defaults_;
  std::vector<ToolSlot*> slots_;
  ZoomSlot* zoom_;
  std::optional<ToolGroup> open_;
  QPointer<ToolMenuPanel> panel_;
  QPointer<Popover> picker_;
  QRect menuRect_;
  bool filterInstalled_ = false;
  int swallowKey_ = 0;
  bool appeared_ = false;
};

}  // namespace pellavo
