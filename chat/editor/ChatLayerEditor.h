#pragma once
// The settings panel of a chat layer: which platforms' chat it shows, whether
// stream events appear, its look and the look's own settings, text size,
// alignment and how long a message stays; a button sends a test message.
// It keeps nothing: every control reads the box through the binding and
// writes the changed box back at once. While shown it keeps sample messages
// flowing so the layer has something to judge the look by.

#include "kits/overlays/chatlooks/ChatLook.h"
#include "engine/model/LiveBoxes.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;

namespace pellavo {

class ChatLibrary;
class EditorChip;
class IconChoice;
class KitValuesEditor;
class SegmentedPicker;
class StudioSlider;
class SwitchRow;
class Switcher;
class ChatLayerEditor : public QWidget {
  Q_OBJECT
 public:
  struct Binding {
    std::function<ChatBox()> get;
    std::function<void(const ChatBox&)> set;
  };
  // What the panel asks of its neighbours; unset ones are left out.
  struct Services {
    std::function<void()> demoStart, demoStop;  // paired while the panel is shown
    std::function<void()> sendTestMessage;
    std::function<void()> openStore;  // the store on its chat looks
  };

  // `looks`: the chat looks its tiles offer; `sw`: the switcher whose scene colours the look's colour
  // panels offer (none: no scene colours).
  ChatLayerEditor(Binding binding, Services hooks, const ChatLibrary& looks, Switcher* sw, QWidget* parent = nullptr);
  ~ChatLayerEditor() override;

  // Reads the box again into every control.
  void refresh();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void edit(const std::function<void(ChatBox&)>& change);
  void rebuildLooks();

  Binding binding_;
  Services hooks_;
  const ChatLibrary& looks_;
  Switcher* sw_;
  bool demoOn_ = false;
  std::vector<std::pair<EditorChip*, std::optional<Platform>>> chips_;
  SwitchRow* events_ = nullptr;
  QWidget* tiles_ = nullptr;
  std::vector<std::pair<IconChoice*, QString>> lookTiles_;
  StudioSlider* size_ = nullptr;
  SegmentedPicker* align_ = nullptr;
  QWidget* settingsSection_ = nullptr;
  QLabel* settingsTitle_ = nullptr;
  KitValuesEditor* values_ = nullptr;
  EditorChip* reset_ = nullptr;
  QString valuesLook_;
  SegmentedPicker* life_ = nullptr;
};

}  // namespace pellavo
