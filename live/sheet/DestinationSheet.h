#pragma once
// Adding or editing a streaming destination: first the choice of a platform
// (skipped when editing), then that platform's set-up. Finishing switches on
// a destination that became ready during the visit; a sign-in that brings a
// token switches it on and closes the sheet shortly after. Nothing here adds
// a destination to, or removes one from, a running stream.

#include "platforms/account/Platform.h"
#include "live/window/LiveCenterView.h"
#include "live/sheet/PlatformSetup.h"
#include "engine/switcher/SwitcherTimers.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QScrollArea;
class QStackedLayout;

namespace pellavo {

class LiveCenter;

class DestinationSheet : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kCloseAfterSignIn = 0.9;

  struct Services {
    PlatformSetup::Services setup;
    std::function<void()> connectAccountChats;
    SwitcherTimers* timers = nullptr;  // none: Qt timers
  };

  DestinationSheet(LiveCenter& lc, std::optional<Platform> start, std::function<void()> done, Services links,
                   QWidget* parent = nullptr);
  ~DestinationSheet() override;

  // State and actions, for the window and for tests.
  std::optional<Platform> platform() const { return platform_; }
  Platform choice() const { return choice_; }
  bool readyAtOpen() const { return readyAtOpen_; }
  void choose(Platform platform);
  void proceed();  // the continue button
  void back();     // "Hedefler"
  void finish();   // "Bitti"
  void cancel();   // "Vazgeç" and "Kapat"
  QString continueText() const;
  bool showsBack() const;
  bool showsDone() const;  // "Bitti" rather than "Kapat"
  PlatformSetup* setup() const { return setup_; }
  QAbstractButton* continueButton() const { return continue_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void setPlatform(std::optional<Platform> platform);
  void buildChoice();
  void buildSetup();
  void updateBars();
  void tokenMaybeArrived();

  LiveCenter& lc_;
  std::optional<Platform> start_;
  std::function<void()> done_;
  Services links_;
  std::unique_ptr<SwitcherTimers> ownTimers_;
  std::optional<Platform> platform_;
  Platform choice_ = Platform::youtube;
  bool readyAtOpen_ = true;
  bool hadToken_ = false;
  bool finished_ = false;
  // Set when the sheet goes: a close scheduled after a sign-in then does nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  QStackedLayout* steps_;
  QWidget* choicePage_ = nullptr;
  QWidget* setupPage_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  PlatformSetup* setup_ = nullptr;
  QAbstractButton* continue_ = nullptr;
  QAbstractButton* backButton_ = nullptr;
  QAbstractButton* doneButton_ = nullptr;
  QAbstractButton* closeButton_ = nullptr;
  QMetaObject::Connection accountLink_;
};

// Puts the sheet into the window's sheet slot for destination sheets; other
// sheets still go to what the slot held before.
void addDestinationSheet(LiveCenterView::Parts& parts, LiveCenter& lc, const LiveWindowServices& links);

}  // namespace pellavo
