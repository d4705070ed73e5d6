#pragma once
// One admitted remote guest and one guest waiting at the door. Main thread;
// the audio threads see a guest only through its GuestLine.

#include "audio/guestline/GuestLine.h"
#include "guests/rtc/RtcStats.h"
#include "guests/signal/GuestSignalMessage.h"
#include "platforms/account/AccountClock.h"
#include "platform/picture/PixelBuffer.h"
#include "engine/model/Layer.h"

#include <QDateTime>
#include <QImage>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace pellavo {

class GuestPeer;
class GuestRecorder;
class GuestVideoSink;

struct GuestKnock {
  QString id;
  QString room;
  QString name;
  QString handle;
  QString device;
  QString browser;
  std::optional<QImage> image;
  double level = 0;
  QDateTime at;
  bool operator==(const GuestKnock& o) const {
    return id == o.id && room == o.room && name == o.name && handle == o.handle && device == o.device &&
           browser == o.browser && image.has_value() == o.image.has_value() && (!image || *image == *o.image) &&
           level == o.level && at == o.at;
  }
};

struct GuestStage {
  enum class Kind { countdown, backstage, live };
  Kind kind = Kind::backstage;
  int seconds = 0;  // countdown only
  bool operator==(const GuestStage& o) const {
    return kind == o.kind && (kind != Kind::countdown || seconds == o.seconds);
  }
  static GuestStage backstage() { return {}; }
  static GuestStage live() { return {Kind::live, 0}; }
};

using GuestLinkStats = GuestPeerStats;

// The host's request that the guest switch microphone or camera, and its answer.
struct GuestDeviceRequest {
  enum class Kind { mic, cam };
  enum class State { waiting, accepted, declined, failed };
  QString id;  // 8 lower-case hex digits
  Kind kind = Kind::mic;
  QString label;
  State state = State::waiting;
  bool operator==(const GuestDeviceRequest&) const = default;
};
QString toString(GuestDeviceRequest::Kind kind);
QString toString(GuestDeviceRequest::State state);

// One line of the private chat between the host and a guest.
struct GuestChatLine {
  QUuid id;
  bool mine = false;  // the host wrote it
  QString text;
  QDateTime at;
};

// A device the guest's page offers ("mics", "cams").
struct GuestDeviceChoice {
  QString id;
  QString label;
  bool operator==(const GuestDeviceChoice&) const = default;
};

class Guest : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString name READ name NOTIFY nameChanged)
  Q_PROPERTY(QString handle READ handle NOTIFY handleChanged)
  Q_PROPERTY(Link link READ link WRITE setLink NOTIFY linkChanged)
  Q_PROPERTY(bool muted READ muted WRITE setMuted NOTIFY mutedChanged)
  Q_PROPERTY(bool talk READ talk WRITE setTalk NOTIFY talkChanged)
 public:
  enum class Link { connecting, connected, unstable, lost };
  Q_ENUM(Link)
  enum class Quality { good, fair, poor };

  Guest(QString id, QString room, int slot, QString name, QString handle, QString device, QString browser,
        QObject* parent = nullptr);

  const QString id;
  const QString room;
  const int slot;
  const QString device;
  const QString browser;

  QString name() const { return name_; }
  QString handle() const { return handle_; }
  Link link() const { return link_; }
  void setLink(Link link);
  GuestStage stage() const { return stage_; }
  void setStage(GuestStage stage);
  bool muted() const { return muted_; }
  void setMuted(bool on);
  bool talk() const { return talk_; }
  void setTalk(bool on);
  const std::optional<GuestLinkStats>& stats() const { return stats_; }
  void setStats(std::optional<GuestLinkStats> stats);
  const std::optional<GuestDeviceRequest>& request() const { return request_; }
  void setRequest(std::optional<GuestDeviceRequest> request);
  const QList<GuestChatLine>& chat() const { return chat_; }
  void setChat(QList<GuestChatLine> chat);
  int unread() const { return unread_; }
  void setUnread(int count);

  Quality quality() const;

  std::shared_ptr<GuestLine> line = std::make_shared<GuestLine>();
  std::shared_ptr<GuestPeer> peer;
  std::shared_ptr<GuestVideoSink> camera;  // for the whole stay; a new peer takes them over
  std::shared_ptr<GuestVideoSink> screen;
  std::shared_ptr<GuestRecorder> recorder;  // while recorded separately
  QString fingerprint;               // the offer line that made the current peer
  QList<GuestCandidate> candidates;  // received before the peer exists
  std::optional<double> lostAt;      // clock seconds when the link was lost
  // Traffic at the last usage report.
  struct Counted {
    int64_t bytes = 0;
    int64_t relay = 0;
    double at = 0;
  } counted;
  // What the guest's page says of itself (data channel "state").
  bool micOn = true;
  bool camOn = true;
  bool screenOn = false;
  std::optional<bool> headphones;
  QList<GuestDeviceChoice> mics;
  QList<GuestDeviceChoice> cams;
  QString micID;
  QString camID;
  bool hand = false;
  bool programView = false;
  // The stage.
  bool screenLive = false;  // the shared screen is on air; one guest at most
  Layer::Backdrop backdrop = Layer::Backdrop::keep;
  Cancel countdown;  // the running countdown, if any
  // The placeholder cards while the camera sends nothing: the full one with the key it was drawn for.
  std::optional<std::pair<QString, PixelBufferRef>> card;
  PixelBufferRef smallCard;

 signals:
  void nameChanged();
  void handleChanged();
  void linkChanged();
  void stageChanged();
  void mutedChanged();
  void talkChanged();
  void statsChanged();
  void pageChanged();  // what the guest's page said of itself
  void requestChanged();
  void chatChanged();
  void unreadChanged();

 private:
  QString name_;
  QString handle_;
  Link link_ = Link::connecting;
  GuestStage stage_;
  bool muted_ = false;
  bool talk_ = false;
  std::optional<GuestLinkStats> stats_;
  std::optional<GuestDeviceRequest> request_;
  QList<GuestChatLine> chat_;
  int unread_ = 0;
};

}  // namespace pellavo
