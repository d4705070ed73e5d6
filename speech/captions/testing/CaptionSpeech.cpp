#include "speech/captions/testing/CaptionSpeech.h"

#include "speech/captions/CaptionRing.h"
#include "speech/captions/Captions.h"
#include "speech/silencecut/SilenceCut.h"
#include "speech/whisper/WhisperModel.h"
#include "support/Defaults.h"
#include "support/SettingsKeys.h"
#include "test/support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

using namespace Qt::StringLiterals;

namespace pellavo::test {

std::vector<float> spokenSentences(const QStringList& sentences, const QString& voice, const QString& folder) {
  std::vector<float> out;
  int n = 0;
  for (const QString& sentence : sentences) {
    const QString wav = QDir(folder).filePath(u"%1-%2.wav"_s.arg(voice).arg(++n));
    QProcess say;
    say.start(u"espeak-ng"_s, {u"-v"_s, voice, u"-s"_s, u"140"_s, u"-w"_s, wav, sentence});
    say.waitForFinished(60000);
    auto samples = SilenceCut::readMono16k(wav);
    if (!samples || samples->empty()) return {};
    out.insert(out.end(), samples->begin(), samples->end());
    out.resize(out.size() + 16000, 0.0f);
  }
  return out;
}

void playIntoRing(Captions& captions, const std::vector<float>& speech) {
  // Three seconds ahead of the recogniser, which reads at the sound's own
  // pace: it never finds the ring short in the middle of the speech (and
  // hears quiet there) when this thread is late on a busy machine, nor
  // loses the oldest sound to a full ring when it falls behind itself.
  constexpr int64_t kAhead = 3 * 48000;
  constexpr size_t kBlock = 800;  // 50 ms
  static_assert(kAhead + 3 * kBlock <= CaptionRing::kCapacity);
  // The speech begins after three reads of quiet, once the recogniser has
  // its model and reads: however long its start took, its window holds the
  // same quiet before the first word.
  const int64_t before = captions.ringReads();
  waitUntil([&] { return captions.ringReads() >= before + 3; }, 120);
  std::atomic<bool> played{false};
  std::thread mic([&] {
    std::vector<float> block;
    // The first second goes in with one write: the recogniser's read that
    // finds the speech finds its first 100 ms whole, wherever its reads
    // fall, instead of a part of them and quiet after it.
    const size_t first = std::min<size_t>(16000, speech.size());
    for (size_t at = 0; at < speech.size();) {
      const size_t to = std::min(at + (at == 0 ? first : kBlock), speech.size());
      block.clear();
      for (size_t i = at; i < to; ++i)
        for (int k = 0; k < 3; ++k) block.insert(block.end(), {speech[i], speech[i]});
      while (captions.ring().count() >= kAhead) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      captions.ring().write(block.data(), int64_t(block.size() / 2));
      at = to;
    }
    played = true;
  });
  waitUntil([&] { return played.load(); }, 120);
  mic.join();
}

bool heardToTheEnd(Captions& captions, double seconds) {
  if (seconds <= 0) seconds = kTestLimitMs / 1000.0;
  // All of it read from the ring, read after read: a recogniser that decodes
  // as it reads takes each read in before the next one, and a loaded machine
  // may take long over each, so `seconds` bounds one read and not the whole
  // backlog. Then a feed after the last read whose results hold everything
  // read before it.
  while (captions.ring().count() > 0) {
    const int64_t reads = captions.ringReads();
    if (!waitUntil([&] { return captions.ring().count() == 0 || captions.ringReads() > reads; }, seconds))
      return false;
  }
  const int64_t read = captions.ringReads();
  if (!waitUntil([&] { return captions.heardThrough() >= read; }, seconds)) return false;
  // Its results were handed to the main thread before it said so.
  QCoreApplication::processEvents();
  return true;
}

void markWhisperReady(const QString& modelFolder, Defaults& defaults, const QString& supportFolder,
                      const QString& variant) {
  (void)writeSetting(defaults, keys::transcribeWhisperModel, variant);
  const QString marker = WhisperModel::markerURL(defaults, supportFolder);
  QDir().mkpath(QFileInfo(marker).path());
  QFile m(marker);
  if (m.open(QIODevice::WriteOnly))
    m.write(QJsonDocument(QJsonObject{{u"folder"_s, modelFolder}, {u"gpu"_s, false}}).toJson(QJsonDocument::Compact));
}

std::unique_ptr<WhisperModel> readyWhisperModel(const QString& modelFolder, Defaults& defaults,
                                                const QString& supportFolder, const QString& variant) {
  markWhisperReady(modelFolder, defaults, supportFolder, variant);
  WhisperModel::Options o;
  o.engine = std::make_shared<OnnxWhisperEngine>(HubAccess{});
  o.supportFolder = supportFolder;
  o.defaults = &defaults;
  return std::make_unique<WhisperModel>(std::move(o));
}

}  // namespace pellavo::test
