#pragma once
// The transition pane: the style (the built-in fade and cut, or an installed
// transition kit) and its duration, a kit's own settings, and the installed
// kits with their origin and a button that removes them.

#include <QWidget>

class QComboBox;
class QLabel;
class QSlider;

namespace pellavo {

class SettingsCard;
class SettingsRow;
class Switcher;
class TransitionKitServices;
struct InstalledTransition;

// Where an installed transition came from: the official package, a store
// creator, the store, or the user's own creations; empty without an index entry.
QString transitionOriginLine(const InstalledTransition& item, const TransitionKitServices& kits);

class TransitionSettings : public QWidget {
  Q_OBJECT
 public:
  TransitionSettings(Switcher& sw, TransitionKitServices& kits, QWidget* parent = nullptr);

  // The id the picker shows: the chosen style when it exists, else "fade".
  QString pickerValue() const;
  void pick(const QString& id);
  void remove(const QString& id);

  SettingsCard* styleCard() const { return styleCard_; }
  SettingsRow* styleRow() const { return styleRow_; }
  QComboBox* stylePicker() const { return picker_; }
  SettingsRow* durationRow() const { return durationRow_; }
  QSlider* durationSlider() const { return slider_; }
  QLabel* durationLabel() const { return durationLabel_; }
  // The kit settings and the installed list, rebuilt on each change.
  QWidget* kitPart() const { return kitPart_; }
  int revision() const { return revision_; }

 private:
  void refresh();
  void refreshDuration();
  void rebuildKitPart();

  Switcher& sw_;
  TransitionKitServices& kits_;
  SettingsCard* styleCard_;
  SettingsRow* styleRow_;
  QComboBox* picker_;
  SettingsRow* durationRow_;
  QSlider* slider_;
  QLabel* durationLabel_;
  QWidget* kitPart_ = nullptr;
  int revision_ = 0;
  bool filling_ = false;
};

}  // namespace pellavo
