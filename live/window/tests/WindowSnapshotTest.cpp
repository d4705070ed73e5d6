// Writes the go-live window over a real engine in both appearances for
// checking by eye (idle with no destination and with two ready ones, counting
// down, live), and the settings panel, health section and chat panel.

#include "live/window/ChatPanel.h"
#include "live/window/DetailsPane.h"
#include "live/window/LiveSettingsPanel.h"
#include "live/window/SettingsSections.h"
#include "live/window/tests/WindowFixture.h"
#include "platforms/feeds/CategoryCatalog.h"
#include "platform/gfx/UiFont.h"
#include "platform/gfx/WindowPng.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/StudioStyle.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "test/support/PictureDistance.h"
#include "test/support/SnapshotChecks.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMap>

using namespace pellavo;
using test::WindowFixture;
using test::message;

namespace {

// Where the pictures go: the folder named in PELLAVO_SNAPSHOTS, or the temporary folder when it is
// not set.
QString folder() {
  return qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS") : QDir::tempPath();
}

// The picture written, and the texts that do not fit in their labels.
QImage write(QWidget* widget, const QString& name) {
  const auto written = gfx::writeWindowPng(widget, folder() + QLatin1Char('/') + name + QStringLiteral(".png"));
  EXPECT_TRUE(written.ok()) << written.failure().message.toStdString();
  // The failure is already recorded, so an empty image goes back and the remaining pictures are
  // still written.
  if (!written.ok()) return {};
  const QImage image(written.value());
  // Pictures are taken at ratio 2: a widget of 1280 × 780 must give 2560 × 1560.
  EXPECT_EQ(image.size(), widget->size() * 2) << name.toStdString();
  EXPECT_EQ(test::clippedTexts(widget), QStringList{}) << name.toStdString();
  return image;
}

// Fills the chat with a plain message, a follow without text, a moderator's message and a paid
// one. One of the three channel states is still connecting, so a single picture shows these forms
// side by side.
void seedChat(WindowFixture& f) {
  f.chat.setStatus({{Platform::youtube, QStringLiteral("Bağlı")}, {Platform::twitch, QStringLiteral("Bağlı · 2 kanal")},
                    {Platform::kick, QStringLiteral("Bağlanıyor…")}});
  QList<ChatMessage> messages{
      message(QStringLiteral("y1"), Platform::youtube, QStringLiteral("Ada Yıldız"), QStringLiteral("Merhaba, yayın çok net geliyor!")),
      message(QStringLiteral("t1"), Platform::twitch, QStringLiteral("borakaya"), QString(), ChatMessage::Follow{}),
      message(QStringLiteral("k1"), Platform::kick, QStringLiteral("dila"), QStringLiteral("Bugün hangi oyunu oynuyoruz?")),
      message(QStringLiteral("y2"), Platform::youtube, QStringLiteral("Cem"), QStringLiteral("Selamlar"),
              ChatMessage::SuperChat{QStringLiteral("₺50,00")}),
  };
  // By position: 1 is the Twitch follow and 2 the Kick message, so a message inserted above them
  // would shift the colour and the moderator mark.
  messages[1].color = QStringLiteral("#9147FF");
  messages[2].mod = true;
  f.chat.setMessages(messages);
}

// arrange runs on a view that is already shown, so a scene also tests that the window follows
// later changes of the engine. The view is passed for the scene that starts a countdown on it.
struct Scene {
  const char* name;
  std::function<void(WindowFixture&, LiveCenterView&)> arrange;
};

}  // namespace

