// A voice phrase in Turkish fires its moment through the whole road: spoken
// Turkish in the caption ring, the captions' Whisper recogniser on the real
// whisper-tiny, each result handed to the moment centre's voice phrases,
// with no caption layer anywhere (the moments alone make the captions listen).

#include "onair/moments/center/MomentCenter.h"
#include "onair/moments/center/MomentTriggers.h"
#include "speech/captions/CaptionFeed.h"
#include "speech/captions/Captions.h"
#include "speech/captions/testing/CaptionSpeech.h"
#include "speech/whisper/WhisperModel.h"
#include "speech/whisper/testing/TestModel.h"
#include "support/Defaults.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using pellavo::test::waitUntil;

namespace pellavo {
namespace {

TEST(MomentVoiceTest, ATurkishPhraseSpokenIntoTheCaptionsFiresItsMoment) {
  NEED_TINY_MODEL(cache);
  QTemporaryDir dir;
  const std::vector<float> speech = test::spokenSentences(
      {u"şimdi haritanın kuzeyine doğru ilerliyoruz"_s, u"yarın akşam saat sekizde tekrar buradayız"_s}, u"tr"_s,
      dir.path());
  ASSERT_FALSE(speech.empty()) << "espeak-ng gave no sound";

  Defaults defaults(dir.filePath(u"defaults.json"_s), {});
  MomentLibrary library(dir.path());
  Moment m;
  m.id = u"harita"_s;
  m.title = u"HARİTA"_s;
  m.duration = 1;
  // Both forms, as a user writes a phrase with its endings: whisper-tiny hears
  // espeak's Turkish loosely, and which form comes out depends on where its
  // streaming windows fall, which depends on how busy the machine is.
  m.phrase = u"haritanın, harita"_s;
  MomentLibrary::Entry e;
  e.id = m.id;
  e.origin = SceneOrigin{u"local.deneme"_s, u"1"_s, u"moments/harita"_s, u"r"_s};
  e.folder = dir.path();
  library.installLoaded(e, m, false);
  MomentEngine::Engine engine{false, [&](const QString& id) { return library.moment(id); }};
  std::unique_ptr<MomentCenter> center;
  MomentTriggers triggers(defaults, MomentTriggers::Services{[&](const QString& id) { return library.moment(id); },
                                                             [&](const QString& id) { center->fire(id); },
                                                             [] { return false; },
                                                             {}});
  MomentCenter::Services links;
  links.engine = &engine;
  links.library = &library;
  links.defaults = &defaults;
  links.triggers = [&] { return &triggers; };
  links.monitorChosen = [] { return false; };
  links.playLocally = [](bool) {};
  links.effectVolume = [](float) {};
  center = std::make_unique<MomentCenter>(links);

  const std::unique_ptr<WhisperModel> model = test::readyWhisperModel(cache, defaults, dir.filePath(u"support"_s));
  CaptionFeed feed;
  Captions::Services hooks;
  hooks.hearVoice = [&](const QString& text) { center->heard(text); };
  Captions captions(feed, *model, std::move(hooks));
  captions.labInput = true;
  captions.setLanguage(u"tr_TR"_s);

  center->start();
  center->setVoice(true);
  // What the moments' voice setting tells the captions, as the studio wires it.
  captions.setTriggerListening(center->voice());
  ASSERT_TRUE(waitUntil([&] { return captions.state().is<Captions::State::Listening>(); }))
      << captions.state().describe().toStdString();
  test::LogCapture log;
  test::playIntoRing(captions, speech);
  EXPECT_TRUE(waitUntil([&] { return log.contains(u"[an] sesle: HARİTA"_s); }))
      << feed.snapshot().segments.join(u" | "_s).toStdString();
  EXPECT_EQ(log.count(u"[an] sesle: "_s), 1);
  captions.setTriggerListening(false);
}

}  // namespace
}  // namespace pellavo
