// The speech labs run as the studio binary: the Whisper word checks with
// their exit statuses, the file analysis, the model test, the sound events,
// and the silence and filler labs on real synthesised speech.

#include "speech/captions/testing/CaptionSpeech.h"
#include "speech/silencecut/SilenceCutJson.h"
#include "speech/whisper/FloatWave.h"
#include "speech/whisper/WhisperEngine.h"
#include "speech/whisper/testing/HubStandIn.h"
#include "speech/whisper/testing/TestModel.h"
#include "support/Defaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <cstdio>

namespace pellavo {
namespace {

using Span = SilenceCut::Span;

struct ModeRun {
  int status = -1;
  QString out;
  QString err;
};

ModeRun runStudio(const QStringList& args, int timeoutMs = 240'000, const std::map<QString, QString>& extra = {}) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  for (const auto& [name, value] : extra) env.insert(name, value);
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(PELLAVO_BINARY), args);
  EXPECT_TRUE(p.waitForFinished(timeoutMs)) << args.join(' ').toStdString();
  ModeRun run{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
              QString::fromUtf8(p.readAllStandardError())};
  // What went wrong in the child shows with the failure.
  if (run.status != 0) std::fprintf(stderr, "%s\n", qPrintable(args.join(' ') + QStringLiteral(": ") + run.err));
  return run;
}

// The lines of a caption lab run: "[altyazı] sonuç SON …: text" results
// (standard error) and its status lines (standard output).
QStringList finalResults(const ModeRun& run) {
  QStringList out;
  for (const QString& line : run.err.split('\n'))
    if (const qsizetype at = line.indexOf(QStringLiteral("[altyazı] sonuç SON ")); at >= 0)
      out << line.mid(line.indexOf(QStringLiteral(": "), at) + 2);
  return out;
}

// ---- The modes as the studio runs them

// The caption lab's audio run on the whole chain in both spoken languages:
// Turkish through Whisper with English lines translated from its sound,
// US English through Whisper too without translation; each run draws the
// program frames with the caption layer on them.
TEST(SpeechLabsRun, TheCaptionLabHearsBothLanguagesAndTranslatesTurkishIntoEnglish) {
  NEED_TINY_MODEL(cache);
  QTemporaryDir dir;
  const QString data = dir.filePath(QStringLiteral("data"));
  Defaults defaults(dir.filePath(QStringLiteral("defaults.json")), {});
  // Tiny's files under small's name: the translate task is offered only with
  // a model that translates well, and the lab's road is what is tested here.
  test::markWhisperReady(cache, defaults, QDir(data).filePath(QStringLiteral("Pellavo/Whisper")),
                         QStringLiteral("openai/whisper-small"));
  const std::map<QString, QString> env{{QStringLiteral("XDG_DATA_HOME"), data}};
  const QStringList model{"-transcribe.whisper.model", "openai/whisper-small"};
  auto speak = [&](const QString& voice, const QString& text) {
    const QString wav = dir.filePath(voice + QStringLiteral(".wav"));
    QProcess say;
    say.start(QStringLiteral("espeak-ng"), {"-v", voice, "-s", "140", "-w", wav, text});
    EXPECT_TRUE(say.waitForFinished(60'000) && say.exitCode() == 0);
    return wav;
  };

  const QString tr = speak("tr", "merhaba arkadaşlar bugün yeni bir yayınla karşınızdayım. "
                                 "söylediğim her şey ekranda anında yazıya dönüşüyor.");
  const ModeRun turkish = runStudio(QStringList{"--captionlab", dir.filePath("tr"), tr, "en", "tr_TR"} + model, 300'000, env);
  EXPECT_EQ(turkish.status, 0);
  EXPECT_TRUE(turkish.out.contains(QStringLiteral("[listening]"))) << turkish.out.toStdString();
  EXPECT_FALSE(finalResults(turkish).isEmpty()) << turkish.err.toStdString();
  // The last status line: as many translations as chunks, the last in English.
  const QRegularExpression status(QStringLiteral(R"(\| parça (\d+)/çeviri (\d+) \| son parça: (.*) ⇒ (.*)$)"));
  QRegularExpressionMatch last;
  for (const QString& line : turkish.out.split('\n'))
    if (const auto m = status.match(line); m.hasMatch()) last = m;
  ASSERT_TRUE(last.hasMatch()) << turkish.out.toStdString();
  EXPECT_GE(last.captured(1).toInt(), 1);
  EXPECT_EQ(last.captured(1), last.captured(2)) << turkish.out.toStdString();
  EXPECT_NE(last.captured(4), QStringLiteral("-"));
  EXPECT_FALSE(last.captured(4).contains(QRegularExpression(QStringLiteral("[ğüşıöçĞÜŞİÖÇ]")))) << last.captured(4).toStdString();
  EXPECT_TRUE(QFileInfo::exists(dir.filePath("tr/canli-01.png")));

  const QString en = speak("en", "good morning everyone and welcome to the stream. "
                                 "everything I say turns into text on the screen right away.");
  const ModeRun english = runStudio(QStringList{"--captionlab", dir.filePath("en"), en, "off", "en_US"} + model, 300'000, env);
  EXPECT_EQ(english.status, 0);
  const QString heard = finalResults(english).join(' ').toLower();
  // With the speech model here English is Whisper's too, not the stand-in's:
  // whisper-tiny spells a synthetic voice loosely (which words depends on
  // how the lab's reads fall on a busy machine), but in English.
  const QStringList words = heard.split(QRegularExpression(QStringLiteral("[^a-z']+")), Qt::SkipEmptyParts);
  EXPECT_GE(words.size(), 6) << heard.toStdString();
  const QStringList common = {"good", "morning", "everyone", "welcome", "the", "to", "and", "i", "text", "screen"};
  EXPECT_TRUE(std::any_of(words.begin(), words.end(), [&](const QString& w) { return common.contains(w); }))
      << heard.toStdString();
  EXPECT_FALSE(heard.contains(QRegularExpression(QStringLiteral("[ğüşıöç]")))) << heard.toStdString();
  EXPECT_TRUE(english.out.contains(QStringLiteral("| parça 0/çeviri 0 |"))) << english.out.toStdString();
  EXPECT_TRUE(QFileInfo::exists(dir.filePath("en/canli-01.png")));
}

TEST(SpeechLabsRun, WhisperChecksExitWithTheirStatus) {
  QTemporaryDir dir;
  const QString analysis = dir.filePath(QStringLiteral("a.json"));
  SilenceCut::Analysis a;
  a.duration = 3;
  a.words = {{0.5, 0.9, QStringLiteral("Türkiye'de"), {}, {}}, {1.0, 1.4, QStringLiteral("bugün"), {}, {}}};
  QFile f(analysis);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(silencecutjson::encode(a));
  f.close();
  const QString transcript = dir.filePath(QStringLiteral("t.json"));
  QFile t(transcript);
  ASSERT_TRUE(t.open(QIODevice::WriteOnly));
  t.write(R"({"segments":[{"words":[{"word":"'baş","start":0.1,"end":0.2},{"word":" Türkiye","start":0.5,"end":0.7},)"
          R"({"word":"'de ","start":0.7,"end":0.9},{"word":"bugün","start":1.0}]}]})");
  t.close();

  // A transcript that is not there is refused before the mode begins.
  ModeRun bad = runStudio({"--whisperalign", dir.filePath("nothing.json"), analysis, dir.filePath("o.json")});
  EXPECT_EQ(bad.status, 1);
  EXPECT_TRUE(bad.err.contains("pellavo --whisperalign: " + dir.filePath("nothing.json") + ": ")) << bad.err.toStdString();

  const QString out = dir.filePath(QStringLiteral("aligned.json"));
  ModeRun good = runStudio({"--whisperalign", transcript, analysis, out});
  EXPECT_EQ(good.status, 0);
  EXPECT_EQ(good.out.trimmed(), QStringLiteral("whisper 2 kelime, apple 2 kelime"));
  QFile written(out);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const QJsonObject o = QJsonDocument::fromJson(written.readAll()).object();
  const QJsonArray whisper = o.value(QStringLiteral("whisper")).toArray();
  ASSERT_EQ(whisper.size(), 2);
  EXPECT_EQ(whisper[0].toObject().value(QStringLiteral("text")).toString(), QStringLiteral("'baş"));
  EXPECT_EQ(whisper[1].toObject().value(QStringLiteral("text")).toString(), QStringLiteral("Türkiye'de"));
  EXPECT_EQ(whisper[1].toObject().value(QStringLiteral("end")).toDouble(), 0.9);
  EXPECT_EQ(o.value(QStringLiteral("appleAligned")).toArray().size(), 2);

  // A transcript without segments: no Whisper words, the recogniser's lists still written.
  QFile none(transcript);
  ASSERT_TRUE(none.open(QIODevice::WriteOnly));
  none.write("{}");
  none.close();
  ModeRun empty = runStudio({"--whisperalign", transcript, analysis, out});
  EXPECT_EQ(empty.out.trimmed(), QStringLiteral("whisper 0 kelime, apple 2 kelime"));

  ModeRun merge = runStudio({"--whispermerge", dir.filePath("nothing.json"), analysis, "x.wav", out});
  EXPECT_EQ(merge.status, 1);
}

TEST(SpeechLabsRun, AnalysesAFileAndTellsTheSpeechModelsState) {
  QTemporaryDir dir;
  std::vector<float> samples(16000 * 3, 0.0f);
  for (size_t i = 16000; i < 32000; ++i) samples[i] = 0.3f * float(std::sin(2 * M_PI * 200 * double(i) / 16000));
  const QString audio = dir.filePath(QStringLiteral("ses.wav"));
  ASSERT_TRUE(writeFloatWave(audio, samples));
  const QString out = dir.filePath(QStringLiteral("cozum.json"));
  ModeRun analysed = runStudio({"--analyzefile", audio, out});
  EXPECT_EQ(analysed.status, 0);
  EXPECT_EQ(analysed.out.trimmed(), QStringLiteral("0 kelime"));
  QFile f(out);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  EXPECT_TRUE(bytes.contains("\n    \""));  // pretty-printed
  auto back = silencecutjson::decodeAnalysis(bytes);
  ASSERT_TRUE(back);
  EXPECT_NEAR(back->duration, 3, 0.05);
  ASSERT_FALSE(back->speech.empty());
  EXPECT_NEAR(back->speech.front().start, 1, 0.3);

  // Too few words for the file analysis, asked for first: its usage, not
  // the next mode on the line.
  const ModeRun tooFew = runStudio({"--whispertest", audio, "--analyzefile", audio});
  EXPECT_EQ(tooFew.status, 2);
  EXPECT_TRUE(tooFew.err.contains(QStringLiteral("pellavo --analyzefile AUDIO OUT\n"))) << tooFew.err.toStdString();
  EXPECT_TRUE(tooFew.out.isEmpty()) << tooFew.out.toStdString();

  ModeRun whisper = runStudio({"--whispertest", audio});
  EXPECT_EQ(whisper.status, 1);
  const QStringList lines = whisper.out.trimmed().split('\n');
  ASSERT_EQ(lines.size(), 2) << whisper.out.toStdString();
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("hazır: false · seçili: false · klasör: "))) << lines[0].toStdString();
  // No model fetched: the engine names the first file it lacks.
  EXPECT_TRUE(lines[1] == QStringLiteral("hata: Model dosyası eksik: config.json") ||
              lines[1] == QStringLiteral("hata: A model file is missing: config.json"))
      << lines[1].toStdString();

  ModeRun events = runStudio({"--audioevents", audio});
  EXPECT_EQ(events.status, 0);
  EXPECT_TRUE(events.out.contains(QStringLiteral(" sn · 0 olay"))) << events.out.toStdString();
}

// "-transcribe.whisper.prepare 1": the model test first fetches and prepares
// the model from the hub (a stand-in of its routes here), printing each step.
TEST(SpeechLabsRun, TheModelTestPreparesTheModelFirstWhenAsked) {
  hubtest::HubStandIn hub;
  const auto files = hubtest::modelLikeFiles();
  hub.serve(QStringLiteral("openai/whisper-tiny"), files);
  QTemporaryDir dir;
  const QString audio = dir.filePath(QStringLiteral("ses.wav"));
  ASSERT_TRUE(writeFloatWave(audio, std::vector<float>(16000, 0.0f)));
  const ModeRun run = runStudio({"--whispertest", audio, "-transcribe.whisper.prepare", "1", "-transcribe.whisper.model",
                                 "openai/whisper-tiny", "-app.language", "tr"},
                                120'000,
                                {{QStringLiteral("HF_ENDPOINT"), hub.endpoint()},
                                 {QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data"))}});
  EXPECT_EQ(run.status, 1);
  const QString folder = dir.filePath(QStringLiteral("data/Pellavo/Whisper/models/openai_whisper-tiny"));
  const QStringList lines = run.out.trimmed().split('\n');
  ASSERT_GE(lines.size(), 5) << run.out.toStdString();
  EXPECT_EQ(lines[0], QStringLiteral("hazırlık: openai/whisper-tiny → ") + folder);
  EXPECT_TRUE(lines.contains(QStringLiteral("indiriliyor: %100 · 0 MB · indirme denemesi 1/3"))) << run.out.toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("hazırlanıyor"))) << run.out.toStdString();
  for (const QString& name : {QStringLiteral("config.json"), QStringLiteral("model.safetensors")}) {
    QFile f(QDir(folder).filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    EXPECT_EQ(f.readAll(), files.at(name));
  }
  // These files are shaped like a model but are none: the preparation fails and says so.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith(QStringLiteral("olmadı: ")); }))
      << run.out.toStdString();
  const auto state = std::find_if(lines.begin(), lines.end(), [](const QString& l) {
    return l.startsWith(QStringLiteral("hazır: false · seçili: false · klasör: "));
  });
  ASSERT_TRUE(state != lines.end() && state + 1 != lines.end()) << run.out.toStdString();
  EXPECT_TRUE((state + 1)->startsWith(QStringLiteral("hata: "))) << run.out.toStdString();
}

// A model the hub does not have: one attempt, and the run ends with the
// server's answer, not with a file the failed download left missing.
TEST(SpeechLabsRun, TheModelTestEndsWithTheCauseOfAFailedDownload) {
  hubtest::HubStandIn hub;
  hub.serve(QStringLiteral("openai/whisper-tiny"), hubtest::modelLikeFiles());
  hub.spoil(QStringLiteral("config.json"), hubtest::Fault::notFound, 10);
  QTemporaryDir dir;
  const QString audio = dir.filePath(QStringLiteral("ses.wav"));
  ASSERT_TRUE(writeFloatWave(audio, std::vector<float>(16000, 0.0f)));
  const ModeRun run = runStudio({"--whispertest", audio, "-transcribe.whisper.prepare", "1", "-transcribe.whisper.model",
                                 "openai/whisper-tiny", "-app.language", "tr"},
                                120'000,
                                {{QStringLiteral("HF_ENDPOINT"), hub.endpoint()},
                                 {QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data"))}});
  EXPECT_EQ(run.status, 1);
  const QStringList lines = run.out.trimmed().split('\n');
  const QString why = QStringLiteral("Sunucu 404 yanıtını verdi: böyle bir model ya da dosya yok");
  EXPECT_EQ(lines.back(), QStringLiteral("hata: Model indirilemedi: %1.").arg(why)) << run.out.toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("not: İndirilemedi (%1)").arg(why))) << run.out.toStdString();
  EXPECT_FALSE(run.out.contains(QStringLiteral("deneme 2/3"))) << run.out.toStdString();
  EXPECT_EQ(hub.fetches(QStringLiteral("config.json")), 1);
}

// The same road to a real model: whisper-tiny from the hub, into the test
// cache. Without a language the model finds the recording's own and every
// word comes with --all; with one it is used; a file that cannot be read, one
// without speech and a language the model does not know each end with the
// reason and status 1.
TEST(SpeechLabsRun, TheModelTestReachesReadyAndTranscribesWithARealModel) {
  QTemporaryDir dir;
  const QString cache = QDir(qEnvironmentVariable("PELLAVO_TEST_MODELS")).filePath(QStringLiteral("openai_whisper-tiny"));
  auto say = [&](const char* voice, const char* text, const QString& file) {
    QProcess p;
    p.start(QStringLiteral("espeak-ng"), {"-v", voice, "-s", "140", "-w", file, QString::fromUtf8(text)});
    return p.waitForFinished(60'000) && p.exitCode() == 0;
  };
  // Sentences whisper-tiny hears right when espeak-ng says them slowly.
  const QString turkish = dir.filePath(QStringLiteral("konusma.wav"));
  ASSERT_TRUE(say("tr", "Merhaba, benim adım Ali. İstanbul'da yaşıyorum.", turkish));
  const QString english = dir.filePath(QStringLiteral("english.wav"));
  ASSERT_TRUE(say("en-us", "Hello everyone, and welcome to the stream. Today we talk about cameras and microphones for a home studio.", english));
  const QString damaged = dir.filePath(QStringLiteral("bozuk.wav"));
  {
    QFile f(damaged);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("RIFF\x24\0\0\0WAVEfmt ") + QByteArray(64, '\x7f'));
  }
  const QString silent = dir.filePath(QStringLiteral("sessiz.wav"));
  ASSERT_TRUE(writeFloatWave(silent, std::vector<float>(3 * 16000, 0.0f)));
  const std::map<QString, QString> env{{QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data"))}};
  auto test = [&](QStringList args) {
    args = QStringList{QStringLiteral("--whispertest")} + args +
           QStringList{"-transcribe.whisper.prepare", "1", "-transcribe.whisper.model", "openai/whisper-tiny",
                       "-transcribe.whisper.folder", cache, "-app.language", "tr"};
    return runStudio(args, 900'000, env);
  };

  const ModeRun run = test({turkish, QStringLiteral("tr")});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.contains(QStringLiteral("\nhazır\n"))) << run.out.toStdString();
  // Chosen by default: a ready model is used unless the user turned it off.
  EXPECT_TRUE(run.out.contains(QStringLiteral("hazır: true · seçili: true · klasör: ") + cache)) << run.out.toStdString();
  EXPECT_TRUE(run.out.contains(QStringLiteral("\ndil: tr\n"))) << run.out.toStdString();
  const QString last = run.out.trimmed().section('\n', -1);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[1-9][0-9]* kelime, [0-9]+\\.[0-9] sn · ")).match(last).hasMatch())
      << last.toStdString();
  EXPECT_TRUE(last.contains(QStringLiteral("erhaba"), Qt::CaseInsensitive)) << last.toStdString();

  const ModeRun found = test({english, QStringLiteral("--all")});
  EXPECT_EQ(found.status, 0);
  const QStringList lines = found.out.trimmed().split('\n');
  EXPECT_TRUE(lines.contains(QStringLiteral("dil: en (duyulan)"))) << found.out.toStdString();
  ASSERT_GE(lines.size(), 2);
  const QString counted = lines[lines.size() - 2];
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[1-9][0-9] kelime, ")).match(counted).hasMatch()) << counted.toStdString();
  // Every word on the last line, the words past the first twelve pieces among them, marks joined.
  const QString every = lines.last();
  EXPECT_FALSE(counted.contains(QStringLiteral("studio"), Qt::CaseInsensitive)) << counted.toStdString();
  EXPECT_TRUE(every.contains(QStringLiteral("studio"), Qt::CaseInsensitive)) << every.toStdString();
  EXPECT_TRUE(every.contains(QStringLiteral("everyone,"), Qt::CaseInsensitive)) << every.toStdString();
  EXPECT_TRUE(every.contains(QStringLiteral("welcome"), Qt::CaseInsensitive)) << every.toStdString();

  struct Failing {
    const char* name;
    QStringList args;
    QString reason;  // in the Turkish of the run
    bool refused = false;  // refused before the model is asked, on the error stream
  };
  const Failing failing[] = {
      {"damaged", {damaged}, damaged + QStringLiteral(": Bu bir video ya da ses dosyası değil."), true},
      {"damaged, Turkish", {damaged, QStringLiteral("tr")},
       damaged + QStringLiteral(": Bu bir video ya da ses dosyası değil."), true},
      {"silent", {silent}, QStringLiteral("Kayıtta konuşma duyulmadı")},
      {"silent, Turkish", {silent, QStringLiteral("tr")}, QStringLiteral("Kayıtta konuşma duyulmadı")},
      {"unknown language", {turkish, QStringLiteral("xx")}, QStringLiteral("Konuşma modeli bu dili bilmiyor: xx")},
  };
  for (const Failing& f : failing) {
    SCOPED_TRACE(f.name);
    const ModeRun r = test(f.args);
    EXPECT_EQ(r.status, 1) << r.out.toStdString();
    if (f.refused) {
      EXPECT_EQ(r.err.trimmed().section('\n', -1), QStringLiteral("pellavo --whispertest: ") + f.reason)
          << r.err.toStdString();
      continue;
    }
    const QString reason = r.out.trimmed().section('\n', -1);
    EXPECT_EQ(reason, QStringLiteral("hata: ") + f.reason) << r.out.toStdString();
  }
}

TEST(SpeechLabsRun, SilenceLabScoresEveryPresetAndDrawsItsPicture) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("sessizlik"));
  ModeRun lab = runStudio({"--silencelab", folder});
  EXPECT_EQ(lab.status, 0);
  ASSERT_TRUE(lab.out.startsWith(QStringLiteral("deneme sesi: "))) << lab.out.toStdString();
  EXPECT_TRUE(lab.out.section('\n', 0, 0).endsWith(QStringLiteral("12 cümle")));
  EXPECT_EQ(lab.out.count(QStringLiteral(" kesim, ")), 6) << lab.out.toStdString();
  EXPECT_EQ(lab.out.count(QStringLiteral("yalnız ses gücü")), 2);
  EXPECT_EQ(lab.out.count(QStringLiteral("değen: kesim")), 0);
  const QImage picture(QDir(folder).filePath(QStringLiteral("sessizlik.png")));
  EXPECT_EQ(picture.size(), QSize(2400, 360));
  EXPECT_EQ(QDir(QDir(folder).filePath(QStringLiteral("parcalar"))).entryList({QStringLiteral("cumle-*.wav")}).size(), 12);
  // Minutes repeat the sentences until the recording is long enough, and draw no picture;
  // a word that is no number makes one pass.
  const QString longer = dir.filePath(QStringLiteral("uzun"));
  ModeRun repeated = runStudio({"--silencelab", longer, "1"});
  const QString head = repeated.out.section('\n', 0, 0);
  EXPECT_TRUE(head.endsWith(QStringLiteral("12 cümle (tekrarlı)"))) << head.toStdString();
  EXPECT_GE(head.section(' ', 2, 2).toDouble(), 60.0) << head.toStdString();
  EXPECT_FALSE(QFileInfo::exists(QDir(longer).filePath(QStringLiteral("sessizlik.png"))));
  ModeRun word = runStudio({"--silencelab", dir.filePath(QStringLiteral("kelime")), "iki"});
  EXPECT_TRUE(word.out.section('\n', 0, 0).endsWith(QStringLiteral("12 cümle"))) << word.out.toStdString();

  const QString snapshots = QStringLiteral(PELLAVO_SNAPSHOT_DIR);
  QDir().mkpath(snapshots);
  QFile::remove(snapshots + QStringLiteral("/silence-lab.png"));
  QFile::copy(QDir(folder).filePath(QStringLiteral("sessizlik.png")), snapshots + QStringLiteral("/silence-lab.png"));
}

TEST(SpeechLabsRun, FillerLabPlantsFillersAndScoresThem) {
  QTemporaryDir dir;
  ModeRun lab = runStudio({"--fillerlab", dir.filePath(QStringLiteral("dolgu"))});
  EXPECT_EQ(lab.status, 0);
  EXPECT_TRUE(lab.out.startsWith(QStringLiteral("ses: "))) << lab.out.toStdString();
  EXPECT_TRUE(lab.out.contains(QStringLiteral("29 cümle, 21 dolgu (7 duraklamada, 7 sona yapışık, 7 başa yapışık)")));
  EXPECT_TRUE(lab.out.contains(QStringLiteral("\nyakalanan: duraklamada ")));
  EXPECT_TRUE(lab.out.contains(QStringLiteral("\nDengeli + dolgular: ")));
  EXPECT_TRUE(lab.out.contains(QStringLiteral("\ndolgusuz konuşmada (")));
}

TEST(SpeechLabsRun, FillerLabOnARecordingKeepsItsWorkForTheNextRun) {
  QTemporaryDir dir;
  std::vector<float> samples(16000 * 4, 0.0f);
  for (size_t i = 8000; i < 40000; ++i) samples[i] = 0.3f * float(std::sin(2 * M_PI * 180 * double(i) / 16000));
  const QString media = dir.filePath(QStringLiteral("kayit.wav"));
  ASSERT_TRUE(writeFloatWave(media, samples));
  const QString work = dir.filePath(QStringLiteral("is"));
  ModeRun first = runStudio({"--fillerreal", media, work});
  EXPECT_EQ(first.status, 0);
  const QStringList lines = first.out.trimmed().split('\n');
  ASSERT_EQ(lines.size(), 3) << first.out.toStdString();
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("çözümleme ")));
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("dolgu katmanı ")));
  EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Dengeli: ")));
  QFile result(QDir(work).filePath(QStringLiteral("sonuc.json")));
  ASSERT_TRUE(result.open(QIODevice::ReadOnly));
  const QJsonObject o = QJsonDocument::fromJson(result.readAll()).object();
  for (const char* key : {"duration", "threshold", "words", "vowels", "quiet", "fillers", "cutsFill", "cutsPlain"})
    EXPECT_TRUE(o.contains(QLatin1String(key))) << key;
  QFile features(QDir(work).filePath(QStringLiteral("ozellik.bin")));
  ASSERT_TRUE(features.open(QIODevice::ReadOnly));
  const QByteArray bytes = features.readAll();
  ASSERT_GE(bytes.size(), 4);
  const int32_t n = int32_t(uint8_t(bytes[0]) | uint8_t(bytes[1]) << 8 | uint8_t(bytes[2]) << 16 | uint8_t(bytes[3]) << 24);
  EXPECT_NEAR(n, 400, 5);
  EXPECT_EQ(bytes.size(), 4 + 16 * n);

  // The second run reuses the stored sound and analysis, even with the media gone.
  QFile::remove(media);
  ModeRun second = runStudio({"--fillerreal", media, work, "--align"});
  EXPECT_EQ(second.status, 0);
  EXPECT_FALSE(second.out.contains(QStringLiteral("çözümleme "))) << second.out.toStdString();
  EXPECT_TRUE(second.out.contains(QStringLiteral("\nhizalama: 0 kelime · değişen 0 (başı 0, sonu 0)"))) << second.out.toStdString();

  // Without a stored sound, media that is not there ends the run at once, saying so.
  const QString gone = dir.filePath(QStringLiteral("yok.wav"));
  ModeRun missing = runStudio({"--fillerreal", gone, dir.filePath(QStringLiteral("is2"))});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(missing.err.contains(QStringLiteral("pellavo --fillerreal: %1: ").arg(gone))) << missing.err.toStdString();
  EXPECT_EQ(missing.out, QString());
}

TEST(SpeechLabsRun, SilenceProjectMakesAnEditorProjectOrSaysItCannot) {
  QTemporaryDir dir;
  const QString media = dir.filePath(QStringLiteral("ses.wav"));
  ASSERT_TRUE(writeFloatWave(media, std::vector<float>(16000, 0.1f)));
  ModeRun made = runStudio({"--silenceproject", dir.filePath(QStringLiteral("projeler")), media});
  EXPECT_EQ(made.status, 0);
  const QString folder = made.out.trimmed();
  EXPECT_TRUE(folder.startsWith(dir.filePath(QStringLiteral("projeler")))) << folder.toStdString();
  EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("proje.json"))));
  // A parent that is a plain file cannot hold a project.
  ModeRun refused = runStudio({"--silenceproject", media, media});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out.trimmed(), QStringLiteral("kurulamadı"));
}

