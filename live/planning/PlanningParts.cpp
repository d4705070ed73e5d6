/*
 * Connects the planning widgets and the plan store to the rest of the live window through stored
 * functions. One part supplies the strip and the plan sheet to the window's parts; another gives
 * the store its YouTube calls and its hooks for panels, broadcast phase and sound, then starts it.
 * The functions hold the live centre and the panels by reference or pointer, so those must outlive
 * whatever keeps the functions.
 */
#include "live/planning/PlanningParts.h"

#include "platforms/feeds/StreamPlans.h"
#include "live/golive/LiveCenter.h"
#include "live/golive/PlatformAccount.h"
#include "live/planning/PlanPanel.h"
#include "live/planning/PlanSheet.h"
#include "live/planning/PlanStrip.h"
#include "platforms/webapi/YouTubeAPI.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QWidget>

namespace pellavo {

void addPlanningParts(LiveCenterView::Parts& parts, LiveCenter& lc, PlanningServices services) {
  parts.planning = true;
  parts.planStrip = [&lc, guestLink = services.guestLink](std::function<void(const QUuid&)> edit, QWidget* parent) -> QWidget* {
    PlanStrip::Services links;
    // The strip reports a whole plan while the host takes its id; the sheet below looks the plan
    // up again by id, so editing begins from the store's current record.
    links.edit = [edit = std::move(edit)](const StreamPlan& plan) { edit(plan.id); };
    links.guestLink = guestLink;
    return new PlanStrip(*lc.services().plans, lc, links, parent);
  };
  // The existing sheet factory is copied before being replaced, and every kind other than plan is
  // passed on to it. Without one, such a sheet gives null.
  auto others = parts.sheet;
  parts.sheet = [&lc, others, links = services.sheet](const LiveSheet& sheet, std::function<void()> done,
                                                 QWidget* parent) -> QWidget* {
    if (sheet.kind != LiveSheet::Kind::plan) return others ? others(sheet, std::move(done), parent) : nullptr;
    // Stays empty when the request names no plan, and the sheet then opens for a new one.
    std::optional<StreamPlan> editing;
    if (sheet.plan) {
      editing = lc.services().plans->plan(*sheet.plan);
      // A plan removed meanwhile has nothing left to edit.
      if (!editing) return nullptr;
    }
    // The services are asked for at each opening, so the sheet gets their state at that moment
    // rather than at set-up.
    return new PlanSheet(editing, *lc.services().plans, lc, std::move(done),
                         links ? links() : PlanSheet::Services{}, parent);
  };
}

// In the coroutines below, the captured pointer lives in the stored function, not in the
// coroutine's frame. Each reads it before its first suspension; a use after a co_await would need
// that function to be still alive. Strings are taken by value so that the frame owns them.
PlanYouTube planYouTubeFor(LiveCenter& lc) {
  PlanYouTube y;
  LiveCenter* center = &lc;
  y.hasToken = [center] { return center->destinations().account(Platform::youtube).token().has_value(); };
  y.usesAccount = [center] { return center->destinations().account(Platform::youtube).useAccount(); };
  y.token = [center]() -> QCoro::Task<Result<QString>> {
    co_return co_await center->destinations().validToken(center->destinations().account(Platform::youtube));
  };
  y.broadcast = [center](QString token, QString id) -> QCoro::Task<Result<std::optional<PlanYouTube::Broadcast>>> {
    auto found = co_await YouTubeAPI::broadcast(center->environment().platforms(), std::move(token), std::move(id));
    if (!found) co_return found.failure();
    // Three outcomes are kept apart: a failure, a successful answer without a broadcast, and a
    // broadcast found.
    if (!*found) co_return std::optional<PlanYouTube::Broadcast>();
    co_return std::optional<PlanYouTube::Broadcast>(
        PlanYouTube::Broadcast{(*found)->lifeCycleStatus, (*found)->liveChatID, (*found)->scheduledStart});
  };
  y.insertBroadcast = [center](QString token, PlanYouTube::NewBroadcast b) -> QCoro::Task<Result<QString>> {
    auto made = co_await YouTubeAPI::insertBroadcast(center->environment().platforms(), std::move(token), b.title, b.description, b.privacy, b.category,
                                                     b.scheduledStart);
    if (!made) co_return made.failure();
    co_return made->id;
  };
  y.updateVideoDetails = [center](QString token, PlanYouTube::VideoDetails d) -> QCoro::Task<Result<void>> {
    co_return co_await YouTubeAPI::updateVideo(center->environment().platforms(), std::move(token), d.id, d.title, d.description, d.category, d.tags,
                                               d.language);
  };
  y.deleteBroadcast = [center](QString token, QString id) -> QCoro::Task<Result<void>> {
    co_return co_await YouTubeAPI::deleteBroadcast(center->environment().platforms(), std::move(token), std::move(id));
  };
  y.explainError = [](const Failure& failure) { return YouTubeAPI::explainError(failure); };
  y.loadCover = [](const QString& path) -> std::optional<QByteArray> {
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no transparency, so the image is first converted to a format without alpha. A file
    // that can't be read or encoded gives no cover rather than empty data.
    if (!image.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", 90)) return std::nullopt;
    return jpeg;
  };
  // PlanStrip takes the short link for its menu from these endpoints.
  y.endpoints = lc.environment().feeds();
  return y;
}

void installStudioPlans(LiveCenter& lc, PlanPanel& panels, std::function<void()> playSound) {
  StreamPlans& plans = *lc.services().plans;
  plans.youtube = planYouTubeFor(lc);
  plans.hooks.phase = [&lc] {
    switch (lc.broadcast().phase().kind) {
      case LivePhase::Kind::idle: return PlanLivePhase::idle;
      case LivePhase::Kind::starting: return PlanLivePhase::starting;
      case LivePhase::Kind::live: return PlanLivePhase::live;
      case LivePhase::Kind::ending: return PlanLivePhase::ending;
    }
    // Reached only by a value outside the four cases, which counts as idle.
    return PlanLivePhase::idle;
  };
  plans.hooks.showPanel = [&panels](const StreamPlan& plan) { panels.show(plan.id); };
  plans.hooks.closePanel = [&panels](const QUuid& id) { panels.close(id); };
  plans.hooks.applyPlan = [&lc](const StreamPlan& plan) {
    lc.plans().applySetup(plan.setup);
    // Passed on even when the plan has no YouTube id.
    lc.plans().setPlannedYouTube(plan.youtubeID);
  };
  plans.hooks.showMainWindow = [] { bringStudioForward(); };
  plans.hooks.playSound = std::move(playSound);
  // Started last, so that whatever it sets off finds the YouTube calls and hooks in place.
  plans.start();
}

// Raises the first visible window or dialog in Qt's list and stops there; menus, tooltips and tool
// windows have other types and are passed over. With none visible it does nothing.
void bringStudioForward() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    const Qt::WindowType type = w->windowType();
    if (!w->isVisible() || (type != Qt::Window && type != Qt::Dialog)) continue;
    // A minimized window still counts as visible in Qt. Clearing this one flag leaves the others,
    // so a maximized window comes back maximized.
    if (w->windowState() & Qt::WindowMinimized) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    w->raise();
    w->activateWindow();
    return;
  }
}

}  // namespace pellavo
