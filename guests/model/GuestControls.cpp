// What the host does with one guest beyond the stage: asking for another
// microphone or camera, the private chat, the audience's chat shared with the
// guests' pages while live, and the guest's sound in the mixer.

#include "guests/model/GuestControls.h"

#include "audio/engine/AudioCenter.h"
#include "audio/engine/AudioChannel.h"
#include "guests/model/GuestCenter.h"
#include "guests/peer/GuestPeer.h"
#include "platforms/account/AccountClock.h"
#include "platforms/account/Platform.h"
#include "support/LogLine.h"

#include <QJsonArray>
#include <QUuid>

namespace pellavo {

namespace {

// Carries the host's dealings with an admitted guest: messages go out through the guest's peer,
// and device replies and chat come in as JSON that is checked before use. The request, chat lines
// and unread count live on the Guest and change through its setters. A device request runs from
// askDevice to applyDeviceReply or cancelDeviceRequest, tied together by a request id. The
// audience chat keeps one mark for all guests, lastChat_, which each pass moves to the newest
// line. Mute and volume write to the guest's mixer channel and then save the mixer.
constexpr double kReplyShown = 8;
constexpr int kChatLinesKept = 200;
constexpr int kChatLinesDropped = 50;
constexpr int kAudienceFirst = 10;
constexpr int kAudiencePass = 12;
constexpr int kAudienceTextLimit = 300;

}  // namespace

GuestControls::GuestControls(GuestCenter& center, AccountClock& clock, AudioCenter* audio)
    : center_(center), clock_(clock), audio_(audio) {}

// --- Device requests ------------------------------------------------------------

void GuestControls::askDevice(Guest& g, GuestDeviceRequest::Kind kind, const QString& deviceID, const QString& label) {
  // Eight hex digits are enough to tell this request from an earlier one whose answer may still
  // arrive.
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toLower();
  if (!g.peer) return;  // without a connection no request is made
  g.peer->send({{QStringLiteral("t"), QStringLiteral("askdevice")}, {QStringLiteral("req"), id},
                {QStringLiteral("kind"), toString(kind)}, {QStringLiteral("id"), deviceID},
                {QStringLiteral("label"), label}});
  g.setRequest(GuestDeviceRequest{id, kind, label, GuestDeviceRequest::State::waiting});
  logLine(QStringLiteral("[konuk] cihaz isteği gönderildi (") + toString(kind) + QStringLiteral(")"));
}

// A reply counts only if its id matches the request held now, so a late answer to a replaced or
// cancelled request changes nothing.
void GuestControls::applyDeviceReply(Guest& g, const QJsonObject& m) {
  const QJsonValue req = m.value(QLatin1String("req"));
  if (!g.request() || !req.isString() || req.toString() != g.request()->id) return;
  using State = GuestDeviceRequest::State;
  const QJsonValue ok = m.value(QLatin1String("ok"));
  const QJsonValue why = m.value(QLatin1String("why"));
  // Only a true boolean accepts: ok true wins whatever why says, ok false with why "failed" gives
  // failed, and ok sent as text with no why gives declined.
  const State state = ok.isBool() && ok.toBool() ? State::accepted
                      : why.isString() && why.toString() == QLatin1String("failed") ? State::failed
                                                                                      : State::declined;
  GuestDeviceRequest answered = *g.request();
  answered.state = state;
  g.setRequest(answered);
  logLine(QStringLiteral("[konuk] cihaz isteği yanıtı (") + toString(answered.kind) + QStringLiteral("): ") +
          toString(state));
  // The timer can outlive the guest, so it takes a QPointer and the id, not the reference.
  QPointer<Guest> guest(&g);
  const QString id = answered.id;
  clock_.schedule(kReplyShown, [guest, id] {
    // A newer request survives.
    if (guest && guest->request() && guest->request()->id == id) guest->setRequest(std::nullopt);
  });
}

void GuestControls::cancelDeviceRequest(Guest& g) {
  if (!g.request()) return;
  // Only a request still waiting is withdrawn on the guest's page; one already answered is just
  // cleared here.
  if (g.request()->state == GuestDeviceRequest::State::waiting && g.peer)
    g.peer->send({{QStringLiteral("t"), QStringLiteral("askdevice")}, {QStringLiteral("req"), g.request()->id},
                  {QStringLiteral("cancel"), true}});
  g.setRequest(std::nullopt);
}

// --- Private chat -------------------------------------------------------------------

void GuestControls::sendChat(Guest& g, const QString& text) {
  const QString line = text.trimmed();
  if (line.isEmpty()) return;
  QList<GuestChatLine> chat = g.chat();
  chat.append({QUuid::createUuid(), true, line, clock_.wallNow()});
  // The host's copy keeps the whole line and is stored even without a peer. A line of 620
  // characters stays at 620 here, while 500 travel.
  g.setChat(std::move(chat));
  if (g.peer)
    g.peer->send({{QStringLiteral("t"), QStringLiteral("chat")}, {QStringLiteral("name"), center_.hostName()},
                  {QStringLiteral("text"), line.left(kChatTextLimit)}});
}

void GuestControls::receiveChat(Guest& g, const QJsonObject& m) {
  const QJsonValue value = m.value(QLatin1String("text"));
  // A text that is not a string becomes empty and is dropped below. Cutting comes before trimming,
  // so the work on an oversized line stays bounded.
  const QString line = (value.isString() ? value.toString() : QString()).left(kChatTextLimit).trimmed();
  if (line.isEmpty()) return;
  QList<GuestChatLine> chat = g.chat();
  chat.append({QUuid::createUuid(), false, line, clock_.wallNow()});
  // Lines go in blocks, oldest first: the 201st line brings the list down to 151, and the next cut
  // is 50 lines away.
  if (chat.size() > kChatLinesKept) chat.remove(0, kChatLinesDropped);
  g.setChat(std::move(chat));
  g.setUnread(g.unread() + 1);
  const GuestServices& links = center_.services();
  if (center_.sound() && links.playSound) links.playSound(QStringLiteral("Pop"));
}

void GuestControls::shareAudienceChat() {
  const GuestServices& links = center_.services();
  if (!center_.shareChat() || !center_.isLive() || !links.chatMessages) return;
  const QList<ChatMessage> all = links.chatMessages();
  // Without a mark, or when the marked line is no longer in the list, the pass starts with the
  // last ten lines.
  qsizetype start = std::max<qsizetype>(0, all.size() - kAudienceFirst);
  if (lastChat_)
    for (qsizetype i = all.size() - 1; i >= 0; --i)
      if (all[i].id == *lastChat_) {
        start = i + 1;
        break;
      }
  if (start >= all.size()) return;
  // A pass carries at most twelve lines. With 40 lines and the mark at index 20, start moves from
  // 21 to 28, and the seven lines between are skipped for good because the mark then goes to the
  // end.
  start = std::max(start, all.size() - kAudiencePass);
  QJsonArray items;
  for (qsizetype i = start; i < all.size(); ++i)
    items.append(QJsonObject{{QStringLiteral("p"), toString(all[i].platform)},
                             {QStringLiteral("name"), all[i].author},
                             {QStringLiteral("text"), all[i].text.left(kAudienceTextLimit)}});
  lastChat_ = all.back().id;
  for (Guest* g : center_.guests())
    if (g->peer) g->peer->send({{QStringLiteral("t"), QStringLiteral("audience")}, {QStringLiteral("items"), items}});
}

// --- Sound ------------------------------------------------------------------------------

void GuestControls::setMuted(Guest& g, bool muted) {
  g.setMuted(muted);
  // The settings are copied, changed in one field and set back, so the channel's other values
  // survive. Without a channel the flag and the message to the page still go through.
  if (AudioChannel* ch = center_.channel(g)) {
    ChannelSettings settings = ch->settings();
    settings.muted = muted;
    ch->setSettings(settings);
    ch->pushSettings();
    AudioCenter& audio = *audio_;
    audio.syncChannels();
    audio.save();
  }
  if (g.peer) g.peer->send({{QStringLiteral("t"), QStringLiteral("muted")}, {QStringLiteral("on"), muted}});
}

// Unlike muting, the volume is kept nowhere but in the channel, so without one the call does
// nothing.
void GuestControls::setVolume(Guest& g, float gainDb) {
  AudioChannel* ch = center_.channel(g);
  if (!ch) return;
  ChannelSettings settings = ch->settings();
  settings.gainDb = gainDb;
  ch->setSettings(settings);
  ch->pushSettings();
  AudioCenter& audio = *audio_;
  audio.syncChannels();
  audio.save();
}

}  // namespace pellavo
