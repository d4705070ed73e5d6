#pragma once
// The one model of going live and of the running broadcast: the stream
// details the user edits (saved as "live.center"), one PlatformAccount per
// platform, the phase with one status line per destination, the engine
// objects of a running broadcast and the figures it shows. Main thread only.
//
// The model half (this library's LiveCenter*.cpp without "Run") holds the
// state, its setters and the small queries; the running half (goLive, stop,
// preparation, live changes, health and figures) is declared at the end and
// defined in LiveCenterRun*.cpp.

#include "support/UnsetNames.h"
#include "platforms/account/OAuth.h"
#include "platforms/account/Platform.h"
#include "platforms/feeds/StreamSetup.h"
#include "live/golive/LiveChats.h"
#include "live/golive/LiveEnvironment.h"
#include "live/golive/LiveRunHooks.h"
#include "live/golive/LiveTypes.h"
#include "live/golive/LiveValues.h"
#include "live/golive/PlatformAccount.h"
#include "platforms/webapi/XAPI.h"
#include "output/encoder/LiveSink.h"
#include "output/rtmp/publisher/RTMPPublisher.h"
#include "output/settings/OutputSettings.h"
#include "support/Result.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace pellavo {

class LiveEncoder;
class LiveLink;
class ChatHub;

// What the model asks of its neighbours that live above or beside it. Each is
// optional; an empty one does nothing (or knows nothing).
struct LiveServices {
  // Chat readers of the merged chat.
  std::function<void(const QString& slug)> connectKick;
  std::function<void()> stopYouTube;
  std::function<void()> stopTwitch;
  std::function<void()> stopX;
  // Which moderation actions the connected accounts allow, asked again.
  std::function<void()> checkPermissions;
  std::function<std::optional<int64_t>()> kickFollowers;
  // The caption line and the guests on stage, for the live values.
  std::function<CaptionSnapshot()> captions;
  std::function<LiveValues()> guestValues;
  // Where the live values go (the data sources' "yayin." values).
  std::function<void(const LiveValues&)> setStreamValues;
  // The newest program picture and its media-clock time, and that clock's now.
  std::function<std::optional<ProgramPicture>()> programPicture;
  std::function<double()> mediaNow;
  // The folder of the cover pictures ("…/Pellavo" under the application data).
  std::function<QString()> coverFolder;
  // The link the stage reads (format and phase); null: LiveLink::shared().
  LiveLink* stage = nullptr;
  // The merged chat (highlighted message, last events); the studio's windows
  // reach it here too. Null: no chat values (an engine without chat).
  ChatHub* chat = nullptr;
  // The members still empty, for the start-up wiring check.
  QStringList unset() const {
    return unsetNames({{"connectKick", bool(connectKick)},
                       {"stopYouTube", bool(stopYouTube)},
                       {"stopTwitch", bool(stopTwitch)},
                       {"stopX", bool(stopX)},
                       {"checkPermissions", bool(checkPermissions)},
                       {"kickFollowers", bool(kickFollowers)},
                       {"captions", bool(captions)},
                       {"guestValues", bool(guestValues)},
                       {"setStreamValues", bool(setStreamValues)},
                       {"programPicture", bool(programPicture)},
                       {"mediaNow", bool(mediaNow)}});
  }
};

class LiveCenter : public QObject {
  Q_OBJECT
 public:
  using Phase = LivePhase;
  using Status = LiveStatus;

  static inline const QString kDetailsKey = QStringLiteral("live.center");

  LiveCenter(LiveEnvironment environment, LiveServices neighbours, QObject* parent = nullptr);
  ~LiveCenter() override;

