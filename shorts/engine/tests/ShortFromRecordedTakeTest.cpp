// A short made the way a newcomer makes one on the first evening: the
// newcomer's scene (a camera, a test pattern, a playing video file, a name
// tag and a live-captions layer) on the running frame engine, real people's
// speech played into a microphone on a private sound server, the studio's
// own recording, whisper-tiny writing the take down, the on-device finder,
// then the short made, prepared and exported as the editor does; in English
// and in Turkish. Its frames hold the video and the name tag and no band of
// rows darker than the scene's own darkest; its captions say what the take's
// transcript says over the same stretch, from a sentence's start to a
// sentence's end; no opening title repeats a word of it. With the take's
// sources removed, the short of its program picture has no band either.

#include "shorts/engine/ShortsCenter.h"

#include "audio/devices/tests/PulseDaemon.h"
#include "audio/engine/AudioCenter.h"
#include "editor/document/EditorDocument.h"
#include "editor/export/EditorExport.h"
#include "editor/render/EditorRendererServices.h"
#include "editor/render/testing/DrawnEditor.h"
#include "editor/silence/SilenceCutter.h"
#include "engine/compositor/Compositor.h"
#include "engine/frames/FrameStore.h"
#include "engine/recording/RecordCenter.h"
#include "engine/sceneedits/testing/NewcomerScene.h"
#include "engine/vertical/AutoFramer.h"
#include "platform/MediaClock.h"
#include "output/encoder/LiveOutput.h"
#include "output/rtmp/testing/Peers.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "shorts/captions/ShortCaptions.h"
#include "shorts/preview/ShortPreviewModel.h"
#include "output/takes/TakeFormat.h"
#include "speech/whisper/WhisperModel.h"
#include "speech/whisper/testing/TestModel.h"
#include "support/Defaults.h"
#include "support/JsonFile.h"
#include "support/Localized.h"
#include "test/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace pellavo;
using namespace pellavo::shorts;
using mediatest::runTool;
using test::waitUntil;
using pellavo::testing::haveProgram;

namespace {

class NoFaces : public FaceFinder {
 public:
  std::vector<VerticalLayout::Face> find(const PixelBuffer&) override { return {}; }
};

class Burned final : public EditorRendererServices::CaptionDrawer {
 public:
  Burned(const std::vector<SilenceCut::Span>& words, const std::optional<QString>& language,
         const EditorEdit::CaptionStyle& style)
      : captions_(words, language, style) {}
  std::optional<Picture> drawPhrase(double time, double width, double height) override {
    return captions_.drawPhrase(time, width, height);
  }

 private:
  ShortCaptions captions_;
};

// Sentences of real people, one after the other with a short pause, as one
// 48 kHz stereo file for the sound server; its length in seconds.
std::optional<double> speechFile(const QStringList& clips, const QString& out) {
  QStringList args{"-v", "error", "-y"};
  QString graph;
  for (qsizetype i = 0; i < clips.size(); ++i) {
    args << "-i" << clips[i];
    graph += QStringLiteral("[%1:a]aresample=48000,apad=pad_dur=0.6[a%1];").arg(i);
  }
  for (qsizetype i = 0; i < clips.size(); ++i) graph += QStringLiteral("[a%1]").arg(i);
  graph += QStringLiteral("concat=n=%1:v=0:a=1,pan=stereo|c0=c0|c1=c0[out]").arg(clips.size());
  args << "-filter_complex" << graph << "-map" << "[out]" << out;
  if (!runTool("ffmpeg", args, nullptr, 120000)) return std::nullopt;
  const auto probed = runTool("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", out});
  if (!probed) return std::nullopt;
  return probed->trimmed().toDouble();
}

QImage frameAt(const QString& video, double t, const QString& png) {
  if (!runTool("ffmpeg", {"-v", "error", "-y", "-ss", QString::number(t), "-i", video, "-frames:v", "1", png}))
    return {};
  return QImage(png).convertToFormat(QImage::Format_RGB32);
}

