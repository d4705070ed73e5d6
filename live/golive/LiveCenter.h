#pragma once
// The one model of going live: the stream details the user edits (saved as
// "live.center"), the output format, the renditions, the live values and the
// recording folder, and the parts it owns and ties together: the destinations
// (destinations()), the running broadcast (broadcast()), planning (plans())
// and the chats (chats()). Main thread only.

#include "support/UnsetNames.h"
#include "platforms/account/OAuth.h"
#include "platforms/account/Platform.h"
#include "platforms/feeds/StreamSetup.h"
#include "live/golive/LiveBroadcast.h"
#include "live/golive/LiveChats.h"
#include "live/golive/LiveDestinations.h"
#include "live/golive/LiveEnvironment.h"
#include "live/golive/LivePlans.h"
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

class CategoryCatalog;
class LiveAudioTap;
class LiveEncoder;
class LiveLink;
class LiveOutput;
class VerticalOutput;
class ChatHub;
class ChatModeration;
class ChatSender;
class RecordCenter;
class StreamPlans;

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
  // The newest program picture and its media-clock time (none: no cover is taken), and that clock's now.
  std::function<std::optional<ProgramPicture>()> programPicture;
  std::function<double()> mediaNow;
  // The folder of the cover pictures ("…/Pellavo" under the application data).
  std::function<QString()> coverFolder;
  // The link the stage reads (format and phase); null: the centre keeps one of its own.
  LiveLink* stage = nullptr;
  // The merged chat (highlighted message, last events); the studio's windows
  // reach it here too. Null: no chat values (an engine without chat).
  ChatHub* chat = nullptr;
  // The studio's recording: the one that shares the live encoder, and the
  // window's recording rows. Null: nothing is recorded with the stream.
  RecordCenter* record = nullptr;
  // The tall picture's output: told the format in use, and kept rendering by
  // the window's tall monitor. Null: the centre keeps one of its own.
  VerticalOutput* vertical = nullptr;
  // Where the frame engine finds the broadcast's encoder; it outlives the centre.
  // Null: the centre keeps one of its own (an engine without a frame engine, or a test's feeder).
  LiveOutput* output = nullptr;
  // The program sound the broadcast's encoder reads, which it holds on its thread while it runs.
  // Null: the centre keeps one of its own (silent unless a test's feeder writes into it).
  std::shared_ptr<LiveAudioTap> sound;
  // The chat's moderation and sender over this centre's accounts, handed in
  // once made after the centre; null until then (an engine without them).
  ChatModeration* moderation = nullptr;
  ChatSender* sender = nullptr;
  // The studio's planned streams: a started plan is consumed, and the
  // windows' plan strip and sheets edit them. Null: no plans (an engine without windows).
  StreamPlans* plans = nullptr;
  // The platforms' broadcast categories for the windows' category pickers.
  CategoryCatalog* categories = nullptr;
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
                       {"mediaNow", bool(mediaNow)},
                       {"record", record != nullptr},
                       {"vertical", vertical != nullptr},
                       {"output", output != nullptr},
                       {"sound", bool(sound)},
                       {"moderation", moderation != nullptr},
                       {"sender", sender != nullptr},
                       {"plans", plans != nullptr},
                       {"categories", categories != nullptr}});
  }
};

class LiveCenter : public QObject {
  Q_OBJECT
 public:
  using Phase = LivePhase;
  using Status = LiveStatus;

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
  const std::optional<QString>& recordNotice() const { return recordNotice_; }
  void setRecordNotice(std::optional<QString> value);
  // The recording of the running broadcast.
  const std::optional<QUrl>& recordingURL() const { return recordingURL_; }
  void setRecordingURL(std::optional<QUrl> value);

  // ---- Queries.
  // Warnings about a title (isTitle) or description, already localized.
  QStringList checkTitle(const QString& text, bool isTitle) const;

  // ---- Renditions.
  bool youtubeDual(Platform platform) const;
  bool isTall(Platform platform) const;
  LiveEncoderSettings rendition(Platform platform) const;
  RenditionPlan planRenditions(const QList<Platform>& platforms) const;

  // ---- Chats: the readers of the accounts' chats and the chat audiences.
  LiveChats& chats() { return chats_; }
  // ---- The parts: the destinations, the running broadcast and planning.
  LiveDestinations& destinations() { return destinations_; }
  const LiveDestinations& destinations() const { return destinations_; }
  LiveBroadcast& broadcast() { return broadcast_; }
  const LiveBroadcast& broadcast() const { return broadcast_; }
  LivePlans& plans() { return plans_; }
  const LivePlans& plans() const { return plans_; }

  // ---- Live values for text layers ("yayin." + key); built and handed on.
  LiveValues buildLiveValues() const;
  void liveValues();

  // ---- Recording folder.
  QString defaultRecordFolder() const;
  QString recordFolderPath() const;
  // A new, free file name; may set recordNotice and create the default folder.
  QString recordingFilePath();
  std::optional<RecordingSpace> recordingSpace() const;

  // ---- The cover.
  // The newest program picture as the cover, when it is fresh and was written.
  void coverFromProgram();

  const LiveEnvironment& environment() const { return environment_; }
  const LiveServices& services() const { return neighbours_; }
  // Where the running broadcast's encoder is found, while it runs.
  LiveOutput& output() const { return *neighbours_.output; }
  LiveServices& services() { return neighbours_; }

 signals:
  void detailsChanged();       // any stream detail, thumbnail included
  void formatChanged();
  void recordingChanged();     // recordNotice, recordingURL
  void changed();              // follows every signal above and every signal of the parts

 private:
  template <class T>
  bool assign(T& field, T value, void (LiveCenter::*signal)());
  template <class T>
  void assignDetail(T& field, T value);
  void loadDetails();
  void followStage();

  LiveEnvironment environment_;
  // The tall picture's output when the neighbours bring none.
  std::unique_ptr<VerticalOutput> ownVertical_;
  std::unique_ptr<LiveLink> ownStage_;  // made when no neighbour hands one; outlives the parts that show the phase
  std::unique_ptr<LiveOutput> ownOutput_;  // made when no neighbour hands one; outlives the broadcast that sets it
  LiveServices neighbours_;
  LiveDestinations destinations_{*this};
  LiveBroadcast broadcast_{*this};
  LivePlans plans_{*this};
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
  bool announceOnX_ = true;
  bool record_ = false;
  std::optional<QString> recordFolder_;
  std::optional<QString> lastRecording_;
  std::optional<QString> recordNotice_;
  OutputFormat format_ = OutputFormat::wide;
  std::optional<QUrl> recordingURL_;
  bool loading_ = false;
};

// The studio's own instance (made once by the application, or by a mode that
// stands in for it): a snapshot run drives the studio for show, so nothing of
// it may reach the user's settings, keychain or the maker's service, and its
// running broadcast gets the studio's hooks, its chat ones over `neighbours.chat`
// (which must be set).
std::unique_ptr<LiveCenter> makeStudioLiveCenter(LiveEnvironment environment, LiveServices neighbours);

// The diagnostic route "recordlab": runs the recording-folder rules on a
// scratch folder and logs one line per rule; sets dryRun for the process.
// The number of failed rules.
int recordFolderSelfCheck(LiveCenter& center);

}  // namespace pellavo
