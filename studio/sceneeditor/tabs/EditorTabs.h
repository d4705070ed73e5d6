#pragma once
// The strip of scene tabs above the scene editor: one tab per scene open in
// the editor (the edited one highlighted, a red dot on the one on program),
// renaming in place, a context menu, and the plus menu that opens another
// scene or creates one in the template gallery. All tab state lives in the
// switcher; a tab is a view of the scene list, never a document.

#include "studio/widgets/InWindowSheet.h"
#include "engine/model/StudioScene.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QHBoxLayout;
class QMenu;
class QScrollArea;

namespace pellavo {

class RenameField;
class SceneTemplateSource;
class Switcher;

class EditorTab : public QWidget {
  Q_OBJECT
 public:
  struct Actions {
    std::function<void()> onSelect;
    std::function<void()> onRename;
    std::function<void(std::optional<QString>)> onCommit;
    std::function<void()> onClose;
  };
  EditorTab(const QString& name, bool active, bool live, bool renaming, Actions actions, QWidget* parent = nullptr);

  QString name() const { return name_; }
  bool active() const { return active_; }
  bool live() const { return live_; }
  RenameField* renameField() const { return field_; }
  QRect closeRect() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  double nameWidth() const;
  QString name_;
  bool active_;
  bool live_;
  Actions actions_;
  RenameField* field_ = nullptr;
  bool hover_ = false;
  bool pressedClose_ = false;
};

class EditorTabs : public QWidget {
  Q_OBJECT
 public:
  explicit EditorTabs(Switcher& sw, SceneTemplateSource* templates = nullptr, QWidget* parent = nullptr);
  ~EditorTabs() override;

  std::vector<StudioScene> openScenes() const;
  void selectTab(const StudioScene& scene);
  void startRename(const StudioScene& scene);
  void commitRename(const StudioScene& scene, const std::optional<QString>& name);
  void closeTab(const QUuid& id);
  void closeOthers(const StudioScene& scene);
  void leaveEditor();
  void chooseTemplate();

  std::optional<QUuid> renaming() const { return renaming_; }
  bool choosingTemplate() const { return bool(sheet_); }
  std::vector<EditorTab*> tabs() const { return tabs_; }
  // The menus as they are built for a tab and for the plus button.
  QMenu* contextMenu(const StudioScene& scene, QWidget* parent);
  QMenu* plusMenu(QWidget* parent);
  QWidget* plusButton() const { return plus_; }
  QScrollArea* scrollArea() const { return scroll_; }
  QSize sizeHint() const override;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void rebuild();
  void buildTabs();
  void layoutStrip();

  Switcher& sw_;
  std::shared_ptr<SceneTemplateSource> ownTemplates_;
  SceneTemplateSource* templates_;
  QScrollArea* scroll_;
  QWidget* row_;
  QHBoxLayout* rowLayout_;
  QWidget* plus_;
  std::vector<EditorTab*> tabs_;
  std::optional<QUuid> renaming_;
  QPointer<InWindowSheet> sheet_;
  bool rebuilding_ = false;
  bool dying_ = false;
  bool rebuildAgain_ = false;
};

}  // namespace pellavo
