#pragma once
// The live pane: whether the floating live window opens by itself, whether
// stream events show as alert cards and in which look (with that look's
// settings), and which moment each kind of stream event fires, with the
// minimum gap between them. It keeps no state of its own and is built again
// whenever a bound value or the moment centre's revision changes.

#include "support/UnsetNames.h"
#include "onair/moments/center/MomentTriggers.h"
#include "platforms/chatmessage/ChatMessage.h"

#include <QWidget>

#include <functional>
#include <map>

class QComboBox;
class QVBoxLayout;

namespace pellavo {

class Defaults;
class MomentCenter;
class MomentLibrary;
class RowTool;
class SettingsSmallSlider;
class SettingsToggle;

// The gap the slider stores for a value: steps of 5 seconds, halves away from zero.
double gapStep(double seconds);

// What the live pane drives outside the moments.
struct LiveSettingsServices {
  std::function<bool()> liveWindowAuto;
  std::function<void(bool)> setLiveWindowAuto;
  std::function<bool()> autoAlerts;
  std::function<void(bool)> setAutoAlerts;
  // The alert looks as (id, title), in the library's order.
  std::function<std::vector<std::pair<QString, QString>>()> alertLooks;
  // The chosen look's title and whether it has settings or sounds; none when it does not exist.
  struct LookInfo {
    QString id, title;
    bool hasSettings = false, hasSounds = false;
  };
  std::function<std::optional<LookInfo>()> currentLook;
  // The alert library's change hook, after a look is chosen.
  std::function<void()> looksChanged;
  // Queues an alert card on the programme picture.
  std::function<void(const ChatMessage&)> pushAlert;
  std::function<void()> openStore;
  // The settings card of an alert look; none while the studio has no card.
  std::function<QWidget*(const LookInfo&, QWidget* parent)> lookSettings;
  // Changes of the two switches and of the alert library.
  std::function<void(std::function<void()>)> watch;
  // The members still empty, for the start-up wiring check.
  QStringList unset() const {
    return unsetNames({{"liveWindowAuto", bool(liveWindowAuto)},
                       {"setLiveWindowAuto", bool(setLiveWindowAuto)},
                       {"autoAlerts", bool(autoAlerts)},
                       {"setAutoAlerts", bool(setAutoAlerts)},
                       {"alertLooks", bool(alertLooks)},
                       {"currentLook", bool(currentLook)},
                       {"looksChanged", bool(looksChanged)},
                       {"pushAlert", bool(pushAlert)},
                       {"openStore", bool(openStore)},
                       {"lookSettings", bool(lookSettings)},
                       {"watch", bool(watch)}});
  }
};

// The alert look picker: store button, the looks, a sample alert.
class AlertPickerRow : public QWidget {
  Q_OBJECT
 public:
  AlertPickerRow(Defaults& defaults, MomentCenter& mc, const LiveSettingsServices& links, QWidget* parent = nullptr);
  QComboBox* picker() const { return picker_; }
  RowTool* storeTool() const { return store_; }
  RowTool* tryTool() const { return try_; }
  QString chosen() const;
  void choose(const QString& id);
  void sampleAlert();
  static ChatMessage sampleFollow();

 private:
  Defaults& defaults_;
  MomentCenter& mc_;
  const LiveSettingsServices& links_;
  QComboBox* picker_;
  RowTool* store_;
  RowTool* try_;
};

class LiveSettings : public QWidget {
  Q_OBJECT
 public:
  LiveSettings(MomentTriggers& tr, MomentCenter& mc, MomentLibrary& library, Defaults& defaults,
               LiveSettingsServices links, QWidget* parent = nullptr);

  QComboBox* eventPicker(StreamEvent event) const;
  RowTool* tryTool(StreamEvent event) const;
  SettingsSmallSlider* gapSlider() const { return gap_; }
  QString gapText() const;
  QString footnote() const;
  bool showsLookSettings() const { return lookSettings_ != nullptr; }
  AlertPickerRow* alertPicker() const { return alerts_; }
  SettingsToggle* windowToggle() const { return window_; }
  SettingsToggle* alertsToggle() const { return alertsOn_; }
  const LiveSettingsServices& services() const { return links_; }
  static QString tryHelp(StreamEvent event);

 private:
  void rebuild();

  MomentTriggers& tr_;
  MomentCenter& mc_;
  MomentLibrary& library_;
  Defaults& defaults_;
  LiveSettingsServices links_;
  QVBoxLayout* column_;
  QWidget* body_ = nullptr;
  std::map<StreamEvent, QComboBox*> pickers_;
  std::map<StreamEvent, RowTool*> tries_;
  SettingsSmallSlider* gap_ = nullptr;
  class ToneLabel* gapValue_ = nullptr;
  class SettingsFootnote* footnote_ = nullptr;
  QWidget* lookSettings_ = nullptr;
  AlertPickerRow* alerts_ = nullptr;
  SettingsToggle* window_ = nullptr;
  SettingsToggle* alertsOn_ = nullptr;
  bool rebuilding_ = false;
};

}  // namespace pellavo
