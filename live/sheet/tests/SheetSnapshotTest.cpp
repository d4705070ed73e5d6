// Writes the destination sheet's steps in both appearances for checking by eye.

#include "live/sheet/DeviceCodeCard.h"
#include "live/sheet/tests/SheetFixture.h"
#include "platform/gfx/UiFont.h"
#include "platform/gfx/WindowPng.h"
#include "platform/keychain/Keychain.h"
#include "platform/keychain/tests/KeychainStandIn.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioStyle.h"
#include "support/Localized.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>

using namespace pellavo;
using test::SheetFixture;

namespace {

// The folder is used as it is and not created here.
QString folder() {
  return qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS") : QDir::tempPath();
}

// One picture to write. Without `start` the sheet shows its choice step; `arrange` runs before the
// sheet is built, so the sheet opens in the state it sets.
struct Scene {
  const char* name;
  std::optional<Platform> start;
  std::function<void(SheetFixture&)> arrange;
};

}  // namespace

TEST(SheetSnapshot, WritesTheStepsInBothAppearances) {
  // The application takes ownership of the style, and style and font stay in force for the tests
  // that run later in the same process.
  QApplication::setStyle(new StudioStyle);
  QApplication::setFont(gfx::uiFont(13));
  const Scene scenes[] = {
      {"hedef-secim", std::nullopt, [](SheetFixture& f) { f.ready(Platform::twitch); }},
      {"hedef-youtube-giris", Platform::youtube, [](SheetFixture& f) {
         f.a(Platform::youtube).setUseAccount(true);
         f.lc->setFormat(OutputFormat::both);
       }},
      {"hedef-youtube-bekleniyor", Platform::youtube, [](SheetFixture& f) {
         f.a(Platform::youtube).setUseAccount(true);
         f.a(Platform::youtube).setVertical(true);
         f.a(Platform::youtube).setBusy(true);
         f.lc->setFormat(OutputFormat::both);
       }},
      {"hedef-tiktok-anahtar", Platform::tiktok, [](SheetFixture& f) {
         f.ready(Platform::tiktok, false, true).setKeySpent(true);
       }},
      {"hedef-kick-bagli", Platform::kick, [](SheetFixture& f) {
         PlatformAccount& k = f.ready(Platform::kick);
         k.setDisplayName(QStringLiteral("Pellavo Yayın"));
         k.setHandle(QStringLiteral("kick.com/pellavo"));
         // Answered through the needsReconnect hook, so it is set here, before the panel is
         // composed.
         f.reconnectNeeded = true;
       }},
      {"hedef-kick-bekleniyor", Platform::kick, [](SheetFixture& f) {
         PlatformAccount& k = f.ready(Platform::kick);
         k.setDisplayName(QStringLiteral("Pellavo Yayın"));
         // With a picture address set, the panel does not ask for the profile.
         k.setAvatar(QStringLiteral("https://127.0.0.1/a.png"));
         k.setVertical(true);
         k.setBusy(true);
         f.lc->setFormat(OutputFormat::both);
       }},
      {"hedef-x-uygulama", Platform::x, [](SheetFixture& f) {
         f.a(Platform::x).setUseAccount(true);
         f.a(Platform::x).setOwnApp(true);
       }},
      {"hedef-ozel", Platform::custom, [](SheetFixture& f) {
         f.a(Platform::custom).setError(QStringLiteral("Sunucu bağlantıyı reddetti"));
       }},
      {"hedef-twitch-suresi-doldu", Platform::twitch, [](SheetFixture& f) {
         PlatformAccount& t = f.ready(Platform::twitch);
         t.setOwnApp(true);
         t.setExpired(true);
         t.setAvatar(QStringLiteral("https://127.0.0.1/a.png"));
       }},
  };
  // Nine scenes and the device-code card in two appearances make 20 pictures.
  for (Appearance appearance : {Appearance::dark, Appearance::light}) {
    for (const Scene& scene : scenes) {
      // A new engine for each picture, so the format, errors and accounts of one scene do not
      // reach the next.
      SheetFixture f;
      scene.arrange(f);
      auto sheet = f.sheet(scene.start);
      // Opens the folded method chooser so that its rows are in the picture. The choice step has
      // no set-up panel, so `start` is tested before it is dereferenced.
      if (scene.start && showsMethodBlock(f.a(*scene.start))) sheet->setup()->toggleOthers();
      setWindowAppearance(sheet.get(), appearance);
      QPalette palette = sheet->palette();
      // The sheet paints no background of its own, since it normally lies on the window's card.
      // Here it stands alone and gets the card's colour for this appearance.
      palette.setColor(QPalette::Window, Palette::raised.in(appearance));
      sheet->setPalette(palette);
      sheet->setAutoFillBackground(true);
      sheet->resize(560, scene.start ? 620 : 500);
      sheet->show();
      // Lets the pending layout and paint events run before the picture is taken.
      QCoreApplication::processEvents();
      const QString name = QString::fromLatin1(scene.name) +
                           (appearance == Appearance::dark ? QStringLiteral("-koyu") : QStringLiteral("-acik"));
      const auto written = gfx::writeWindowPng(sheet.get(), folder() + QLatin1Char('/') + name + QStringLiteral(".png"));
      ASSERT_TRUE(written.ok()) << written.failure().message.toStdString();
      // Reads the file back and expects two pixels for each unit of the widget: a set-up sheet of
      // 560 by 620 has to give 1120 by 1240.
      EXPECT_EQ(QImage(written.value()).size(), sheet->size() * 2) << name.toStdString();
    }
    SheetFixture f;
    // Built on its own with a fixed code, because no sign-in runs here that would bring it up in a
    // sheet. The link callback stays empty as nothing is clicked.
    DeviceCodeCard card(f.a(Platform::twitch), QStringLiteral("WDJB-MJHT"), {});
    setWindowAppearance(&card, appearance);
    QPalette palette = card.palette();
    palette.setColor(QPalette::Window, Palette::raised.in(appearance));
    card.setPalette(palette);
    card.setAutoFillBackground(true);
    // The width is fixed and the height follows the card's own hint, so the picture has neither
    // cut text nor empty space.
    card.resize(440, card.sizeHint().height());
    card.show();
    QCoreApplication::processEvents();
    const auto written = gfx::writeWindowPng(&card, folder() + QStringLiteral("/hedef-cihaz-kodu-") +
                                                        (appearance == Appearance::dark ? QStringLiteral("koyu.png")
                                                                                        : QStringLiteral("acik.png")));
    ASSERT_TRUE(written.ok());
  }
}

