/*
 * Feeds a rotating set of fixed messages into the chat feed while someone needs a preview and real
 * chat is quiet. Callers are counted by start and stop; the first start runs a tick, and each tick
 * may post one sample and then books the next. Samples go straight to the feed and not through the
 * hub, so they set off no alerts and do not count as real chat when a tick looks for silence.
 */
#include "chat/hub/ChatDemo.h"

#include "chat/hub/ChatFeed.h"
#include "chat/hub/ChatHub.h"
#include "support/Localized.h"


#include <algorithm>

namespace pellavo {

ChatDemo::ChatDemo(ChatHub& hub, ChatFeed& feed, AccountClock& clock, QObject* parent)
    : QObject(parent), hub_(hub), feed_(feed), clock_(clock) {}

ChatDemo::~ChatDemo() {
  // The scheduled callback captures this, so it must not outlive the object.
  if (timer_) clock_.unschedule(timer_);
}

// Built on the first call and kept, so language and time are those of that moment. List order
// decides the posting order, not the number in the id: s11 comes fourth.
const QList<ChatMessage>& ChatDemo::samples() {
  static const QList<ChatMessage> list = [] {
    const bool en = runningLanguage() == QLatin1String("en");
    const QDateTime made = QDateTime::currentDateTimeUtc();
    auto make = [&](const char* id, Platform platform, const char* author, std::optional<QString> color,
                    ChatMessage::Kind kind, const char* english, const char* turkish) {
      ChatMessage m;
      m.id = QString::fromLatin1(id);
      m.platform = platform;
      m.author = QString::fromUtf8(author);
      m.text = QString::fromUtf8(en ? english : turkish);
      m.color = std::move(color);
      m.kind = std::move(kind);
      m.time = made;
      return m;
    };
    using M = ChatMessage;
    const QString superChat = en ? QStringLiteral("$5.00") : QStringLiteral("₺50,00");
    const QString month = en ? QStringLiteral("Month 3") : QStringLiteral("3. ay");
    return QList<ChatMessage>{
        make("s1", Platform::youtube, "Deniz Yılmaz", std::nullopt, M::Message{},
             "Hello! The picture is so sharp today 🔥", "Selamlar! Görüntü bugün çok net 🔥"),
        make("s2", Platform::kick, "kodcu_mert", QStringLiteral("#53FC18"), M::Message{},
             "what are we building today", "bugün ne yapıyoruz abi"),
        make("s3", Platform::x, "Ayşe Kaya", std::nullopt, M::Message{}, "The new scene design is great",
             "Yeni sahne tasarımı efsane olmuş"),
        make("s11", Platform::twitch, "gece_kuşu", QStringLiteral("#B48CFF"), M::Message{},
             "Greetings from Twitch", "Twitch'ten selamlar"),
        make("s4", Platform::kick, "yeni_izleyici", std::nullopt, M::Follow{}, "", ""),
        make("s5", Platform::youtube, "Emre Demir", std::nullopt, M::SuperChat{superChat},
             "Well done, keep going!", "Emeğine sağlık, böyle devam!"),
        make("s6", Platform::youtube, "Selin Aksoy", std::nullopt, M::Message{}, "the audio seems a bit low",
             "ses biraz düşük gibi"),
        make("s7", Platform::kick, "pixel_ela", QStringLiteral("#FF7AB6"), M::Message{}, "👋👋 I'm here",
             "👋👋 geldim"),
        make("s8", Platform::x, "Can Öztürk", std::nullopt, M::Message{}, "What time does the stream end?",
             "Yayın kaçta bitiyor?"),
        make("s9", Platform::kick, "sadik_takipci", std::nullopt, M::Subscription{month}, "", ""),
        make("s10", Platform::youtube, "Burak Şahin", std::nullopt, M::Message{},
             "The camera switches are so smooth, which app are you using?",
             "Kamera geçişleri çok akıcı, hangi programı kullanıyorsun?"),
    };
  }();
  return list;
}

QList<ChatMessage> ChatDemo::placeholders(const ChatBox& box) {
  QList<ChatMessage> out;
  for (const ChatMessage& m : samples()) {
    const QString raw = toString(m.platform);
    // An empty platform list means no filter, not no platforms.
    const bool shown = box.platforms.empty() || std::find(box.platforms.begin(), box.platforms.end(), raw) !=
                                                    box.platforms.end();
    if (!shown) continue;
    if (!box.events && m.isEvent()) continue;
    out << m;
  }
  return out;
}

void ChatDemo::start() {
  ++users_;
  // A set timer means ticks are already booked; a second chain would double the pace.
  if (timer_) return;
  if (!running_) {
    running_ = true;
    emit runningChanged();
  }
  // Ticks at once, so a first sample can appear without waiting out an interval.
  tick();
}

// A stop without a matching start also takes the full path and leaves the count at 0, not below
// it.
void ChatDemo::stop() {
  if (users_ > 1) {
    --users_;
    return;
  }
  users_ = 0;
  if (timer_) clock_.unschedule(timer_);
  timer_ = 0;
  if (running_) {
    running_ = false;
    emit runningChanged();
  }
  // Entries posted with test set were pushed as non-demo, so they stay.
  feed_.clear(true);
}

void ChatDemo::tick() {
  const bool live = broadcastLive && broadcastLive();
  if (!live) {
    const auto& messages = hub_.messages();
    // With the newest real message 59 seconds old the sample is held back; at 60 it is posted.
    const bool quiet = messages.isEmpty() ||
                       messages.back().time.secsTo(clock_.wallNow()) >= qint64(kQuietSeconds);
    if (quiet) postSample(false);
  }
  // Booked even when nothing was posted, so samples resume by themselves once the broadcast ends
  // or chat goes quiet. The id is zeroed first in the callback because that booking is spent.
  timer_ = clock_.schedule(kInterval, [this] {
    timer_ = 0;
    tick();
  });
}

void ChatDemo::postSample(bool test) {
  const QList<ChatMessage>& list = samples();
  // Wraps around: with eleven samples, n_ = 11 gives the first one again. stop does not reset n_,
  // so a later start carries on from where the last one ended.
  const ChatMessage& sample = list[n_ % list.size()];
  ++n_;
  ChatMessage m;
  // The running number keeps ids distinct across rounds: demo-1-s1 first, demo-12-s1 when the same
  // sample returns.
  m.id = QStringLiteral("demo-%1-").arg(n_) + sample.id;
  m.platform = sample.platform;
  m.author = sample.author;
  m.text = sample.text;
  m.color = sample.color;
  m.kind = sample.kind;
  m.time = clock_.wallNow();
  feed_.push(false, m, !test);
}

}  // namespace pellavo
