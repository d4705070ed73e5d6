#pragma once
// What the plan sheet edits, apart from its controls: the chosen values, the
// rules that decide what may be chosen and saved, the proposed start, and the
// plan a save hands to the store.

#include "platforms/account/Platform.h"
#include "platforms/feeds/StreamPlan.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace pellavo {

class LiveCenter;

struct PlanForm {
  // Offered reminder offsets in minutes, in the order the chips show them.
  static inline const QList<int> kReminderChoices{1440, 60, 30, 10, 0};

  std::optional<StreamPlan> editing;
  QString title;
  QString details;
  QDateTime start = QDateTime::currentDateTimeUtc();
  QList<Platform> platforms;  // chosen targets, in the order they were chosen
  QString privacy = QStringLiteral("public");
  bool onYouTube = true;
  QSet<int> reminders{60, 10, 0};
  bool refreshDetails = false;
  bool inviteGuests = false;

  // Connected destinations: signed in with a token, or a server and key.
  static QList<Platform> targets(const LiveCenter& lc);
  // YouTube chosen and its account signed in: the upcoming-broadcast box shows.
  bool youtubeReady(const LiveCenter& lc) const;
  bool canSave(const QDateTime& now) const;
  // Today at 20:00 when that is more than 15 minutes away, else tomorrow at 20:00.
  static QDateTime defaultStart(const QDateTime& now, const QTimeZone& zone);
  // The values when the sheet is shown; `current` is the go-live window's details.
  void load(const LiveCenter& lc, const StreamSetup& current, const QDateTime& now, const QTimeZone& zone);
  void toggleReminder(int minutes);
  void toggleTarget(Platform platform);
  // The plan to schedule; `current` is the go-live window's details now.
  StreamPlan plan(const StreamSetup& current) const;

  // "Saatinde", or the offset followed by " önce".
  static QString reminderLabel(int minutes);
};

}  // namespace pellavo
