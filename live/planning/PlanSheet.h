#pragma once
// The form in which a stream is scheduled or a scheduled one edited: title,
// description, start, reminders, destinations, the YouTube upcoming broadcast
// with its visibility, and (with a guest service) a guest invitation. The
// go-live window shows it as a sheet; saving hands the plan to the store's
// schedule, which keeps it, arms its reminders and mirrors it to YouTube.

#include "live/planning/PlanForm.h"

#include "support/UnsetNames.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QComboBox;
class QDateTimeEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTimer;

namespace pellavo {

class FlowLayout;
class LiveCenter;
class SolidButton;
class SpinRing;
class StreamPlans;
class SwitchRow;

class PlanSheet : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 560;

  struct Services {
    std::function<QDateTime()> now;  // the wall clock when unset
    QTimeZone zone = QTimeZone::systemTimeZone();
    // Whether a guest service is installed; without one the guest box stays hidden.
    bool guests = false;
    bool signedIn = false;  // the account service holds a token
    // The guest service's rooms: whether it still holds one, and a new
    // room's id (none when none came back).
    std::function<bool(const QString& room)> hasRoom;
    std::function<QCoro::Task<std::optional<QString>>(QString title, QDateTime start)> createRoom;
    std::function<QCoro::Task<>(QString room, QString title, QDateTime start)> updateRoom;
    std::function<QCoro::Task<>(QString room)> deleteRoom;
    // The members still empty, for the start-up wiring check.
    QStringList unset() const {
      return unsetNames({{"guests", guests},
                         {"hasRoom", bool(hasRoom)},
                         {"createRoom", bool(createRoom)},
                         {"updateRoom", bool(updateRoom)},
                         {"deleteRoom", bool(deleteRoom)}});
    }
  };

  PlanSheet(std::optional<StreamPlan> editing, StreamPlans& plans, LiveCenter& lc, std::function<void()> done,
            Services links, QWidget* parent = nullptr);

  const PlanForm& form() const { return form_; }
  bool saving() const { return saving_; }
  // Runs the primary button's action when it is enabled.
  void save();
  void toggleReminder(int minutes);
  void toggleTarget(Platform platform);
  void setStart(const QDateTime& start);

  // Pieces, for tests.
  QLineEdit* titleField() const { return title_; }
  QPlainTextEdit* detailsField() const { return details_; }
  SolidButton* primary() const { return primary_; }
  QString startText() const;
  bool youtubeBoxShown() const;
  bool privacyShown() const;
  void setOnYouTube(bool on);
  bool guestBoxShown() const;
  void setInviteGuests(bool on);
  void setPrivacy(const QString& privacy);
  void setRefreshDetails(bool on);
  QSize sizeHint() const override;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QDateTime now() const;
  void refresh();
  void rebuildTargets();
  void rebuildReminders();

  StreamPlans& plans_;
  LiveCenter& lc_;
  std::function<void()> done_;
  Services links_;
  PlanForm form_;
  bool saving_ = false;

  QLineEdit* title_;
  QPlainTextEdit* details_;
  QDateTimeEdit* startPicker_;
  QLabel* startText_;
  QWidget* remindersBox_;
  FlowLayout* reminderFlow_;
  QWidget* banner_;
  QLabel* noTargets_;
  QWidget* targetsBox_;
  QGridLayout* targetGrid_;
  QWidget* youtubeBox_;
  QComboBox* privacy_;
  SwitchRow* youtubeSwitch_;
  QWidget* guestBox_;
  QAbstractButton* guestSwitch_ = nullptr;
  SwitchRow* refreshSwitch_ = nullptr;
  SpinRing* progress_;
  SolidButton* primary_;
  QTimer* tick_;
};

}  // namespace pellavo
