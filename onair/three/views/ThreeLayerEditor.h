#pragma once
// The inspector of a scene layer of kind `three`: which 3D item the layer
// shows, the item's actions, its own settings for this layer, and the last
// problem of the layer's engine, read again every second while shown. It
// keeps nothing of the layer: every control reads the box through the binding
// and writes a changed box back at once. Main thread.

#include "kits/interactions/InteractionItem.h"
#include "studio/widgets/PressButton.h"
#include "engine/model/LiveBoxes.h"

#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QMenu;
class QVBoxLayout;

namespace pellavo {
class KitValuesEditor;
class Switcher;
}

namespace pellavo::three {

class ThreeHost;

// The pull-down that chooses the layer's item: the item's symbol and title
// (or "cube" and "Paket bulunamadı"), a chevron at the end.
class ThreeItemMenu : public PressButton {
  Q_OBJECT
 public:
  explicit ThreeItemMenu(QWidget* parent = nullptr);
  void showItem(const std::optional<interaction::InteractionItem>& item);
  QString title() const { return title_; }
  QMenu* menu() const { return menu_; }
  QSize sizeHint() const override { return {200, 30}; }

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;

 private:
  QMenu* menu_;
  QString symbol_;
  QString title_;
};

// One of the item's actions, a cell of the actions grid.
class ThreeActionButton : public PressButton {
  Q_OBJECT
 public:
  ThreeActionButton(interaction::InteractionAction action, QWidget* parent = nullptr);
  const interaction::InteractionAction& action() const { return action_; }
  QSize sizeHint() const override { return {120, 28}; }
  QSize minimumSizeHint() const override { return {60, 28}; }

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;

 private:
  interaction::InteractionAction action_;
};

class ThreeLayerEditor : public QWidget {
  Q_OBJECT
 public:
  struct Binding {
    std::function<ThreeBox()> box;
    std::function<QString()> name;
    // Box and name in one write, so choosing an item is one step of the scene's history.
    std::function<void(const ThreeBox& box, const QString& name)> set;
    // Opens the store where 3D packages are sold (the section button's press).
    std::function<void()> openStore;
  };

  // `sw`: the switcher whose scene colours the item's colour panels offer (none: no scene colours).
  ThreeLayerEditor(Binding binding, const QUuid& layerID, ThreeHost& host, Switcher* sw, QWidget* parent = nullptr);

  // Reads the box again; the sections are rebuilt only when the item changed,
  // so a slider being dragged keeps its drag.
  void refresh();
  // What the timer does every second: asks the host for the layer's problem.
  void tick();
  void chooseItem(const interaction::InteractionItem& item);

  ThreeItemMenu* itemMenu() const { return menu_; }
  const std::optional<QString>& status() const { return status_; }
  QLabel* statusLabel() const { return statusLabel_; }
  QWidget* actionsSection() const { return actions_; }
  QWidget* settingsSection() const { return settings_; }
  QList<ThreeActionButton*> actionButtons() const;
  KitValuesEditor* valuesEditor() const { return values_; }
  QTimer& timer() { return timer_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void fillMenu();
  void rebuild(const std::optional<interaction::InteractionItem>& item);
  std::optional<interaction::InteractionItem> resolved() const;

  Binding binding_;
  QString key_;
  ThreeHost& host_;
  Switcher* sw_;
  QTimer timer_;
  std::optional<QString> status_;
  QVBoxLayout* column_ = nullptr;
  ThreeItemMenu* menu_ = nullptr;
  QLabel* note_ = nullptr;
  QWidget* statusRow_ = nullptr;
  QLabel* statusLabel_ = nullptr;
  QWidget* actions_ = nullptr;
  QWidget* settings_ = nullptr;
  KitValuesEditor* values_ = nullptr;
  // What the sections were built for: the resolved item, or none.
  std::optional<QString> builtFor_;
  bool built_ = false;
};

}  // namespace pellavo::three