  // ---- Stream details: saved whole at every assignment, signalled on a change.
  const QString& title() const { return title_; }
  void setTitle(QString value);
  const QString& details() const { return details_; }
  void setDetails(QString value);
  const std::optional<QString>& thumbnailPath() const { return thumbnailPath_; }
  void setThumbnailPath(std::optional<QString> value);
  const QString& privacy() const { return privacy_; }
  void setPrivacy(QString value);
  const QString& kickCategory() const { return kickCategory_; }
  void setKickCategory(QString value);
  const std::optional<int64_t>& kickCategoryID() const { return kickCategoryID_; }
  void setKickCategoryID(std::optional<int64_t> value);
  const QString& twitchCategory() const { return twitchCategory_; }
  void setTwitchCategory(QString value);
  const std::optional<QString>& twitchCategoryID() const { return twitchCategoryID_; }
  void setTwitchCategoryID(std::optional<QString> value);
  const QStringList& tags() const { return tags_; }
  void setTags(QStringList value);
  const std::optional<QString>& language() const { return language_; }
  void setLanguage(std::optional<QString> value);
  const std::optional<QString>& youtubeCategory() const { return youtubeCategory_; }
  void setYoutubeCategory(std::optional<QString> value);
  const std::optional<QString>& xCategory() const { return xCategory_; }
  void setXCategory(std::optional<QString> value);
  XChatAudience xChat() const { return xChat_; }
  void setXChat(XChatAudience value);  // a change is carried to a running X broadcast
  TwitchChatAudience twitchChat() const { return twitchChat_; }
  void setTwitchChat(TwitchChatAudience value);  // a change while live is carried to Twitch
  bool announceOnX() const { return announceOnX_; }
  void setAnnounceOnX(bool value);
  bool record() const { return record_; }
  void setRecord(bool value);
  const std::optional<QString>& recordFolder() const { return recordFolder_; }
  void setRecordFolder(std::optional<QString> value);
  const std::optional<QString>& lastRecording() const { return lastRecording_; }
  void setLastRecording(std::optional<QString> value);
  // Writes the "live.center" record (nothing while dryRun is set).
  void saveDetails();

  // The output format; kept by the output settings and followed by the stage.
  OutputFormat format() const { return format_; }
  // An unchanged value is handed on again.
  void setFormat(OutputFormat value);

  // ---- Not saved.
  const std::optional<QString>& plannedYouTube() const { return plannedYouTube_; }
  void setPlannedYouTube(std::optional<QString> value) { plannedYouTube_ = std::move(value); }
  const std::optional<QString>& recordNotice() const { return recordNotice_; }
  void setRecordNotice(std::optional<QString> value);

  // ---- Destinations: one account per platform, in platform order.
  const std::vector<PlatformAccount*>& accounts() const { return accounts_; }
  PlatformAccount& account(Platform platform) const;

  // ---- The broadcast.
  const Phase& phase() const { return phase_; }
  void setPhase(Phase value);  // also drives the stage's link
  const std::optional<QDateTime>& startedAt() const { return startedAt_; }
  void setStartedAt(std::optional<QDateTime> value);
  const std::optional<QDateTime>& resumedAt() const { return resumedAt_; }
  void setResumedAt(std::optional<QDateTime> value) { resumedAt_ = std::move(value); }
  const std::map<Platform, Status>& status() const { return status_; }
  void setStatus(std::map<Platform, Status> value);
  // Changes one existing entry in place (one signal); false when there is none.
  bool updateStatus(Platform platform, const std::function<void(Status&)>& change);
  // Puts or replaces one entry.
  void setStatusEntry(Platform platform, Status value);
  void removeStatusEntry(Platform platform);
  const std::optional<QUrl>& recordingURL() const { return recordingURL_; }
  void setRecordingURL(std::optional<QUrl> value);
  const std::optional<QString>& lastError() const { return lastError_; }
  void setLastError(std::optional<QString> value);
  const std::optional<QString>& xBroadcast() const { return xBroadcast_; }
  void setXBroadcast(std::optional<QString> value);
  const std::set<Platform>& changing() const { return changing_; }
  void setChanging(std::set<Platform> value);
  std::optional<int64_t> youtubeSubscribers() const { return youtubeSubscribers_; }
  void setYoutubeSubscribers(std::optional<int64_t> value);
  std::optional<int64_t> kickSubscribers() const { return kickSubscribers_; }
  void setKickSubscribers(std::optional<int64_t> value);
  std::optional<int64_t> twitchFollowers() const { return twitchFollowers_; }
  void setTwitchFollowers(std::optional<int64_t> value);
  std::optional<int64_t> twitchSubscribers() const { return twitchSubscribers_; }
  void setTwitchSubscribers(std::optional<int64_t> value);

  // Engine objects of the running broadcast (plain: no signal). The running
  // half reads and writes them directly.
  std::shared_ptr<LiveEncoder> encoder;
  std::map<Platform, std::shared_ptr<RTMPPublisher>> publishers;
  std::optional<QString> youtubeBroadcast;
  std::optional<QString> youtubeVerticalBroadcast;
  std::shared_ptr<RTMPPublisher> youtubeVertical;
  std::optional<IngestTarget> youtubeVerticalTarget;
  QString liveTitle;
  bool kickTitleChecked = false;
  Cancel statsTask;   // the health loop; cancel() ends it
  Cancel viewerTask;  // the figures loop
  std::optional<int64_t> xFollowers;
  QSet<QString> xFollowIDs;
  int64_t xFollowReads = 0;
  int64_t xFollowTick = 0;
  std::set<Platform> statsErrors;
  QSet<QString> knownSubscribers;
  bool subscribersPrimed = false;

