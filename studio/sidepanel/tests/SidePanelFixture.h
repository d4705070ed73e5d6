#pragma once
// A switcher, an audio engine with channels the test adds and no sound
// server, and a chat hub of its own; motion jumps and the texts are Turkish.

#include "audio/engine/AudioCenter.h"
#include "studio/sidepanel/StageChat.h"
#include "studio/sidepanel/SidePanelSections.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "support/Defaults.h"
#include "support/Localized.h"

#include <QTemporaryDir>

#include <memory>

namespace pellavo::sidetest {

// Switches the look's animations off for the panel tests.
void setInstantMotion(bool instant);

class SidePanelTest : public test::SwitcherTest {
 protected:
  void SetUp() override {
    forTesting::setRunningLanguage(QStringLiteral("tr"));
    setInstantMotion(true);
    start();
  }
  void TearDown() override {
    setInstantMotion(false);
    forTesting::setRunningLanguage(QStringLiteral("en"));
  }
  // A source channel, present; on or off.
  AudioChannel* addMic(const QString& id, bool on = true) {
    ac->addSourceAudio(id, id, std::make_shared<AudioInput>());
    AudioChannel* ch = ac->channel(id);
    ChannelSettings s = ch->settings();
    s.enabled = on;
    ac->changeSettings(ch, s);
    return ch;
  }

  std::unique_ptr<AudioCenter> ac = std::make_unique<AudioCenter>(Defaults::shared());
  StageChat chat;
  SidePanelServices services;
};

// A chat line of that id (plain, from YouTube unless told).
inline StageChatLine line(const QString& id, const QString& text = QStringLiteral("merhaba"),
                        StageChatLine::Kind kind = StageChatLine::Kind::message, const QString& kindText = {}) {
  StageChatLine m;
  m.id = id;
  m.platform = QStringLiteral("youtube");
  m.author = QStringLiteral("izleyici_") + id;
  m.text = text;
  m.kind = kind;
  m.kindText = kindText;
  return m;
}

// The nine sample lines the demo chat posts, message 2 on air.
inline void postDemoLines(StageChat& hub) {
  auto make = [](const char* id, const char* platform, const char* author, const char* text, StageChatLine::Kind kind,
                 const char* kindText = "") {
    StageChatLine m;
    m.id = QString::fromUtf8(id);
    m.platform = QString::fromUtf8(platform);
    m.author = QString::fromUtf8(author);
    m.text = QString::fromUtf8(text);
    m.kind = kind;
    m.kindText = QString::fromUtf8(kindText);
    return m;
  };
  using K = StageChatLine::Kind;
  const StageChatLine lines[] = {
      make("d1", "youtube", "Örnek İzleyici", "Selam! Yeni arka plan efsane olmuş 🔥", K::message),
      make("d2", "kick", "kick_izleyici", "kişi ayırma gerçekten yeşil perdesiz mi?", K::message),
      make("d3", "kick", "yeni_takipci", "", K::follow),
      make("d4", "youtube", "Örnek Destekçi", "Harika yayın, emeğine sağlık!", K::superChat, "₺100,00"),
      make("d5", "youtube", "Soru Soran", "Hangi kamerayı kullanıyorsun?", K::message),
      make("d6", "kick", "kick_abone", "", K::subscription, "3. ay"),
      make("d7", "twitch", "twitch_izleyici", "Twitch'ten selamlar, ses çok temiz", K::message),
      make("d8", "twitch", "BaskinKanali", "", K::tip, "Baskın · 42 izleyici"),
      make("d9", "twitch", "bit_veren", "cheer100 emeğine sağlık", K::tip, "100 Bits"),
  };
  for (const StageChatLine& m : lines) hub.post(m, false);
  hub.setStatus({{QStringLiteral("youtube"), QStringLiteral("Bağlı")},
                 {QStringLiteral("kick"), QStringLiteral("Bağlanıyor…")},
                 {QStringLiteral("twitch"), QStringLiteral("Bağlantı koptu")}});
  hub.setHighlighted(lines[1]);
}

}  // namespace pellavo::sidetest
