#pragma once
// One control per setting a look declares (slider, choice, text, colour,
// switch) over a map of values that holds only what differs from each
// setting's default: a control brought back to its default removes its
// entry, so an untouched look follows its kit's defaults.

#include "kits/overlays/chatlooks/ChatLook.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace pellavo {

class Switcher;

class KitValuesEditor : public QWidget {
  Q_OBJECT
 public:
  struct Binding {
    std::function<KitValues()> get;
    std::function<void(const KitValues&)> set;
  };
  // `sw`: the switcher whose scene colours the colour panels offer (none: no scene colours).
  KitValuesEditor(std::vector<ChatLookSetting> settings, Binding binding, Switcher* sw, QWidget* parent = nullptr);
  // Reads the values again into the controls.
  void refresh();

 private:
  // Every write reads the map afresh, changes one entry and writes it all back.
  void write(const ChatLookSetting& setting, const std::optional<KitValue>& value);

  std::vector<ChatLookSetting> settings_;
  Binding binding_;
  std::vector<std::function<void(const KitValues&)>> refreshers_;
};

}  // namespace pellavo