  // ---- Queries.
  bool readyAccounts() const;
  std::optional<int64_t> totalViewers() const;
  bool isStreaming(Platform platform) const;
  // The destination is shown with a problem.
  bool destinationStatus(Platform platform) const;
  // Warnings about a title (isTitle) or description, already localized.
  QStringList checkTitle(const QString& text, bool isTitle) const;
  // Notes under the destination list, and the platform steps before ending.
  QStringList destinationNote() const;
  QStringList endReminders() const;
  // "<n> sn önce başlamış".
  QString startedAgoText(const QDateTime& date) const;

  // ---- Renditions.
  bool youtubeDual(Platform platform) const;
  bool isTall(Platform platform) const;
  LiveEncoderSettings rendition(Platform platform) const;
  RenditionPlan planRenditions(const QList<Platform>& platforms) const;

  // ---- Tokens. A valid access token of the account, refreshed when it is
  // within a minute of expiry; concurrent callers share one refresh.
  QCoro::Task<Result<QString>> validToken(PlatformAccount& account);
  // For chat readers: holds the account weakly; "hesap yok" once it is gone.
  std::function<QCoro::Task<Result<QString>>()> tokenSource(PlatformAccount& account);
  // The Twitch user id of the account: its savedID, else asked once and kept.
  QCoro::Task<Result<QString>> twitchBroadcasterID(PlatformAccount& account, QString token);

  // ---- Chats: the readers of the accounts' chats and the chat audiences.
  LiveChats& chats() { return chats_; }

  // ---- Live values for text layers ("yayin." + key); built and handed on.
  LiveValues buildLiveValues() const;
  void liveValues();

  // ---- Recording folder.
  QString defaultRecordFolder() const;
  QString recordFolderPath() const;
  // A new, free file name; may set recordNotice and create the default folder.
  QString recordingFilePath();
  std::optional<RecordingSpace> recordingSpace() const;

  // ---- Plans and the cover.
  StreamSetup currentSetup() const;
  void applySetup(const StreamSetup& setup);
  // The newest program picture as the cover, when it is fresh and was written.
  void coverFromProgram();

  // ---- Demonstration states (snapshots, diagnostic routes): nothing is sent.
  void setLiveStatus(const std::map<Platform, int64_t>& viewers);
  void enableDestination(Platform platform, const QString& text);

  // ---- Starts the health and figures loops (statsTask, viewerTask) and
  // resets the follower state. Earlier handles are replaced, not cancelled.
  void startLiveWatchers();

  const LiveEnvironment& environment() const { return environment_; }
  const LiveServices& services() const { return neighbours_; }
  LiveServices& services() { return neighbours_; }

  // ---- Running half: defined in LiveCenterRun*.cpp --------------------------
  // Going live and ending.
  QCoro::Task<> goLive();
  QCoro::Task<> stop();
  // Prepares one destination: (ingest server, stream key).
  QCoro::Task<Result<IngestTarget>> prepareIngest(PlatformAccount& account, QString title);
  // Destinations while live.
  QCoro::Task<> addDestination(Platform platform);
  QCoro::Task<> removeDestination(Platform platform);
  // Ends one platform's side of the stream (chat reader, broadcast).
  QCoro::Task<> endPlatform(Platform platform);
  // Releases the per-platform change guard.
  void finishChange(Platform platform);
  // Publisher reports, on the main thread.
  void publisherStateChanged(Platform platform, const RTMPPublisher::State& state);
  void verticalStateChanged(const RTMPPublisher::State& state);
  // Platform work after a destination reaches the air.
  QCoro::Task<> startXBroadcast(QString title);
  QCoro::Task<> checkKickTitle();
  QCoro::Task<Result<std::optional<QString>>> prepareYouTubeVertical(PlatformAccount& account, QString token,
                                                                     QString title);
  QCoro::Task<> stopVertical();
  QCoro::Task<> applyYouTubeVideoDetails(QString token, QString broadcast, QString title);
  // Status notes of the platforms' time limits (every 20 health passes).
  void checkTimeLimits();
  // The two repeating loops of a running stream; each holds the centre
  // weakly and ends when `cancel` is cancelled or the centre is gone.
  static QCoro::Task<> healthLoop(QPointer<LiveCenter> center, Cancel cancel);  // every second
  static QCoro::Task<> viewerLoop(QPointer<LiveCenter> center, Cancel cancel);  // every 30 seconds
  // What the running half hands its neighbours, and what it keeps between steps.
  LiveRunServices runServices;
  LiveRunState runState;
  // The destinations of the last or running broadcast that were on the air,
  // and those whose publisher or platform failed (a failure counts over live).
  struct RunSummary {
    QList<Platform> live;
    QList<Platform> failed;
  };
  RunSummary runSummary() const;
  // The figures poll and its X follower check, one pass each.
  QCoro::Task<> refreshFigures();
  QCoro::Task<> pollXFollowers();
  void noteStatsFailure(Platform platform, const Failure& failure);
  // One pass of the health monitor; `baseline` is the encoded-frame count of the last health line.
  void healthPass(int64_t pass, int64_t& baseline);
  // The video frames the network dropped in the running broadcast, over
  // every publisher, as of the last health pass; none before the first pass
  // and after the broadcast. Any thread (the frame engine's timing report).
  std::optional<int64_t> networkDropped() const;
  // -------------------------------------------------------------------------