// Every picture in both appearances: the light one lighter, each state its
// own picture, the title typed shown whole.
TEST(WindowSnapshot, WritesTheWindowInBothAppearances) {
  // Kept under name and appearance until both rounds are done, because the comparisons at the end
  // need dark and light together.
  QMap<QString, QImage> pictures;
  // The application takes ownership of the style. Style and font are set before a widget is built,
  // so that every picture shares them.
  QApplication::setStyle(new StudioStyle);
  QApplication::setFont(gfx::uiFont(13));
  const Scene scenes[] = {
      {"canli-bos", [](WindowFixture&, LiveCenterView&) {}},
      {"canli-hazir", [](WindowFixture& f, LiveCenterView&) {
         f.ready(Platform::youtube).setDisplayName(QStringLiteral("Pellavo Yayın"));
         f.ready(Platform::twitch);
         f.lc->setTwitchCategory(QStringLiteral("Just Chatting"));
         f.lc->setTitle(QStringLiteral("Cuma akşamı canlı: yeni sahneler"));
         f.lc->setRecord(true);
       }},
      {"canli-geri-sayim", [](WindowFixture& f, LiveCenterView& view) {
         f.ready(Platform::youtube);
         f.ready(Platform::twitch);
         // The countdown runs on the fake clock, so the picture shows it one second in, however
         // long the drawing takes.
         view.startCountdown();
         f.pass(1);
       }},
      {"canli-yayinda", [](WindowFixture& f, LiveCenterView&) {
         f.ready(Platform::youtube);
         f.ready(Platform::twitch);
         // Ready but switched off, so the live picture also has a card that takes no part in the
         // broadcast.
         f.ready(Platform::kick, false, false);
         f.lc->broadcast().setPhase(LivePhase::live());
         f.onAir(Platform::youtube);
         f.onAir(Platform::twitch);
         LiveStatus yt = test::EngineFixture::ok(6000);
         yt.viewers = 1240;
         f.status(Platform::youtube, yt);
         LiveStatus tw = test::EngineFixture::ok(4500);
         tw.viewers = 312;
         f.status(Platform::twitch, tw);
         // 754 seconds is 12 minutes and 34 seconds, which gives the elapsed time something to
         // show. It counts from the real clock, so this text is not the same to the second in each
         // run.
         f.lc->broadcast().setStartedAt(QDateTime::currentDateTimeUtc().addSecs(-754));
         seedChat(f);
       }},
  };
  for (Appearance appearance : {Appearance::dark, Appearance::light}) {
    for (const Scene& scene : scenes) {
      WindowFixture f;
      CategoryCatalog catalog{Defaults::shared()};
      LiveCenterView::Parts parts = f.parts();
      // Both builders capture f and catalog by reference. These are declared before view and so
      // are destroyed after it, an order that has to stay.
      parts.detailsPane = [&](QWidget* p) -> QWidget* { return new DetailsPane(*f.lc, catalog, f.links, {}, p); };
      parts.chatPanel = [&](QWidget* p) -> QWidget* { return new ChatPanel(true, f.chat, f.links, {}, p); };
      // false makes window() take these parts; with the default they would be replaced and the
      // panes would be missing.
      auto view = f.window({}, parts, false);
      setWindowAppearance(view.get(), appearance);
      view->resize(1280, 780);
      view->show();
      scene.arrange(f, *view);
      // Lets the events queued by the scene's changes run before the picture is taken.
      QCoreApplication::processEvents();
      const QString name = QString::fromLatin1(scene.name) +
                           (appearance == Appearance::dark ? QStringLiteral("-koyu") : QStringLiteral("-acik"));
      pictures.insert(name, write(view.get(), name));
    }
    // The popover contents on their own.
    WindowFixture f;
    f.ready(Platform::youtube);
    f.ready(Platform::kick);
    f.lc->setRecord(true);
    seedChat(f);
    LiveSettingsPanel::Looks looks{[] { return QList<AlertLook>{{QStringLiteral("builtin:alert/kart"), QStringLiteral("Kart")}}; }, {}};
    LiveSettingsPanel settings(*f.lc, f.chat, f.links, f.defaults, looks, nullptr);
    setWindowAppearance(&settings, appearance);
    // Shown without the window behind it, the panel has to paint its own background.
    settings.setAutoFillBackground(true);
    const QString settingsName = QStringLiteral("canli-ayarlar") + (appearance == Appearance::dark ? QStringLiteral("-koyu") : QStringLiteral("-acik"));
    pictures.insert(settingsName, write(&settings, settingsName));
    // The settings picture is taken by now, so it shows the idle state. The health section below
    // needs a live phase.
    f.lc->broadcast().setPhase(LivePhase::live());
    LiveStatus yt = test::EngineFixture::ok(6000, 3);
    yt.viewers = 1240;
    yt.views = 5600;
    yt.link = QUrl(QStringLiteral("https://youtube.example/watch"));
    yt.verticalText = QStringLiteral("Canlı");
    f.status(Platform::youtube, yt);
    // A long reason on purpose: it has to fit its label, and its red letters are counted below.
    f.status(Platform::kick, test::EngineFixture::failed(QStringLiteral("Kick yayını reddetti: anahtar geçersiz")));
    // Kick has a broken chat as well, so its row shows the trouble with the stream and the one
    // with the chat together.
    HealthSection health(*f.lc, f.links, [](Platform p) -> std::optional<QString> {
      if (p == Platform::kick) return QStringLiteral("bağlantı koptu");
      return std::nullopt;
    });
    setWindowAppearance(&health, appearance);
    health.setAutoFillBackground(true);
    health.resize(380, 260);
    const QString healthName = QStringLiteral("canli-saglik") + (appearance == Appearance::dark ? QStringLiteral("-koyu") : QStringLiteral("-acik"));
    const QImage healthPicture = write(&health, healthName);
    pictures.insert(healthName, healthPicture);
    // The refused destination's reason is drawn in red under its name, the
    // second row (the first row's red logo lies above it).
    int red = 0;
    // The picture is 760 × 520, so the scan covers rows 223 to 264 and columns 76 to 531. The band
    // depends on the size set above and on the row heights, and must move with them.
    for (int y = healthPicture.height() * 43 / 100; y < healthPicture.height() * 51 / 100; ++y)
      for (int x = healthPicture.width() / 10; x < healthPicture.width() * 7 / 10; ++x) {
        const QColor c = healthPicture.pixelColor(x, y);
        // Red has to lead the stronger of the other two channels by more than 90. Grey or white
        // text has nearly equal channels and does not count.
        if (c.red() - std::max(c.green(), c.blue()) > 90) ++red;
      }
    EXPECT_GT(red, 200) << healthName.toStdString();
  }
  // These names must match the ones used above, since a name not found gives an empty image in
  // place of a picture.
  for (const char* name : {"canli-bos", "canli-hazir", "canli-geri-sayim", "canli-yayinda", "canli-ayarlar", "canli-saglik"}) {
    SCOPED_TRACE(name);
    const QImage dark = pictures.value(QString::fromLatin1(name) + "-koyu");
    const QImage light = pictures.value(QString::fromLatin1(name) + "-acik");
    EXPECT_GT(test::meanLightness(light), test::meanLightness(dark) + 40);
  }
  EXPECT_GT(test::colourDistance(pictures.value("canli-bos-koyu"), pictures.value("canli-yayinda-koyu")), 1.0);
  // Both windows are idle and share most of their look, so less distance is asked here than
  // between idle and live.
  EXPECT_GT(test::colourDistance(pictures.value("canli-bos-koyu"), pictures.value("canli-hazir-koyu")), 0.2);
}

