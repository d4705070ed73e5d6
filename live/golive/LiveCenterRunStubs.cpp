// Placeholder bodies of the running half so the library links before the
// running steps exist. Each one goes as its real body lands in a
// LiveCenterRun*.cpp file.
#include "live/golive/LiveCenter.h"

namespace pellavo {

// The co_return is what makes an empty body a coroutine. Without it, the function would reach its
// end with no Task to return, which is undefined behaviour.
QCoro::Task<> LiveCenter::goLive() { co_return; }
QCoro::Task<> LiveCenter::stop() { co_return; }
// Reports a failure, so a caller cannot mistake the result for a usable target.
QCoro::Task<Result<IngestTarget>> LiveCenter::prepareIngest(PlatformAccount&, QString) {
  co_return makeFailure(QStringLiteral("hazırlık yok"));
}
QCoro::Task<> LiveCenter::addDestination(Platform) { co_return; }
QCoro::Task<> LiveCenter::removeDestination(Platform) { co_return; }
QCoro::Task<> LiveCenter::endPlatform(Platform) { co_return; }
void LiveCenter::finishChange(Platform) {}
void LiveCenter::publisherStateChanged(Platform, const RTMPPublisher::State&) {}
void LiveCenter::verticalStateChanged(const RTMPPublisher::State&) {}
QCoro::Task<> LiveCenter::startXBroadcast(QString) { co_return; }
QCoro::Task<> LiveCenter::checkKickTitle() { co_return; }
// Succeeds with an empty optional, unlike prepareIngest(): the caller sees "no vertical stream"
// and not an error.
QCoro::Task<Result<std::optional<QString>>> LiveCenter::prepareYouTubeVertical(PlatformAccount&, QString, QString) {
  co_return std::optional<QString>();
}
QCoro::Task<> LiveCenter::stopVertical() { co_return; }
QCoro::Task<> LiveCenter::applyYouTubeVideoDetails(QString, QString, QString) { co_return; }
// Returns without reading or changing any state, so calling it has no effect on a broadcast.
void LiveCenter::checkTimeLimits() {}
// Finishes at once instead of looping, so the centre pointer and the cancel argument go unused.
QCoro::Task<> LiveCenter::healthLoop(QPointer<LiveCenter>, Cancel) { co_return; }
QCoro::Task<> LiveCenter::viewerLoop(QPointer<LiveCenter>, Cancel) { co_return; }
QCoro::Task<> LiveCenter::setXChatAudience(QString, XChatAudience) { co_return; }
QCoro::Task<> LiveCenter::setTwitchChatAudience(PlatformAccount&, TwitchChatAudience) { co_return; }
QCoro::Task<> LiveCenter::startTwitchChat(PlatformAccount&) { co_return; }
QCoro::Task<> LiveCenter::checkTwitchToken(PlatformAccount&) { co_return; }
QCoro::Task<> LiveCenter::startXActivity(PlatformAccount&) { co_return; }

}  // namespace pellavo
