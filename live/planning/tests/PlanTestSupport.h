#pragma once
// What the planning views' tests share: a real go-live engine over private
// settings, a plans store in a temporary folder on a fake clock that starts
// at the current time, and small makers of plans.

#include "platforms/feeds/StreamPlans.h"
#include "live/window/tests/EngineFixture.h"

#include <QAbstractButton>
#include <QWidget>

#include <memory>

namespace pellavo::test {

struct PlanFixture : EngineFixture {
  FakeAccountClock clock{QDateTime::currentDateTimeUtc()};
  std::unique_ptr<StreamPlans> plans = std::make_unique<StreamPlans>(dir.filePath(QStringLiteral("plans")), nullptr, clock);
  int panelsShown = 0;

  PlanFixture() {
    plans->hooks.showPanel = [this](const StreamPlan&) { ++panelsShown; };
  }
  QDateTime now() const { return clock.wallNow(); }

  StreamPlan add(const QString& title, qint64 secondsFromNow, QStringList platforms = {QStringLiteral("twitch")},
                 QList<int> reminders = {10}) {
    StreamPlan p;
    p.id = QUuid::createUuid();
    p.setup.title = title;
    p.setup.platforms = std::move(platforms);
    p.start = now().addSecs(secondsFromNow);
    p.reminders = std::move(reminders);
    plans->put(p);
    return p;
  }
};

// The first button under `root` whose text is `text`.
inline QAbstractButton* buttonNamed(QWidget* root, const QString& text) {
  for (QAbstractButton* b : root->findChildren<QAbstractButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

}  // namespace pellavo::test
