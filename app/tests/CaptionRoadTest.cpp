// The user's road to Turkish captions, through the studio's own wiring:
// "Türkçe" chosen in Settings › General and the studio restarted from there,
// with the speech model ready, a new caption layer on a scene makes the
// captions listen in Turkish, and spoken Turkish comes out as Turkish words
// drawn on the program; choosing English as the translation target then
// draws English lines under them. Two things are stood in for: the
// microphone (the test plays espeak-ng's speech into the caption ring) and
// the restart, which starts the studio again in this process, since a new
// process would not be the test's.

#include "app/content/StudioContent.h"
#include "app/settings/GeneralSettings.h"
#include "app/settings/SettingsServices.h"
#include "app/tests/StudioWiringOnce.h"
#include "engine/renderer/SceneRenderer.h"
#include "engine/sceneedits/NewLayers.h"
#include "engine/switcher/Switcher.h"
#include "platform/MediaClock.h"
#include "platform/picture/PictureRenderer.h"
#include "speech/captions/CaptionFeed.h"
#include "speech/captions/Captions.h"
#include "speech/captions/testing/CaptionSpeech.h"
#include "speech/whisper/WhisperModel.h"
#include "speech/whisper/testing/TestModel.h"
#include "support/Localized.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"

#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace pellavo::test {
namespace {

constexpr int kW = 1920, kH = 1080;

// How many pixels of the caption layer's band differ between two program frames.
int changedInBand(const QImage& a, const QImage& b) {
  int n = 0;
  for (int y = int(kH * 0.70); y < kH; y += 2)
    for (int x = 0; x < kW; x += 2) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 60) ++n;
    }
  return n;
}

