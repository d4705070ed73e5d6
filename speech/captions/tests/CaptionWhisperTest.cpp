// Captions in a language pocketsphinx lacks, on the real whisper-tiny: the
// model is fetched from a hub stand-in by the model manager while the state
// shows the download, then Turkish speech played into the caption ring at
// the microphone's pace comes out of the feed as its words, in order.

#include "speech/captions/CaptionFeed.h"
#include "speech/captions/Captions.h"
#include "speech/silencecut/SilenceCut.h"
#include "speech/whisper/WhisperModel.h"
#include "speech/whisper/testing/HubStandIn.h"
#include "speech/whisper/testing/TestModel.h"
#include "support/Defaults.h"
#include "support/EditDistance.h"
#include "test/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace Qt::StringLiterals;
using pellavo::test::waitUntil;

namespace pellavo {
namespace {

const QString kScript =
    u"merhaba arkadaşlar bugün yeni bir yayınla karşınızdayım. söylediğim her şey ekranda anında yazıya dönüşüyor."_s;

// The words of a text without case or punctuation.
QStringList plainWords(const QString& text) {
  QString t = text.toLower();
  t.replace(QRegularExpression(u"[^\\w\\s]"_s, QRegularExpression::UseUnicodePropertiesOption), u" "_s);
  return t.split(u' ', Qt::SkipEmptyParts);
}

// How many of `script`'s words were heard in the script's order. The tiny
// model spells a synthetic voice loosely and splits or joins words, so a
// word counts when a heard word, or two heard together, differ from it in
// at most half of its letters.
int inOrder(const QStringList& script, const QStringList& heard) {
  int found = 0;
  qsizetype at = 0;
  for (const QString& w : script) {
    const int allowed = int(w.size()) / 2;
    for (qsizetype i = at; i < heard.size(); ++i) {
      const bool one = editDistance(w, heard[i]) <= allowed;
      const bool two = i + 1 < heard.size() && editDistance(w, QString(heard[i] + heard[i + 1])) <= allowed;
      if (one || two) {
        ++found;
        at = i + (two && !one ? 2 : 1);
        break;
      }
    }
  }
  return found;
}

// espeak-ng's Turkish at 16 kHz, sentence by sentence with the pause of a
// speaker between them, and a second of quiet after the last.
std::vector<float> spokenTurkish(const QTemporaryDir& dir) {
  std::vector<float> out;
  int n = 0;
  for (const QString& sentence : kScript.split(u". "_s)) {
    const QString wav = dir.filePath(u"tr-%1.wav"_s.arg(++n));
    QProcess say;
    say.start(u"espeak-ng"_s, {u"-v"_s, u"tr"_s, u"-s"_s, u"140"_s, u"-w"_s, wav, sentence});
    say.waitForFinished(60000);
    auto samples = SilenceCut::readMono16k(wav);
    if (!samples || samples->empty()) return {};
    out.insert(out.end(), samples->begin(), samples->end());
    out.resize(out.size() + 16000, 0.0f);
  }
  return out;
}

TEST(CaptionWhisperTest, TurkishIsHeardInOrderOnceTheMissingModelIsFetched) {
  NEED_TINY_MODEL(cache);
  QTemporaryDir dir;
  const std::vector<float> speech = spokenTurkish(dir);
  ASSERT_FALSE(speech.empty()) << "espeak-ng gave no sound";

  hubtest::HubStandIn hub;
  std::map<QString, QByteArray> files;
  for (const QString& name : whisperModelFiles()) {
    QFile f(QDir(cache).filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    files[name] = f.readAll();
  }
  hub.serve(u"openai/whisper-tiny"_s, files);
  Defaults defaults(dir.filePath(u"defaults.json"_s), {});
  (void)defaults.set(u"transcribe.whisper.model"_s, u"openai/whisper-tiny"_s);
  HubAccess access;
  access.endpoint = hub.endpoint();
  WhisperModel::Options o;
  o.engine = std::make_shared<OnnxWhisperEngine>(access);
  o.supportFolder = dir.filePath(u"support"_s);
  o.defaults = &defaults;
  WhisperModel model(std::move(o));
  ASSERT_NE(model.state().phase, WhisperModel::Phase::ready);

  CaptionFeed feed;
  Captions::Services links;
  links.speechModel = &model;
  QStringList voices;
  links.hearVoice = [&voices](const QString& text) { voices << text; };
  Captions captions(feed, std::move(links));
  captions.labInput = true;
  captions.setLanguage(u"tr_TR"_s);
  std::vector<Captions::State> states{captions.state()};
  QObject::connect(&captions, &Captions::changed, [&] {
    if (states.empty() || !(states.back() == captions.state())) states.push_back(captions.state());
  });
  captions.setHasLayers(true);
  ASSERT_TRUE(waitUntil([&] { return captions.state().is<Captions::State::Listening>() ||
                                     captions.state().is<Captions::State::Failed>(); },
                        600))
      << captions.state().describe().toStdString();
  ASSERT_TRUE(captions.state().is<Captions::State::Listening>()) << captions.state().describe().toStdString();
  QStringList seen;
  for (const Captions::State& s : states) seen << s.describe();
  ASSERT_GE(states.size(), 4u) << seen.join(u' ').toStdString();
  EXPECT_TRUE(states[0].is<Captions::State::Off>()) << seen.join(u' ').toStdString();
  EXPECT_TRUE(states[1].is<Captions::State::Preparing>()) << seen.join(u' ').toStdString();
  EXPECT_TRUE(states[2].is<Captions::State::Downloading>()) << seen.join(u' ').toStdString();
  EXPECT_EQ(model.state().phase, WhisperModel::Phase::ready);

  // The microphone's pace: 50 ms of 48 kHz stereo at a time.
  std::atomic<bool> played{false};
  std::thread mic([&] {
    std::vector<float> block;
    for (size_t at = 0; at < speech.size(); at += 800) {
      block.clear();
      for (size_t i = at; i < std::min(at + 800, speech.size()); ++i)
        for (int k = 0; k < 3; ++k) block.insert(block.end(), {speech[i], speech[i]});
      captions.ring().write(block.data(), int64_t(block.size() / 2));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    played = true;
  });
  const QStringList script = plainWords(kScript);
  auto finalWords = [&] { return plainWords(feed.snapshot().segments.join(u' ')); };
  waitUntil([&] { return played.load(); }, 60);
  mic.join();
  // The quiet after the speech settles the last window.
  waitUntil([&] { return feed.snapshot().live.isEmpty() && !finalWords().isEmpty(); }, 15);
  const QStringList heard = finalWords();
  // The tiny model mishears much of a synthetic Turkish voice; a third of the words must come, in order.
  EXPECT_GE(inOrder(script, heard), script.size() / 3) << heard.join(u' ').toStdString();
  EXPECT_FALSE(voices.isEmpty());
  captions.setHasLayers(false);
}

}  // namespace
}  // namespace pellavo