// The custom destination after the keychain refused its key, in both
// languages and appearances.
TEST(SheetSnapshot, WritesARefusedKeyInBothLanguages) {
  // Set here again so that this test also gives the right pictures when it is run alone.
  QApplication::setStyle(new StudioStyle);
  QApplication::setFont(gfx::uiFont(13));
  for (const char* language : {"tr", "en"}) {
    // Comes before the fixture and the sheet, so all their texts are made in this language.
    forTesting::setRunningLanguage(QString::fromLatin1(language));
    for (Appearance appearance : {Appearance::dark, Appearance::light}) {
      SheetFixture f;
      (void)keychainRead(QStringLiteral("custom.streamKey"));  // the fixture's clearing writes land first
      pellavo::testing::KeychainStandIn keychain;
      keychain.setRefusing(true);
      PlatformAccount& custom = f.a(Platform::custom);
      custom.setServer(QStringLiteral("rtmp://127.0.0.1/live"));
      custom.setKey(QStringLiteral("gizli-anahtar"));
      // The refusal is reported some time after setKey. Without this wait the picture could show
      // the panel before the problem is known.
      ASSERT_TRUE(test::waitUntil([&] { return custom.secretProblem().has_value(); }));
      auto sheet = f.sheet(Platform::custom);
      setWindowAppearance(sheet.get(), appearance);
      QPalette palette = sheet->palette();
      palette.setColor(QPalette::Window, Palette::raised.in(appearance));
      sheet->setPalette(palette);
      sheet->setAutoFillBackground(true);
      sheet->resize(560, 620);
      sheet->show();
      QCoreApplication::processEvents();
      // Language and appearance complete the name, as in hedef-ozel-anahtar-reddedildi-en-koyu, so
      // the four pictures do not overwrite each other.
      const QString name = QStringLiteral("hedef-ozel-anahtar-reddedildi-%1-%2")
                               .arg(QString::fromLatin1(language),
                                    appearance == Appearance::dark ? QStringLiteral("koyu") : QStringLiteral("acik"));
      ASSERT_TRUE(gfx::writeWindowPng(sheet.get(), folder() + QLatin1Char('/') + name + QStringLiteral(".png")).ok());
    }
  }
  // Back to Turkish, which the texts expected by the other tests are written in.
  forTesting::setRunningLanguage(QStringLiteral("tr"));
}
