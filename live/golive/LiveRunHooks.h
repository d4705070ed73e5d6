#pragma once
// What the running go-live steps hand to their neighbours above them (the
// chat hub's readers, the moderation notices, the broadcast report, the
// recording that shares the encoder), and the little they keep between
// steps. Each hook is optional; an empty one does nothing.

#include "support/UnsetNames.h"
#include "platforms/account/Platform.h"
#include "support/Result.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace pellavo {

class RecordCenter;
class StreamPlans;

class LiveCenter;
class LiveEncoder;
struct ChatMessage;  // platforms/chatmessage

using LiveTokenSource = std::function<QCoro::Task<Result<QString>>()>;

// The X activity reader's start: user, token source and the credentials of
// the application the account uses.
struct XReaderStart {
  QString userID;
  LiveTokenSource token;
  QString bearer;  // empty for the built-in application
  QString clientID;
  std::optional<QString> clientSecret;
  std::optional<QString> relay;  // the maker service's relay, for the built-in application
};

struct LiveRunServices {
  // Chat readers of the merged chat.
  std::function<void(const QStringList& liveChatIDs, LiveTokenSource token)> connectYouTube;
  std::function<void(const QString& userID, const QString& clientID, LiveTokenSource token)> connectTwitch;
  std::function<void(const XReaderStart& start)> connectX;
  std::function<void()> stopKick;
  std::function<void(const QString& broadcast)> setXBroadcast;
  // An event the engine makes itself (new subscriber, new follower), posted
  // as if a live reader had read it.
  std::function<void(const ChatMessage& message)> post;
  // A short notice of the chat moderation; `failed` shows it as a failure.
  std::function<void(const QString& text, bool failed, double seconds)> notice;
  // The broadcast report.
  std::function<void(const QString& title, const QDateTime& start)> meterStart;
  std::function<void(LiveCenter& center)> meterSample;
  std::function<void(LiveCenter& center, const std::optional<QString>& recordingPath)> meterFinish;
  // The recording that shares the live encoder: its folder, if one starts.
  std::function<std::optional<QString>(const std::shared_ptr<LiveEncoder>& encoder, const QString& title, bool record)>
      startRecording;
  // Stops the recording when it shares the live encoder; one on its own encoder goes on.
  std::function<void()> stopSharedRecording;
  // A stream plan marked as being started is used up.
  std::function<void()> planStarted;
  // The members still empty, for the start-up wiring check.
  QStringList unset() const {
    return unsetNames({{"connectYouTube", bool(connectYouTube)},
                       {"connectTwitch", bool(connectTwitch)},
                       {"connectX", bool(connectX)},
                       {"stopKick", bool(stopKick)},
                       {"setXBroadcast", bool(setXBroadcast)},
                       {"post", bool(post)},
                       {"notice", bool(notice)},
                       {"meterStart", bool(meterStart)},
                       {"meterSample", bool(meterSample)},
                       {"meterFinish", bool(meterFinish)},
                       {"startRecording", bool(startRecording)},
                       {"stopSharedRecording", bool(stopSharedRecording)},
                       {"planStarted", bool(planStarted)}});
  }
};

// The hooks the studio itself answers: the recording that shares the live
// encoder (`record`; null: nothing is recorded with the stream) and the
// stream plan being started (in `plans`; null: none). The chat hub's, the
// report's and the notices' hooks are filled by their owners.
void installStudioRunHooks(LiveRunServices& hooks, RecordCenter* record, StreamPlans* plans);

// Bookkeeping of the running steps between their waits.
struct LiveRunState {
  // Counts starts and stops, so a preparation that outlived its start
  // recognises that it no longer belongs to the running attempt.
  uint64_t attempt = 0;
  // Per destination, the newest live report waiting to hold; a later report
  // of any kind takes its place.
  std::map<Platform, uint64_t> confirming;
  uint64_t confirmations = 0;
  // Destinations that were on the air in this broadcast.
  std::set<Platform> wentLive;
};

}  // namespace pellavo