 signals:
  void detailsChanged();       // any stream detail, thumbnail included
  void formatChanged();
  void recordingChanged();     // recordNotice, recordingURL
  void phaseChanged();
  void startedAtChanged();
  void statusChanged();
  void lastErrorChanged();
  void xBroadcastChanged();
  void changingChanged();
  void figuresChanged();       // the subscriber and follower counts
  void changed();              // follows every signal above

 private:
  std::atomic<int64_t> networkDropped_{-1};  // -1: none
  template <class T>
  bool assign(T& field, T value, void (LiveCenter::*signal)());
  template <class T>
  void assignDetail(T& field, T value);
  void loadDetails();
  void followStage();
  // Running half.
  struct PlatformBroadcasts {
    std::optional<QString> youtube;
    std::optional<QString> youtubeVertical;
    std::optional<QString> x;
  };
  // Takes the per-platform change guard that finishChange releases.
  void beginChange(Platform platform);
  RTMPPublisher::StateHandler publisherHandler(Platform platform);
  RTMPPublisher::StateHandler verticalHandler();
  void destinationOnAir(Platform platform);
  void endPreparedBroadcasts();
  QCoro::Task<> endBroadcastsInBackground(PlatformBroadcasts ends);
  void logSummary() const;
  QCoro::Task<Result<IngestTarget>> prepareYouTube(PlatformAccount& account, QString token, QString title);
  QCoro::Task<Result<IngestTarget>> prepareTwitch(PlatformAccount& account, QString token, QString title);
  QCoro::Task<Result<IngestTarget>> prepareKick(PlatformAccount& account, QString token, QString title);

  LiveEnvironment environment_;
  LiveServices neighbours_;
  LiveChats chats_{*this};

  QString title_;
  QString details_;
  std::optional<QString> thumbnailPath_;
  QString privacy_ = QStringLiteral("public");
  QString kickCategory_;
  std::optional<int64_t> kickCategoryID_;
  QString twitchCategory_;
  std::optional<QString> twitchCategoryID_;
  QStringList tags_;
  std::optional<QString> language_;
  std::optional<QString> youtubeCategory_;
  std::optional<QString> xCategory_;
  XChatAudience xChat_ = XChatAudience::standard;
  TwitchChatAudience twitchChat_ = TwitchChatAudience::unchanged;
  std::optional<QString> plannedYouTube_;
  bool announceOnX_ = true;
  bool record_ = false;
  std::optional<QString> recordFolder_;
  std::optional<QString> lastRecording_;
  std::optional<QString> recordNotice_;
  OutputFormat format_ = OutputFormat::wide;
  std::vector<PlatformAccount*> accounts_;
  Phase phase_;
  std::optional<QDateTime> startedAt_;
  std::optional<QDateTime> resumedAt_;
  std::map<Platform, Status> status_;
  std::optional<QUrl> recordingURL_;
  std::optional<QString> lastError_;
  std::optional<QString> xBroadcast_;
  std::set<Platform> changing_;
  std::optional<int64_t> youtubeSubscribers_;
  std::optional<int64_t> kickSubscribers_;
  std::optional<int64_t> twitchFollowers_;
  std::optional<int64_t> twitchSubscribers_;
  bool loading_ = false;
};

// The studio's own instance (made once by the application, or by a mode that
// stands in for it): a snapshot run drives the studio for show, so nothing of
// it may reach the user's settings, keychain or the maker's service, and its
// running half gets the studio's hooks, its chat ones over `neighbours.chat`
// (which must be set).
std::unique_ptr<LiveCenter> makeStudioLiveCenter(LiveEnvironment environment, LiveServices neighbours);

// The diagnostic route "recordlab": runs the recording-folder rules on a
// scratch folder and logs one line per rule; sets dryRun for the process.
// The number of failed rules.
int recordFolderSelfCheck(LiveCenter& center);

}  // namespace pellavo
