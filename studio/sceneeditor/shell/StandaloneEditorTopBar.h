#pragma once
// The editor window's own top bar (48 points): the window is moved by it,
// the scene tabs sit at its start, and at its end the on-air control: a
// "Şu an yayında" badge when the edited scene is on program, otherwise a red
// "Ekrana Getir" button that puts it there.

#include <QWidget>

namespace pellavo {

class EditorTabs;
class PressButton;
class PulsingDot;
class SceneTemplateSource;
class Switcher;
class WindowDragRegion;

class StandaloneEditorTopBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 48;
  // `templates` is the new-scene gallery's source its tabs use (none: a plain one of their own).
  StandaloneEditorTopBar(Switcher& sw, SceneTemplateSource* templates, QWidget* parent = nullptr);

  bool showsOnAirBadge() const;
  PressButton* goButton() const { return go_; }
  EditorTabs* tabs() const { return tabs_; }
  QSize sizeHint() const override { return {1400, kHeight}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void sync();
  QRectF badgeRect() const;

  Switcher& sw_;
  WindowDragRegion* drag_;
  EditorTabs* tabs_;
  PressButton* go_;
  PulsingDot* dot_;
};

}  // namespace pellavo
