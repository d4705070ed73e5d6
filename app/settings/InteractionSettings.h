#pragma once
// Settings › Etkileşimler: per installed interaction a block with a trial run
// on fake chat, a live start and an end, its kit settings, where its box sits
// on the program picture and how large it is, and whether it may write to
// chat. A running interaction follows a change of place or size at once.
// Main thread.

#include "support/UnsetNames.h"
#include "onair/interactions/InteractionCenter.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QComboBox;
class QPushButton;
class QVBoxLayout;

namespace pellavo::interaction {
class InteractionLibrary;
}

namespace pellavo {

class MomentCenter;
class SettingsSmallSlider;
class SettingsToggle;
class SolidButton;
class Switcher;

struct InteractionSettingsServices {
  // The stream is starting, live or ending.
  std::function<bool()> streaming;
  // Calls the function whenever `streaming` may have changed, while `context` lives.
  std::function<void(QObject* context, std::function<void()> changed)> watchStreaming;
  std::function<void()> openStore;
  // The members still empty, for the start-up wiring check.
  QStringList unset() const {
    return unsetNames(
        {{"streaming", bool(streaming)}, {"watchStreaming", bool(watchStreaming)}, {"openStore", bool(openStore)}});
  }
};

// The place names of the picker in their order, and their captions.
const QStringList& interactionPlaceNames();
QString interactionPlaceLabel(const QString& name);

class InteractionItemBlock : public QWidget {
  Q_OBJECT
 public:
  InteractionItemBlock(interaction::InteractionItem item, interaction::InteractionCenter& ic,
                       const InteractionSettingsServices& links, Switcher* sw, QWidget* parent = nullptr);
  const interaction::InteractionItem& item() const { return item_; }
  const InteractionPlace& place() const { return place_; }
  bool chat() const { return chat_; }
  interaction::InteractionRun* run() const;

  void start(bool simulated);
  void choosePlace(const QString& name);
  void setSize(double v);
  void setChat(bool on);
  double sizeValue() const;

  QPushButton* trialButton() const { return trial_; }
  QPushButton* endButton() const { return end_; }
  SolidButton* startButton() const { return start_; }
  QComboBox* placePicker() const { return picker_; }
  SettingsToggle* chatToggle() const { return chatToggle_; }
  SettingsSmallSlider* sizeSlider() const { return size_; }
  QString shownSize() const;
  // "%120" / "120%" of a size of 1.2 times the kit's own.
  static QString sizeText(double v);

 private:
  void applyPlace();
  void refresh();

  interaction::InteractionItem item_;
  interaction::InteractionCenter& ic_;
  InteractionSettingsServices links_;
  InteractionPlace place_;
  bool chat_ = false;
  QPushButton* trial_ = nullptr;
  QPushButton* end_ = nullptr;
  SolidButton* start_ = nullptr;
  QComboBox* picker_ = nullptr;
  SettingsSmallSlider* size_ = nullptr;
  class ToneLabel* sizeText_ = nullptr;
  SettingsToggle* chatToggle_ = nullptr;
};

class InteractionSettings : public QWidget {
  Q_OBJECT
 public:
  // `itemSettings` makes the kit settings card of an item (none: no card); `sw`: the switcher whose
  // scene colours the cards' colour panels offer (none: no scene colours).
  InteractionSettings(interaction::InteractionCenter& ic, MomentCenter* mc, interaction::InteractionLibrary& library,
                      InteractionSettingsServices links, Switcher* sw, QWidget* parent = nullptr);
  QList<InteractionItemBlock*> blocks() const;
  bool showsEmptyCard() const { return empty_ != nullptr; }
  const InteractionSettingsServices& services() const { return links_; }

 private:
  void rebuild();

  interaction::InteractionCenter& ic_;
  interaction::InteractionLibrary& library_;
  InteractionSettingsServices links_;
  Switcher* sw_;
  QVBoxLayout* body_ = nullptr;
  QWidget* content_ = nullptr;
  QWidget* empty_ = nullptr;
};

}  // namespace pellavo
