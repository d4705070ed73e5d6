#pragma once
// The inspectors for no selection (the scene), one group and several items,
// with their align bar and the size section of a set of layers. None keeps a
// copy of the scene: each reads it through the binding on every refresh and
// writes a whole changed copy back; selection and grouping go through the switcher.

#include "studio/sceneeditor/vertical/VerticalCards.h"
#include "engine/model/StudioScene.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;

namespace pellavo {

class InspectorFrame;
class LayerTitle;
class StudioSlider;
class SwitchRow;
class Switcher;

// One of the six align commands: its symbol on a 34 × 28 rounded tile.
class AlignButton : public QWidget {
  Q_OBJECT
 public:
  AlignButton(const QString& symbol, const QString& help, std::function<void()> action, QWidget* parent = nullptr);
  bool hovered() const { return hover_; }
  QString symbol() const { return symbol_; }
  QSize sizeHint() const override { return {34, 28}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString symbol_;
  std::function<void()> action_;
  bool hover_ = false;
};

// The align bar: three horizontal commands, a gap of at least 6 points, three
// vertical ones. (`AlignBar` itself names the commands' table.)
class AlignBarView : public QWidget {
  Q_OBJECT
 public:
  explicit AlignBarView(std::function<void(StudioScene::Align)> align, QWidget* parent = nullptr);
  std::vector<AlignButton*> buttons() const { return buttons_; }

 private:
  std::vector<AlignButton*> buttons_;
};

// "Konum ve Büyüklük" for a set of layers: an optional align bar for
// `alignUnits` and the size slider over the layers' joint box.
class GroupPlacement : public QWidget {
  Q_OBJECT
 public:
  GroupPlacement(SceneBinding scene, std::function<std::vector<QUuid>()> ids,
                 std::optional<Selection> alignUnits, QWidget* parent = nullptr);

  // The joint box of the layers with these ids; the whole canvas when none names a layer.
  static NRect box(const StudioScene& scene, const std::vector<QUuid>& ids);
  // Scales the layers from `box` to width `width`, about the box's centre, keeping its aspect.
  static void setSize(StudioScene& scene, const std::vector<QUuid>& ids, const NRect& box, double width);

  void setSize(double width);
  StudioSlider* slider() const { return slider_; }
  AlignBarView* alignBar() const { return alignBar_; }
  void refresh();

 private:
  SceneBinding scene_;
  std::function<std::vector<QUuid>()> ids_;
  std::optional<Selection> units_;
  AlignBarView* alignBar_ = nullptr;
  StudioSlider* slider_;
  NRect box_{0, 0, 1, 1};
};

// Aligns units of the scene (a group id stands for its layers) and writes it back.
void alignUnits(const SceneBinding& scene, const Selection& units, StudioScene::Align edge);

class SceneInspector : public QWidget {
  Q_OBJECT
 public:
  // `background`: the background editor when the studio has one (else left out).
  SceneInspector(SceneBinding scene, bool vertical, QWidget* background = nullptr, QWidget* parent = nullptr);
  InspectorFrame* frame() const { return frame_; }
  VerticalSceneCard* verticalCard() const { return card_; }
  void refresh();

 private:
  InspectorFrame* frame_;
  VerticalSceneCard* card_ = nullptr;
};

class GroupInspector : public QWidget {
  Q_OBJECT
 public:
  GroupInspector(Switcher& sw, SceneBinding scene, QUuid id, QWidget* parent = nullptr);

  // The scene's group with the id, or a fresh unnamed, visible, unlocked one.
  LayerGroup group() const;
  // Replaces the group with the same id and writes the scene; nothing without such a group.
  void setGroup(const LayerGroup& group);
  int memberCount() const;
  void removeInspectedItem();
  void ungroup();

  InspectorFrame* frame() const { return frame_; }
  LayerTitle* title() const { return title_; }
  SwitchRow* visibleSwitch() const { return visible_; }
  SwitchRow* lockedSwitch() const { return locked_; }
  QAbstractButton* ungroupButton() const { return ungroup_; }
  GroupPlacement* placement() const { return placement_; }
  QString countLine() const;
  void refresh();

 private:
  Switcher& sw_;
  SceneBinding scene_;
  QUuid id_;
  InspectorFrame* frame_;
  LayerTitle* title_;
  QWidget* count_;
  SwitchRow* visible_;
  SwitchRow* locked_;
  QAbstractButton* ungroup_;
  GroupPlacement* placement_;
};

class MultiInspector : public QWidget {
  Q_OBJECT
 public:
  MultiInspector(Switcher& sw, SceneBinding scene, Selection selection, QWidget* parent = nullptr);
  QString title() const;
  InspectorFrame* frame() const { return frame_; }
  AlignBarView* alignBar() const { return alignBar_; }
  QAbstractButton* groupButton() const { return group_; }
  GroupPlacement* placement() const { return placement_; }
  void refresh();

 private:
  Switcher& sw_;
  SceneBinding scene_;
  Selection selection_;
  InspectorFrame* frame_;
  AlignBarView* alignBar_;
  QAbstractButton* group_;
  GroupPlacement* placement_;
};

}  // namespace pellavo
