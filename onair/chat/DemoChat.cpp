#include "onair/chat/DemoChat.h"

#include "chat/hub/ChatHub.h"
#include "chat/overlay/LiveOverlay.h"
#include "support/Localized.h"

namespace pellavo {

QList<ChatMessage> demoChatMessages() {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const auto make = [&now](const char* id, Platform platform, const char* author, const char* text,
                           std::optional<QString> color, ChatMessage::Kind kind) {
    ChatMessage m;
    m.id = QString::fromLatin1(id);
    m.platform = platform;
    m.author = localized(author);
    m.text = *text ? localized(text) : QString();
    m.color = std::move(color);
    m.kind = std::move(kind);
    m.time = now;
    return m;
  };
  using M = ChatMessage;
  // The sample reads in the interface language, names and amounts too;
  // amounts travel as the events' texts only.
  return {
      make("d1", Platform::youtube, "Örnek İzleyici", "Selam! Yeni arka plan efsane olmuş 🔥", std::nullopt, M::Message{}),
      make("d2", Platform::kick, "kick_izleyici", "kişi ayırma gerçekten yeşil perdesiz mi?", QStringLiteral("#4FC1FF"),
           M::Message{}),
      make("d3", Platform::kick, "yeni_takipci", "", std::nullopt, M::Follow{}),
      make("d4", Platform::youtube, "Örnek Destekçi", "Harika yayın, emeğine sağlık!", std::nullopt,
           M::SuperChat{localized("₺100,00")}),
      make("d5", Platform::youtube, "Soru Soran", "Hangi kamerayı kullanıyorsun?", std::nullopt, M::Message{}),
      make("d6", Platform::kick, "kick_abone", "", std::nullopt, M::Subscription{localized("3. ay")}),
      make("d7", Platform::twitch, "twitch_izleyici", "Twitch'ten selamlar, ses çok temiz", QStringLiteral("#B48CFF"),
           M::Message{}),
      make("d8", Platform::twitch, "BaskinKanali", "", std::nullopt, M::Tip{localized("Baskın · %lld izleyici", 42)}),
      make("d9", Platform::twitch, "bit_veren", "cheer100 emeğine sağlık", std::nullopt,
           M::Tip{QStringLiteral("100 Bits")}),
  };
}

void postDemoChat(ChatHub& hub, LiveOverlay& overlay) {
  const QList<ChatMessage> messages = demoChatMessages();
  for (const ChatMessage& m : messages) hub.post(m, false);
  const QMap<Platform, QString> status{{Platform::youtube, localized("Bağlı")},
                                       {Platform::kick, localized("Bağlanıyor…")},
                                       {Platform::twitch, localized("Bağlantı koptu")}};
  for (const Platform p : hub.status().keys())
    if (!status.contains(p)) hub.setStatus(p, std::nullopt);
  for (auto it = status.constBegin(); it != status.constEnd(); ++it) hub.setStatus(it.key(), it.value());
  hub.setHighlighted(messages.at(1));
  overlay.pushChat(messages.at(1));
  overlay.pushAlert(messages.at(3));
}

}  // namespace pellavo