double rowMean(const QImage& image, int y) {
  double sum = 0;
  for (int x = 0; x < image.width(); ++x) sum += qGray(image.pixel(x, y));
  return sum / image.width();
}

// The darkest row of the scene as any upright window of it shows it: a short
// may show that much dark of the scene's own, a band of black is darker.
double darkestRow(const QImage& image) {
  const int w = std::max(1, int(image.height() * 9.0 / 16.0));
  double least = 255;
  for (int left = 0; left + w <= image.width(); left += std::max(1, (image.width() - w) / 20))
    for (int y = 0; y < image.height(); ++y) {
      double sum = 0;
      for (int x = left; x < left + w; ++x) sum += qGray(image.pixel(x, y));
      least = std::min(least, sum / w);
    }
  return least;
}

// The most rows in a row darker than `floor`: a band of them, where the
// captions' outlines darken a row or two.
int darkBand(const QImage& image, double floor) {
  int longest = 0, run = 0;
  for (int y = 0; y < image.height(); ++y) {
    run = rowMean(image, y) < floor ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

int countPixels(const QImage& image, const std::function<bool(QRgb)>& is) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += is(image.pixel(x, y));
  return n;
}

// The newcomer's video: its blue ground, and the name tag's red plate.
bool isVideoBlue(QRgb p) {
  return std::abs(qRed(p) - 0x40) < 12 && std::abs(qGreen(p) - 0x50) < 12 && std::abs(qBlue(p) - 0x80) < 12;
}
bool isTagRed(QRgb p) { return qRed(p) > 140 && qGreen(p) < 100 && qBlue(p) < 100; }

QString bare(const QString& word) {
  QString out;
  for (const QChar c : word.toCaseFolded())
    if (c.isLetterOrNumber() || c == QLatin1Char('\'')) out += c;
  return out;
}

QStringList wordsOf(const std::vector<SilenceCut::Span>& words) {
  QStringList out;
  for (const SilenceCut::Span& w : words)
    if (w.text)
      if (const QString b = bare(*w.text); !b.isEmpty()) out << b;
  return out;
}

// Word error rate of `heard` against `reference`, 0 to 1 and over.
double wordErrors(const QStringList& reference, const QStringList& heard) {
  std::vector<size_t> row(size_t(heard.size()) + 1);
  for (size_t j = 0; j < row.size(); ++j) row[j] = j;
  for (qsizetype i = 1; i <= reference.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = size_t(i);
    for (qsizetype j = 1; j <= heard.size(); ++j) {
      const size_t above = row[size_t(j)];
      row[size_t(j)] = std::min({above + 1, row[size_t(j) - 1] + 1,
                                 diagonal + (reference[i - 1] == heard[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return reference.isEmpty() ? 0 : double(row.back()) / double(reference.size());
}

bool endsSentence(const QString& word) {
  const QString w = word.trimmed();
  return w.endsWith(QLatin1Char('.')) || w.endsWith(QLatin1Char('!')) || w.endsWith(QLatin1Char('?'));
}

// The transcript's words with their times, the chosen stretch bracketed: a
// bound that is no sentence's shows where it fell and what gap was there.
std::string timedWords(const std::vector<SilenceCut::Span>& words, double start, double end) {
  QString out;
  bool opened = false, closed = false;
  for (const SilenceCut::Span& w : words) {
    if (!w.text) continue;
    if (!opened && w.end > start) out += QStringLiteral("[%1 ").arg(start, 0, 'f', 2), opened = true;
    if (!closed && w.start >= end) out += QStringLiteral("%1] ").arg(end, 0, 'f', 2), closed = true;
    out += QStringLiteral("%1(%2-%3) ").arg(w.text->trimmed()).arg(w.start, 0, 'f', 2).arg(w.end, 0, 'f', 2);
  }
  if (!closed) out += QStringLiteral("%1]").arg(end, 0, 'f', 2);
  return out.toStdString();
}

TEST(ShortFromRecordedTake, TheNewcomersShortKeepsTheScenesLayersAndItsWords) {
  FrameStore frames;
  if (!haveProgram("ffmpeg") || !haveProgram("paplay")) GTEST_SKIP() << "ffmpeg or paplay missing";
  NEED_TINY_MODEL(tiny);
  NEED_SPEECH_SAMPLES(samples);
  // English read-book sentences, and the Turkish one said three times: a short needs twelve seconds.
  struct Speech {
    const char* language;
    QString locale;
    QStringList clips;
  };
  const QDir clips(QDir(samples).filePath("clips/en"));
  QStringList english;
  for (const QString& name : clips.entryList({"*.wav"}, QDir::Files, QDir::Name)) english << clips.filePath(name);
  ASSERT_GE(english.size(), 6) << "too few English sentences";
  const QString turkish = QDir(samples).filePath("turkish.wav");
  const Speech speeches[] = {{"en", QStringLiteral("en_US"), english},
                             {"tr", QStringLiteral("tr_TR"), {turkish, turkish, turkish}}};

  auto pulse = PulseDaemon::start(&why);
  ASSERT_TRUE(pulse) << why.toStdString();
  ASSERT_GE(pulse->loadModule("module-null-sink", "sink_name=mic rate=48000"), 0);
  // Kept to the process's end as the studio keeps its own: audio threads may still reach it.
  static AudioCenter* mixer = new AudioCenter(Defaults::shared());
  AudioCenter& audio = *mixer;
  audio.startWhenReady();
  ASSERT_TRUE(waitUntil([&] { return audio.started() && audio.channel("mic.monitor"); }));
  AudioChannel* mic = audio.channel("mic.monitor");
  ChannelSettings on = mic->settings();
  on.enabled = true;
  audio.changeSettings(mic, on);
  ASSERT_TRUE(waitUntil([&] { return mic->running(); }));

  for (const Speech& sp : speeches) {
    SCOPED_TRACE(sp.language);
    const QString name = QString::fromLatin1(sp.language);
    forTesting::setRunningLanguage(sp.language);
    QTemporaryDir dir;
    const QString speech = dir.filePath("speech.wav");
    const std::optional<double> spoken = speechFile(sp.clips, speech);
    ASSERT_TRUE(spoken) << "the speech samples could not be joined";
    [&] {
    const QString video = dir.filePath("Tanıtım.mp4");
      ASSERT_TRUE(pellavo::testing::makeNewcomerVideo(video));
      const pellavo::testing::NewcomerScene newcomer = pellavo::testing::newcomerScene(video);
      FrameStore store;
      pellavo::testing::NewcomerSources sources(store);

      LiveOutput output;  // where the engine finds the recording's encoder
      Compositor::Options options;
      options.output = &output;
      options.store = &store;
      Compositor engine(std::move(options));
      CompositorState state;
      state.program = newcomer.scene;
      state.renderPreview = false;
      engine.setState(state);
      engine.start();

      RecordServices n;
      n.defaultFolder = [&dir] { return dir.filePath("Pellavo"); };
      // The microphone alone: the private server's own output, silent, is no speaker's lane.
      n.audioChannels = [&audio] {
        std::vector<RecordAudioChannel> channels = runningMixerChannels(audio);
        std::erase_if(channels, [](const RecordAudioChannel& c) { return c.id != QLatin1String("mic.monitor"); });
        return channels;
      };
      n.sound = audio.heldLiveTap();
      n.engine = [&engine] { return &engine; };
      n.output = &output;
      n.frames = &store;
      RecordCenter recorder(n, Defaults::shared());
      recorder.setKeepSources(true);
      recorder.startRecording();
      ASSERT_TRUE(recorder.isRecording()) << recorder.notice().value_or("").toStdString();
      const QString take = *recorder.folder();
      auto playing = pulse->launch("paplay", {"--device=mic", speech});
      ASSERT_TRUE(playing);
      ASSERT_TRUE(playing->waitForFinished(int(*spoken * 1000) + 60000)) << "the speech did not play out";
      const double played = MediaClock::now();
      // A moment of room sound after the last word, counted on the clock the take keeps.
      EXPECT_TRUE(waitUntil([&] { return MediaClock::now() - played >= 1.0; }));
      recorder.stop();
      ASSERT_TRUE(waitUntil([&] { return !recorder.busy(); }));
      engine.stop();

      // The take as the editor opens it, its shorts found on whisper-tiny's words.
      const editortest::DrawnEditor drawn;
      EditorRendererServices renderer;
      renderer.scenes = &drawn.scenes;
      // The words the export burns in, as the renderer hands them to the caption drawer.
      std::vector<SilenceCut::Span> burned;
      renderer.captions = [&burned](const std::vector<SilenceCut::Span>& words, const std::optional<QString>& language,
                                    const EditorEdit::CaptionStyle& style) {
        if (!words.empty()) burned = words;
        return std::unique_ptr<EditorRendererServices::CaptionDrawer>(std::make_unique<Burned>(words, language, style));
      };
      EditorLibraries libraries;
      libraries.renderer = &renderer;
      auto doc = EditorDocument::open(take, libraries);
      ASSERT_TRUE(doc);

      QTemporaryDir home;
      Defaults defaults{QDir(home.path()).filePath("defaults.json"), {}};
      Defaults models{QDir(home.path()).filePath("models.json"), {}};
      (void)models.set(QStringLiteral("transcribe.whisper.model"), QStringLiteral("openai/whisper-tiny"));
      {
        QFile marker(WhisperModel::markerURL(models, home.path()));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        marker.write(QJsonDocument(QJsonObject{{"folder", tiny}, {"gpu", false}}).toJson(QJsonDocument::Compact));
      }
      OnnxWhisperEngine whisper{HubAccess{}};
      ShortsCenter::Environment env{&defaults, [] { return std::vector<ShortEngine>{ShortEngine::device}; }, [] {},
                                    {QStringLiteral("pellavo")}, {}, {}, {}, {}};
      ShortsCenter center(*doc, env);
      center.setEngine(ShortEngine::device);
      center.openFolder = [](const QString&) {};
      center.captionLanguage = [locale = sp.locale] { return locale; };
      center.faceFinders = []() -> std::unique_ptr<FaceFinder> { return std::make_unique<NoFaces>(); };
      center.speechSide.modelBusy = [] { return false; };
      center.speechSide.language = [locale = sp.locale] { return locale; };
      center.speechSide.tools = [&] {
        SilenceCutter::Tools tools;
        tools.whisperKey = [&](const QString& locale) { return WhisperModel::textKey(models, home.path(), locale); };
        tools.whisperTranscribe = [&](const QString& wav, const QString& locale, const SilenceCut::ProgressFn& progress) {
          return WhisperModel::transcribe(whisper, models, home.path(), wav, locale, progress);
        };
        return tools;
      };
      center.setColdOpen(false);
      center.length = ShortFinder::Length::short_;
      center.run();
      ASSERT_TRUE(waitUntil([&] { return center.state.kind != ShortsState::Kind::working; }));
      ASSERT_EQ(center.state.kind, ShortsState::Kind::done) << center.state.text.toStdString();
      ASSERT_FALSE(center.results.empty());
      const std::vector<SilenceCut::Span> transcript = center.words;
      const ShortFinder::Candidate chosen = center.results.front();
      // The length the list and the card give, before anything is made.
      const double shown = center.madeLength(chosen);
      ShortPreviewModel preview{frames};
      center.loadPreview(preview, chosen);
      ASSERT_TRUE(waitUntil([&] { return preview.ready(); }));

      (void)center.make(chosen, false);
      ASSERT_TRUE(waitUntil([&] { return center.making.isEmpty(); }));
      auto made = EditorDocument::open(center.made.value(chosen.id), libraries);
      ASSERT_TRUE(made);
      // Prepared as the editor prepares a short on its first opening, its pauses cut.
      {
        SilenceCutter cutter(*made, defaults, {});
        made->operations().setSilence(&cutter);
        made->operations().prepareShort();
        made->operations().setSilence(nullptr);
      }
      const QString out = dir.filePath("short.mp4");
      EditorExport exporting;
      exporting.start(*made, out, ExportJob::Codec::h264, QSize(540, 960));
      ASSERT_TRUE(waitUntil([&] { return !exporting.running(); }));
      ASSERT_TRUE(exporting.finished());
      // One length: the list's, the player's end and the exported file's.
      const auto probed = runTool("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                              "stream=duration", "-of", "csv=p=0", out});
      ASSERT_TRUE(probed);
      double pieces = 0;
      for (const auto& [a, b] : chosen.pieceRanges()) pieces += b - a;
      EXPECT_LT(shown, pieces) << "the take's pauses are cut from the short";
      EXPECT_NEAR(preview.duration(), shown, 1.0 / 30) << "the player's end";
      EXPECT_NEAR(probed->trimmed().toDouble(), shown, 2.0 / 30) << "the export's length";

      // Its words: the transcript's over the short's stretch, from a sentence's
      // first word to a sentence's last. The take's own first and last words
      // bound a sentence as a mark does: whisper-tiny now and then leaves the
      // take's last sentence without its mark, and no later word is left there
      // for the short to reach.
      std::vector<SilenceCut::Span> within;
      for (const SilenceCut::Span& w : transcript)
        if (w.text && w.end > chosen.start && w.start < chosen.end) within.push_back(w);
      ASSERT_FALSE(within.empty());
      const auto first = std::find_if(transcript.begin(), transcript.end(),
                                      [&](const SilenceCut::Span& w) { return w.start == within.front().start; });
      EXPECT_TRUE(first == transcript.begin() || endsSentence(*std::prev(first)->text))
          << "starts inside a sentence: " << within.front().text->toStdString() << "\n"
          << timedWords(transcript, chosen.start, chosen.end);
      const auto isWord = [](const SilenceCut::Span& w) { return w.text && !w.text->trimmed().isEmpty(); };
      const auto last = std::find_if(transcript.rbegin(), transcript.rend(),
                                     [&](const SilenceCut::Span& w) { return w.start == within.back().start; });
      const bool takesLast = std::none_of(last.base(), transcript.end(), isWord);
      EXPECT_TRUE(takesLast || endsSentence(*within.back().text))
          << "ends inside a sentence: " << within.back().text->toStdString() << "\n"
          << timedWords(transcript, chosen.start, chosen.end);
      // What the export burns in, every word of it in a phrase that shows.
      const QStringList heard = wordsOf(burned), said = wordsOf(within);
      EXPECT_LE(wordErrors(said, heard), 0.05) << "captions: " << heard.join(' ').toStdString()
                                               << "\ntranscript: " << said.join(' ').toStdString();
      const ShortCaptions phrasing(burned, sp.locale,
                                   made->edit().captionStyle.value_or(EditorEdit::CaptionStyle{}));
      size_t phrased = 0;
      for (const ShortCaptions::Phrase& phrase : phrasing.phrases()) phrased += phrase.words.size();
      EXPECT_EQ(phrased, size_t(std::count_if(burned.begin(), burned.end(), [](const SilenceCut::Span& w) {
                  return w.text && !w.text->trimmed().isEmpty();
                })))
          << "words no phrase shows";
      // No opening title says a word of it: the on-device finder has no summary to title it with.
      for (const EditorEdit::TitleItem& title : made->edit().titles)
        for (const QString& w : wordsOf({SilenceCut::Span{0, 0, title.text, {}, {}}}))
          EXPECT_FALSE(said.contains(bare(w))) << "the title repeats " << w.toStdString();

      // Its frames: the scene's video and name tag, and no band darker than the scene itself.
      const QString keep = qEnvironmentVariable("PELLAVO_SNAPSHOTS");
      const double length = made->duration();
      for (const double f : {0.2, 0.5, 0.8}) {
        const double t = f * length;
        SCOPED_TRACE(t);
        const QImage frame = frameAt(out, t, dir.filePath(QStringLiteral("short-%1.png").arg(f)));
        ASSERT_EQ(frame.size(), QSize(540, 960));
        const QImage program =
            frameAt(QDir(take).filePath("program.mp4"), chosen.start + t, dir.filePath(QStringLiteral("wide-%1.png").arg(f)));
        ASSERT_FALSE(program.isNull());
        if (!keep.isEmpty()) {
          frame.save(QDir(keep).filePath(QStringLiteral("newcomer-%1-short-%2.png").arg(name).arg(f)));
          program.save(QDir(keep).filePath(QStringLiteral("newcomer-%1-program-%2.png").arg(name).arg(f)));
        }
        const double floor = darkestRow(program);
        EXPECT_LT(darkBand(frame, floor - 6), 8) << "rows darker than the scene's darkest (" << floor << ")";
        EXPECT_GT(countPixels(frame, isVideoBlue), 20000) << "the video file's picture";
        EXPECT_GT(countPixels(frame, isTagRed), 1500) << "the name tag's plate";
      }

      // The same take with its sources removed: the short has the program picture
      // alone, and still no band darker than the scene's own darkest.
      const QString wide = dir.filePath("program-only");
      ASSERT_TRUE(runTool("cp", {"-r", take, wide}));
      ASSERT_TRUE(QDir(QDir(wide).filePath("sources")).removeRecursively());
      auto manifest = TakeFormat::Manifest::fromJson(*readJsonFile(QDir(wide).filePath("take.json")));
      ASSERT_TRUE(manifest);
      manifest->sources.clear();
      ASSERT_TRUE(writeJsonFile(QDir(wide).filePath("take.json"), manifest->toJson()));
      auto programOnly = EditorDocument::open(wide, libraries);
      ASSERT_TRUE(programOnly);
      ShortsCenter again(*programOnly, env);
      again.openFolder = [](const QString&) {};
      again.captionLanguage = center.captionLanguage;
      again.faceFinders = center.faceFinders;
      again.setColdOpen(false);
      again.cutSilences = center.cutSilences;
      again.words = transcript;
      (void)again.make(chosen, false);
      ASSERT_TRUE(waitUntil([&] { return again.making.isEmpty(); }));
      auto pictureOnly = EditorDocument::open(again.made.value(chosen.id), libraries);
      ASSERT_TRUE(pictureOnly);
      pictureOnly->operations().prepareShort();
      const QString second = dir.filePath("program-short.mp4");
      EditorExport exportingAgain;
      exportingAgain.start(*pictureOnly, second, ExportJob::Codec::h264, QSize(540, 960));
      ASSERT_TRUE(waitUntil([&] { return !exportingAgain.running(); }));
      ASSERT_TRUE(exportingAgain.finished());
      for (const double f : {0.2, 0.8}) {
        const double t = f * pictureOnly->duration();
        SCOPED_TRACE(t);
        const QImage frame = frameAt(second, t, dir.filePath(QStringLiteral("program-short-%1.png").arg(f)));
        ASSERT_EQ(frame.size(), QSize(540, 960));
        const QImage program =
            frameAt(QDir(take).filePath("program.mp4"), chosen.start + t, dir.filePath(QStringLiteral("wide-%1.png").arg(f)));
        if (!keep.isEmpty()) frame.save(QDir(keep).filePath(QStringLiteral("newcomer-%1-program-short-%2.png").arg(name).arg(f)));
        const double floor = darkestRow(program);
        EXPECT_LT(darkBand(frame, floor - 6), 8) << "rows darker than the scene's darkest (" << floor << ")";
      }

    }();
  }
}

}  // namespace