// A tall rendition stepped down to keep its frames, in both languages and
// appearances: the card and the health row of its destination say it, the
// wide destination's do not.
TEST(WindowSnapshot, WritesASteppedDownRenditionInBothLanguages) {
  QApplication::setStyle(new StudioStyle);
  QApplication::setFont(gfx::uiFont(13));
  // The language holds for the whole process, so it is remembered here and put back at the end for
  // the tests that follow.
  const QString running = runningLanguage();
  for (const char* language : {"tr", "en"}) {
    forTesting::setRunningLanguage(QString::fromLatin1(language));
    for (Appearance appearance : {Appearance::dark, Appearance::light}) {
      WindowFixture f;
      f.ready(Platform::custom, false);
      // A vertical destination beside a wide one, so that the remark about encoding has a row
      // where it belongs and one where it must be absent.
      f.ready(Platform::instagram, false).setVertical(true);
      auto view = f.window({}, f.parts(), false);
      setWindowAppearance(view.get(), appearance);
      view->resize(1280, 780);
      view->show();
      f.lc->broadcast().setPhase(LivePhase::live());
      f.onAir(Platform::custom);
      f.onAir(Platform::instagram);
      f.status(Platform::custom, test::EngineFixture::ok(6000));
      LiveStatus tall = test::EngineFixture::ok(4000);
      // Built after the language is set, so the sentence is in this round's language; the size and
      // the preset fill the two %@ in that order.
      tall.encoding = localized("Bilgisayar yetişmiyor: kareler korunsun diye %@ daha hızlı ayarla (%@) kodlanıyor",
                                QStringLiteral("720×1280"), QStringLiteral("superfast"));
      f.status(Platform::instagram, tall);
      f.lc->broadcast().setStartedAt(QDateTime::currentDateTimeUtc().addSecs(-754));
      QCoreApplication::processEvents();
      const QString suffix = QStringLiteral("-%1-%2").arg(QString::fromLatin1(language),
                                                           appearance == Appearance::dark ? QStringLiteral("koyu") : QStringLiteral("acik"));
      (void)write(view.get(), QStringLiteral("canli-yavas") + suffix);

      HealthSection health(*f.lc, f.links, {});
      setWindowAppearance(&health, appearance);
      health.setAutoFillBackground(true);
      health.resize(380, 200);
      const QImage healthPicture = write(&health, QStringLiteral("canli-saglik-yavas") + suffix);
      // The popover sets its content at its edge: the rates, right-aligned,
      // keep a margin from it (the picture is at ratio 2).
      const QRgb ground = healthPicture.pixel(healthPicture.width() - 1, healthPicture.height() / 2);
      // The background colour was read at the right edge, halfway down. The strip checked is 2 ×
      // 16 = 32 pixels, or 16 in widget units, and a single pixel of another colour in it fails
      // the test.
      int inMargin = 0;
      for (int y = 0; y < healthPicture.height(); ++y)
        for (int x = healthPicture.width() - 2 * 16; x < healthPicture.width(); ++x)
          if (healthPicture.pixel(x, y) != ground) ++inMargin;
      EXPECT_EQ(inMargin, 0) << language;
      EXPECT_TRUE(health.rowTexts(Platform::instagram).contains(*tall.encoding)) << language;
      EXPECT_FALSE(health.rowTexts(Platform::custom).contains(*tall.encoding)) << language;
    }
  }
  forTesting::setRunningLanguage(running);
}
