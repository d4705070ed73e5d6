#pragma once
// The page view's settings pane: the close-up switch, the comment typed on
// the page and the name of the viewer who types it. Every control writes
// straight into PageCenter, which saves and applies the value itself.

#include <QWidget>

namespace pellavo {

class PageCenter;
class SettingsField;
class SettingsToggle;

class PageSettings : public QWidget {
  Q_OBJECT
 public:
  explicit PageSettings(PageCenter& pc, QWidget* parent = nullptr);
  SettingsToggle* closeUpToggle() const { return closeUp_; }
  SettingsField* commentField() const { return comment_; }
  SettingsField* viewerField() const { return viewer_; }

 private:
  PageCenter& pc_;
  SettingsToggle* closeUp_ = nullptr;
  SettingsField* comment_ = nullptr;
  SettingsField* viewer_ = nullptr;
};

}  // namespace pellavo