TEST(SpeechLabsRun, UpgradeCheckBringsAnOldAnalysisUpToDate) {
  QTemporaryDir dir;
  // Speech, a pause, speech.
  std::vector<float> samples(48000, 0.f);
  for (size_t i = 0; i < samples.size(); ++i)
    if (i < 16000 || i >= 32000) samples[i] = 0.3f * float(std::sin(2 * M_PI * 300 * double(i) / 16000));
  const QString media = dir.filePath(QStringLiteral("konusma.wav"));
  ASSERT_TRUE(writeFloatWave(media, samples));
  SilenceCut::Analysis old;
  old.duration = 3;
  old.words = {{0.1, 0.6, QStringLiteral("merhaba"), {}, {}}, {2.1, 2.8, QStringLiteral("dünya"), {}, {}}};
  old.speech = {{0.0, 1.0, {}, {}, {}}, {2.0, 3.0, {}, {}, {}}};
  old.usedTranscript = true;
  old.version = 3;
  const QString oldFile = dir.filePath(QStringLiteral("eski.json"));
  QFile f(oldFile);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(silencecutjson::encode(old));
  f.close();
  const QString project = dir.filePath(QStringLiteral("proje"));

  ModeRun run = runStudio({"--upgradetest", media, project, oldFile});
  EXPECT_EQ(run.status, 0);
  const QString line = run.out.trimmed().split(QLatin1Char('\n')).last();
  EXPECT_TRUE(line.contains(QStringLiteral(" sn · sürüm 4 → %1 · kelimeler 2 → 2 (aynı: evet)").arg(SilenceCut::analysisVersion)))
      << line.toStdString();
  EXPECT_TRUE(line.contains(QStringLiteral("saklanan sürüm %1").arg(SilenceCut::analysisVersion))) << line.toStdString();

  QFile broken(dir.filePath(QStringLiteral("bozuk.json")));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("{bozuk");
  broken.close();
  // An old analysis that does not read is refused before the check begins.
  ModeRun none = runStudio({"--upgradetest", media, project, broken.fileName()});
  EXPECT_EQ(none.status, 1);
  EXPECT_TRUE(none.err.contains(QStringLiteral("pellavo --upgradetest: %1: ").arg(broken.fileName()))) << none.err.toStdString();
  EXPECT_EQ(none.out, QString());
}

}  // namespace
}  // namespace pellavo
