#include "app/content/EngineLaunchLive.h"

#include "live/golive/LiveCenter.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QCoroTask>
#include <QTimer>

#include <memory>

namespace pellavo {

namespace {

QCoro::Task<> goLiveThen(LiveCenter& center, std::function<void()> done) {
  co_await center.broadcast().goLive();
  done();
}

QCoro::Task<> stopThen(LiveCenter& center, std::function<void()> done) {
  co_await center.broadcast().stop();
  done();
}

// How long the launch option's test broadcast stays on the air.
constexpr int kLiveTestSeconds = 10;

}  // namespace

void EngineLaunchLive::setFormat(OutputFormat format) { center().setFormat(format); }

void EngineLaunchLive::showFailed(Platform platform, const QString& text) {
  LiveCenter& c = center();
  c.destinations().enableDestination(platform, text);
  // A card shows its failure on the air, or after a go-live that ended on it:
  // off the air, the state is the one a start leaves when its only destination failed.
  if (!c.broadcast().phase().isLive()) c.broadcast().setLastError(localized("Hiçbir platform hazırlanamadı"));
}

void EngineLaunchLive::enable(Platform platform, bool vertical) {
  PlatformAccount& account = center().destinations().account(platform);
  account.setEnabled(true);
  if (vertical) account.setVertical(true);
}

void EngineLaunchLive::showFakeBroadcast() {
  for (Platform p : {Platform::youtube, Platform::twitch, Platform::kick}) center().destinations().account(p).setEnabled(true);
  center().broadcast().setLiveStatus({{Platform::youtube, 184}, {Platform::twitch, 62}, {Platform::kick, 27}});
}

void EngineLaunchLive::setRecord(bool on) { center().setRecord(on); }

void EngineLaunchLive::setRecordFolder(const QString& path) { center().setRecordFolder(path); }

void EngineLaunchLive::recordFolderSelfCheck() { pellavo::recordFolderSelfCheck(center()); }

void EngineLaunchLive::goLiveTo(const QString& server, const QString& key, std::function<void()> done) {
  LiveCenter& c = center();
  for (PlatformAccount* account : c.destinations().accounts()) account->setEnabled(false);
  c.setRecord(false);
  PlatformAccount& custom = c.destinations().account(Platform::custom);
  custom.setUseAccount(false);
  custom.setServer(server);
  custom.setKey(key);
  custom.setEnabled(true);
  (void)goLiveThen(c, std::move(done));
}

void EngineLaunchLive::stop(std::function<void()> done) { (void)stopThen(center(), std::move(done)); }

bool EngineLaunchLive::isLive() const { return center().broadcast().phase().isLive(); }

void EngineLaunchLive::runLiveTest(const QString& serverAndKey, std::function<void()> done) {
  const QStringList pieces = serverAndKey.split(QLatin1Char('|'));
  if (pieces.size() != 2) return done();
  // One line per change of the custom destination's status, for the log reader.
  LiveCenter& c = center();
  auto watch = std::make_shared<QMetaObject::Connection>();
  *watch = QObject::connect(&c.broadcast(), &LiveBroadcast::statusChanged, &c, [&c] {
    const auto& status = c.broadcast().status();
    if (const auto it = status.find(Platform::custom); it != status.end())
      logLine(QStringLiteral("[deneme] durum: ") + it->second.text);
  });
  // The steps hold nothing of this object (only the engine, which outlives
  // it): the content that owns it may be gone when they run.
  goLiveTo(pieces[0], pieces[1], [&c, watch, done] {
    QTimer::singleShot(kLiveTestSeconds * 1000, &c, [&c, watch, done] {
      (void)stopThen(c, [watch, done] {
        QObject::disconnect(*watch);
        done();
      });
    });
  });
}

}  // namespace pellavo
