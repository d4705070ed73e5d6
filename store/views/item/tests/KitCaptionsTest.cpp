// The kit kind captions and the agent names, one table each.

#include "store/views/KitCaptions.h"
#include "kits/testing/KitKindsForTests.h"
#include "support/Localized.h"

#include <gtest/gtest.h>

namespace pellavo::test {

// Each kind's line comes from its row among the kinds handed in; a caller
// that passes the kind without its type gets the scene's line for the kinds
// said by their type only, and scenes and unknown types get the scene's.
TEST(KitCaptionsTest, EachKindIsCaptionedByItsRow) {
  const KitKinds kinds = test::allKitKinds();
  auto typed = [](const QString& type) { return KitCaptionInput::ofType(type); };
  auto untyped = [](const QString& type) {
    KitCaptionInput in = KitCaptionInput::ofType(type);
    in.typeNamed = false;
    return in;
  };
  KitCaptionInput followTip = typed("moment");
  followTip.events = {"follow", "unknown", "tip"};
  KitCaptionInput twice = untyped("moment");
  twice.events = {"follow", "follow"};
  KitCaptionInput scene = typed("scene");
  scene.cameras = 2;
  scene.screens = 1;
  KitCaptionInput noCameras = typed("scene");
  noCameras.cameras = 0;
  KitCaptionInput negative = typed("scene");
  negative.screens = -1;
  KitCaptionInput untypedBackground = untyped("background");
  untypedBackground.cameras = 1;
  const QString newFollower = appLocale().toLower(localized("Yeni takipçi"));
  const QString sceneLine = localized("Sahne");
  const std::pair<KitCaptionInput, QString> cases[] = {
      {typed("background"), localized("Arka plan · sahnenin arkasında kendi kendine oynar")},
      {typed("page"), localized("Sayfa · yayın bu sayfadaki oynatıcıya çekilir")},
      {typed("interaction"), localized("Etkileşim · izleyiciler sohbetten katılır")},
      {typed("chat"), localized("Sohbet görünümü · sahnedeki sohbet öğesinde seçilir")},
      {typed("alert"), localized("Uyarı · takip, abonelik ve bağışlarda yayında çıkar")},
      {typed("lens"), localized("Mercek · kamerada yüzü ve elleri izler")},
      {untyped("lens"), localized("Mercek · kamerada yüzü ve elleri izler")},
      {typed("look"), localized("Görünüm · kamera, ekran ve görsel öğelerinin filtresi")},
      {untyped("look"), localized("Görünüm · kamera, ekran ve görsel öğelerinin filtresi")},
      {typed("transition"), localized("Geçiş · sahne değişirken oynar")},
      {untyped("transition"), localized("Geçiş · sahne değişirken oynar")},
      {typed("moment"), localized("An")},
      {followTip, localized("An · %@ gelince çalar",
                            newFollower + QStringLiteral(", ") + appLocale().toLower(localized("Bağış")))},
      {twice, localized("An · %@ gelince çalar", newFollower + QStringLiteral(", ") + newFollower)},
      {untypedBackground, sceneLine + " · " + localized("%lld kamera", 1)},
      {untyped("page"), sceneLine},
      {untyped("interaction"), sceneLine},
      {untyped("chat"), sceneLine},
      {untyped("alert"), sceneLine},
      {scene, sceneLine + " · " + localized("%lld kamera", 2) + " · " + localized("%lld ekran paylaşımı", 1)},
      {noCameras, sceneLine},
      {negative, sceneLine},
      {typed("sticker"), sceneLine},
      {typed(""), sceneLine},
  };
  int row = 0;
  for (const auto& [input, caption] : cases) {
    SCOPED_TRACE(row++);
    EXPECT_EQ(kitKindCaption(kinds, input), caption);
  }
  // The Turkish source: "Yeni takipçi" lower-cased with Turkish rules.
  EXPECT_EQ(kitKindCaption(kinds, followTip), QStringLiteral("An · yeni takipçi, bağış gelince çalar"));
  // Without the kinds no item has a line of its own.
  EXPECT_EQ(kitKindCaption(KitKinds(), typed("alert")), sceneLine);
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
