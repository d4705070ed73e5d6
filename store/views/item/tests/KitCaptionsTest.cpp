// The kit kind captions and the agent names, one table each.

#include "store/views/KitCaptions.h"
#include "support/Localized.h"

#include <gtest/gtest.h>

namespace pellavo::test {

TEST(KitCaptionsTest, TheFirstMatchingRuleGivesTheCaption) {
  auto typed = [](const QString& type) { return KitCaptionInput::ofType(type); };
  auto flags = [](bool moment, bool transition, bool look, bool lens) {
    KitCaptionInput in;
    in.moment = moment;
    in.transition = transition;
    in.look = look;
    in.lens = lens;
    return in;
  };
  KitCaptionInput alertMoment = typed("alert");
  alertMoment.moment = true;
  KitCaptionInput followTip = typed("moment");
  followTip.events = {"follow", "unknown", "tip"};
  KitCaptionInput twice = typed("moment");
  twice.events = {"follow", "follow"};
  KitCaptionInput scene = typed("scene");
  scene.cameras = 2;
  scene.screens = 1;
  KitCaptionInput noCameras = typed("scene");
  noCameras.cameras = 0;
  KitCaptionInput negative = typed("scene");
  negative.screens = -1;
  const QString newFollower = appLocale().toLower(localized("Yeni takipçi"));
  const std::pair<KitCaptionInput, QString> cases[] = {
      {typed("background"), localized("Arka plan · sahnenin arkasında kendi kendine oynar")},
      {typed("page"), localized("Sayfa · yayın bu sayfadaki oynatıcıya çekilir")},
      {typed("interaction"), localized("Etkileşim · izleyiciler sohbetten katılır")},
      {typed("chat"), localized("Sohbet görünümü · sahnedeki sohbet öğesinde seçilir")},
      {alertMoment, localized("Uyarı · takip, abonelik ve bağışlarda yayında çıkar")},
      {flags(false, false, false, true), localized("Mercek · kamerada yüzü ve elleri izler")},
      {flags(false, false, true, true), localized("Mercek · kamerada yüzü ve elleri izler")},
      {typed("look"), localized("Görünüm · kamera, ekran ve görsel öğelerinin filtresi")},
      {flags(true, true, false, false), localized("Geçiş · sahne değişirken oynar")},
      {typed("transition"), localized("Geçiş · sahne değişirken oynar")},
      {typed("moment"), localized("An")},
      {followTip, localized("An · %@ gelince çalar",
                            newFollower + QStringLiteral(", ") + appLocale().toLower(localized("Bağış")))},
      {twice, localized("An · %@ gelince çalar", newFollower + QStringLiteral(", ") + newFollower)},
      {scene, localized("Sahne") + " · " + localized("%lld kamera", 2) + " · " + localized("%lld ekran paylaşımı", 1)},
      {noCameras, localized("Sahne")},
      {negative, localized("Sahne")},
      {flags(false, false, false, false), localized("Sahne")},
  };
  int row = 0;
  for (const auto& [input, caption] : cases) {
    SCOPED_TRACE(row++);
    EXPECT_EQ(kitKindCaption(input), caption);
  }
  // The Turkish source: "Yeni takipçi" lower-cased with Turkish rules.
  EXPECT_EQ(kitKindCaption(followTip), QStringLiteral("An · yeni takipçi, bağış gelince çalar"));
}

TEST(KitCaptionsTest, KnownAgentsAreNamedByTheFirstWord) {
  const std::pair<QString, QString> cases[] = {
      {"codex-cli 0.4", "Codex"},
      {"my-codex-fork", "Codex"},
      {"claude-code 1.0", "Claude Code"},
      {"Claude Code", "Claude"},
      {"cursor 0.45", "Cursor"},
      {"Gemini", "Gemini"},
      {"some tool", "some tool"},
      {"tool codex", "tool codex"},
      {"", ""},
      {"   ", "   "},
  };
  for (const auto& [client, name] : cases) {
    SCOPED_TRACE(client.toStdString());
    EXPECT_EQ(clientDisplayName(client), name);
  }
}

}  // namespace pellavo::test