TEST(CaptionRoadTest, TurkishWordsOnTheProgramThenEnglishLines) {
  NEED_TINY_MODEL(cache);
  {
    SettingsServices& neighbours = settingsServices();
    bool restarted = false;
    // What a restart leaves for the studio's start: the language stored, taken up.
    neighbours.relaunch = [&] {
      forTesting::setRunningLanguage(appLanguage());
      applyAppLanguage();
      restarted = true;
    };
    GeneralSettings general(neighbours);
    QComboBox* picker = general.languagePicker();
    ASSERT_GE(picker->findText(u"Türkçe"_s), 0);
    picker->setCurrentIndex(picker->findText(u"Türkçe"_s));
    ASSERT_TRUE(general.restartButton()->isVisibleTo(&general)) << "no restart offered for the new language";
    general.restartButton()->click();
    ASSERT_TRUE(restarted);
  }
  ASSERT_EQ(runningLanguage(), u"tr"_s);
  // Under small's name: the translate task is offered only with a model that translates well.
  markWhisperReady(cache, Defaults::shared(), WhisperModel::defaultSupportFolder(), u"openai/whisper-small"_s);
  wireStudioOnce();
  Captions& captions = wiredModels().captions;
  // No language chosen yet: the interface's, since the model can hear it.
  EXPECT_EQ(captions.language(), u"tr_TR"_s);
  captions.labInput = true;

  std::unique_ptr<SwitcherModel> model = wiredParts().makeSwitcher();
  Switcher& sw = static_cast<SwitcherAdapter&>(*model).switcher();
  ASSERT_FALSE(sw.sceneList().scenes().empty());
  StudioScene scene = sw.sceneList().scenes().front();
  const StudioScene bare = scene;
  scene.layers.push_back(newlayers::caption(scene.layers));
  sw.sceneList().updateScene(scene);
  EXPECT_TRUE(captions.hasLayers());
  ASSERT_TRUE(waitUntil([&] { return captions.state().is<Captions::State::Listening>(); }, 120))
      << captions.state().describe().toStdString();

  QTemporaryDir dir;
  const std::vector<float> speech = spokenSentences(
      {u"merhaba arkadaşlar bugün yeni bir yayınla karşınızdayım"_s, u"şimdi haritanın kuzeyine doğru ilerliyoruz"_s},
      u"tr"_s, dir.path());
  ASSERT_FALSE(speech.empty()) << "espeak-ng gave no sound";
  SceneRenderer renderer;
  PictureRenderer pictures(WorkingSpace::srgb, 1);
  // A row fades in over its first 0.4 s: the frame judged is drawn after
  // one that began the showing.
  auto program = [&](const StudioScene& s) {
    const double now = MediaClock::now();
    (void)pictures.renderImage(renderer.render(s, false, kW, kH, now), RectF{0, 0, kW, kH});
    return pictures.renderImage(renderer.render(s, false, kW, kH, now + 0.5), RectF{0, 0, kW, kH});
  };
  playIntoRing(captions, speech);
  ASSERT_TRUE(waitUntil([&] { return !CaptionFeed::shared().snapshot().segments.isEmpty(); }, 20));
  const CaptionSnapshot heard = CaptionFeed::shared().snapshot();
  EXPECT_TRUE(heard.segments.join(u' ').contains(QRegularExpression(u"[ğüşıöçİ]"_s)))
      << heard.segments.join(u" | "_s).toStdString();
  const QImage without = program(bare);
  const QImage speechOnly = program(scene);
  EXPECT_GT(changedInBand(without, speechOnly), 2000) << "no caption drawn on the program";
  if (qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS")) speechOnly.save(qEnvironmentVariable("PELLAVO_SNAPSHOTS") + u"/altyazi-program-tr.png"_s);

  // "İngilizce" chosen in the inspector's translation menu.
  using TS = Captions::TranslationState;
  test::LogCapture log;
  captions.setTranslateTo(u"en"_s);
  ASSERT_TRUE(waitUntil([&] { return captions.translation().is<TS::Ready>(); }, 30));
  playIntoRing(captions, speech);
  // Every chunk translated, or the first that could not be: a failed chunk
  // gets no translation, so the lines alone would not show it.
  auto failing = [&] {
    const TS state = captions.translation();
    const auto* ready = std::get_if<TS::Ready>(&state.v);
    return !ready || !ready->problem.isEmpty() || log.contains(u"[altyazı] çeviri hatası"_s);
  };
  ASSERT_TRUE(waitUntil([&] {
    const CaptionSnapshot s = CaptionFeed::shared().snapshot();
    return failing() || (s.live.isEmpty() && !s.trChunks.isEmpty() && s.trChunks.size() == s.chunks.size());
  }, 30));
  const CaptionSnapshot translated = CaptionFeed::shared().snapshot();
  const QString lines = translated.trChunks.join(u" | "_s);
  EXPECT_FALSE(failing()) << log.text().right(2000).toStdString();
  const TS state = captions.translation();
  const auto* ready = std::get_if<TS::Ready>(&state.v);
  EXPECT_TRUE(ready && ready->problem.isEmpty()) << (ready ? ready->problem.toStdString() : "not ready");
  for (qsizetype i = 0; i < translated.trChunks.size(); ++i)
    EXPECT_FALSE(translated.trChunks[i].isEmpty()) << "chunk " << i << ": " << translated.chunks[i].toStdString();
  EXPECT_FALSE(lines.contains(QRegularExpression(u"[ğüşıöçĞÜŞİÖÇ]"_s))) << lines.toStdString();
  // The translation row is drawn beneath the speech: the band holds more.
  const QImage both = program(scene);
  if (qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS")) both.save(qEnvironmentVariable("PELLAVO_SNAPSHOTS") + u"/altyazi-program-tr-en.png"_s);
  EXPECT_GT(changedInBand(speechOnly, both), 2000) << lines.toStdString();
  captions.setTranslateTo(QString());
  sw.sceneList().updateScene(bare);
  EXPECT_FALSE(captions.hasLayers());
}

}  // namespace
}  // namespace pellavo::test
