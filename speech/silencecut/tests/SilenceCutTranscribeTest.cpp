#include "speech/engine/SpeechRecognizer.h"
#include "speech/silencecut/SilenceCut.h"
#include "platform/StudioTasks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

namespace pellavo {
namespace {

using Span = SilenceCut::Span;

// A recogniser that gives scripted results as soon as sound arrives.
class ScriptedRecognizer final : public SpeechRecognizer {
 public:
  explicit ScriptedRecognizer(std::vector<RecognitionResult> script) : script_(std::move(script)) {}
  bool hasModel(const QString& locale) const override { return locale == QLatin1String("tr-TR"); }
  // Each session gets its own copy of the script, so a second session would repeat all the words.
  // The exact word count in the test therefore also shows that one session heard the short tone.
  Result<std::unique_ptr<Session>> open(const QString&) const override {
    return std::unique_ptr<Session>(std::make_unique<Scripted>(script_));
  }

 private:
  class Scripted final : public Session {
   public:
    explicit Scripted(std::vector<RecognitionResult> s) : script_(std::move(s)) {}
    Result<void> feed(const float*, size_t, std::vector<RecognitionResult>& out) override {
      // The sound itself is ignored. Clearing the script after the first block keeps later blocks
      // from giving the same words again, however many blocks the file is split into.
      out.insert(out.end(), script_.begin(), script_.end());
      script_.clear();
      return {};
    }
    Result<void> finish(std::vector<RecognitionResult>&) override { return {}; }

   private:
    std::vector<RecognitionResult> script_;
  };
  std::vector<RecognitionResult> script_;
};

RecognitionResult finalOf(std::vector<RecognizedWord> runs) {
  RecognitionResult r;
  r.final = true;
  r.words = std::move(runs);
  return r;
}

// googletest builds a new fixture for each test, so the fixed file names below cannot clash
// between tests; the folder and its files go when the fixture is destroyed.
class Transcribe : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  // Runs a program to its end, waiting up to 120 s, and shows its error output if the exit code is
  // not 0. It uses EXPECT because ASSERT cannot be used in a function that returns a value, so
  // after a failure the test goes on. The returned string is always empty.
  QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString();
  }
  // Four English sentences spoken twice, a second of silence after each, 16 kHz mono.
  QString englishTalk() {
    const QStringList sentences{"Today we build a small robot from old parts.",
                                "Look at this motor, it is tiny but strong.",
                                "The battery sits too high, so it shakes.", "Let us move it down and try again."};
    QStringList parts;
    for (int i = 0; i < sentences.size(); ++i) {
      const QString part = dir.filePath(QStringLiteral("s%1.wav").arg(i));
      run(QStringLiteral("espeak-ng"), {"-v", "en-us", "-s", "150", "-w", part, sentences[i]});
      parts << part;
    }
    QStringList args{"-v", "error", "-y"};
    QString graph;
    for (int k = 0; k < 8; ++k) {
      args << "-i" << parts[k % 4];
      // arg() replaces both %1 marks, so k = 0 gives "[0:a]aresample=16000,apad=pad_dur=1[p0];".
      // The eight inputs use the four files twice: input 5 is s1.wav again. Resampling first gives
      // concat inputs of one rate.
      graph += QStringLiteral("[%1:a]aresample=16000,apad=pad_dur=1[p%1];").arg(k);
    }
    // The graph ends in "[p0][p1]...[p7]concat=n=8:v=0:a=1[out]": concat takes its inputs in the
    // order of these labels, and n must equal their number.
    for (int k = 0; k < 8; ++k) graph += QStringLiteral("[p%1]").arg(k);
    graph += QStringLiteral("concat=n=8:v=0:a=1[out]");
    const QString talk = dir.filePath(QStringLiteral("talk.wav"));
    args << "-filter_complex" << graph << "-map"
         << "[out]"
         << "-ac"
         << "1" << talk;
    run(QStringLiteral("ffmpeg"), args);
    return talk;
  }
  // A 200 Hz sine at 16 kHz, for tests whose recogniser pays no heed to what is said. A second
  // call in the same test overwrites the first file, since the name is fixed and -y lets ffmpeg
  // replace it.
  QString tone(double seconds) {
    const QString file = dir.filePath(QStringLiteral("tone.wav"));
    run(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=200:r=16000", "-t",
                                   QString::number(seconds), file});
    return file;
  }
};

TEST_F(Transcribe, MarksJoinTheWordBeforeAndHeardShowsTheLastTwelve) {
  // Covers each way a run can be taken. "," holds no letter or digit and joins "merhaba", whose
  // end stays 0.5 and does not move to 0.55; the blank run vanishes; "3." and "a!" hold a digit or
  // a letter and stand alone. That leaves 4 words.
  std::vector<RecognizedWord> runs{{QStringLiteral("…"), 0.0, 0.1},  // before any word: a word of its own
                                   {QStringLiteral(" merhaba "), 0.2, 0.5},
                                   {QStringLiteral(","), 0.5, 0.55},
                                   {QStringLiteral("   "), 0.55, 0.6},
                                   {QStringLiteral("3."), 0.6, 0.8},
                                   {QStringLiteral("a!"), 0.8, 0.9}};
  std::vector<RecognizedWord> more;
  // Fourteen more words, two over the twelve that a report shows. The last, w13, runs from 2.3 to
  // 2.35 s, which is where the fraction 2.35 / 3 below comes from.
  for (int i = 0; i < 14; ++i) more.push_back({QStringLiteral("w%1").arg(i), 1.0 + i * 0.1, 1.05 + i * 0.1});
  RecognitionResult guess;  // volatile: never taken
  guess.words = {{QStringLiteral("maybe"), 0, 1}};
  ScriptedRecognizer recognizer({guess, finalOf(runs), finalOf(more)});
  std::vector<SilenceCut::Progress> reports;
  auto words = SilenceCut::transcribe(tone(3), QStringLiteral("tr-TR"),
                                      [&](const SilenceCut::Progress& p) { reports.push_back(p); }, recognizer);
  ASSERT_TRUE(words.ok());
  // 4 words from the first final result and 14 from the second; "maybe" is missing because its
  // result was not final.
  ASSERT_EQ(words->size(), 18u);
  EXPECT_EQ((*words)[0], (Span{0.0, 0.1, QStringLiteral("…"), {}, {}}));
  EXPECT_EQ((*words)[1], (Span{0.2, 0.5, QStringLiteral("merhaba,"), {}, {}}));
  EXPECT_EQ((*words)[2].text, QStringLiteral("3."));
  EXPECT_EQ((*words)[3].text, QStringLiteral("a!"));
  // One report at the start and one for each final result, even though all three results arrive
  // from a single feed. The guess causes no report.
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0], (SilenceCut::Progress{SilenceCut::Progress::Stage::transcribe, 0.0, 0.0, 3.0, {}}));
  EXPECT_EQ(reports[1].heard, QStringLiteral("… merhaba, 3. a!"));
  EXPECT_NEAR(*reports[2].fraction, 2.35 / 3, 1e-9);
  // Words w0 and w1 have dropped out, as have the four of the first result: the list holds the
  // latest twelve over all results, not those of one result.
  EXPECT_EQ(reports[2].heard, QStringLiteral("w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12 w13"));
}

// A recogniser that cancels the task it runs in at its first sound, as the
// studio's quit does during a long take's transcription, and counts its blocks.
class CancellingRecognizer final : public SpeechRecognizer {
 public:
  explicit CancellingRecognizer(TaskToken& token) : token_(token) {}
  bool hasModel(const QString&) const override { return true; }
  Result<std::unique_ptr<Session>> open(const QString&) const override {
    // The session keeps references to the token and to this object's counter, so the recogniser
    // must outlive its sessions.
    return std::unique_ptr<Session>(std::make_unique<Cancelling>(token_, fed));
  }
  // Mutable because open() is const yet hands the counter to sessions that change it; atomic
  // because several sessions may feed at once on different threads.
  mutable std::atomic<int> fed{0};

 private:
  class Cancelling final : public Session {
   public:
    Cancelling(TaskToken& token, std::atomic<int>& fed) : token_(token), fed_(fed) {}
    Result<void> feed(const float*, size_t, std::vector<RecognitionResult>&) override {
      ++fed_;
      token_.cancel();
      return {};
    }
    Result<void> finish(std::vector<RecognitionResult>&) override { return {}; }

   private:
    TaskToken& token_;
    std::atomic<int>& fed_;
  };
  TaskToken& token_;
};

TEST_F(Transcribe, ACancelledTaskStopsBetweenBlocks) {
  const QString file = tone(120);
  // Covers both ways of running: one session over the whole file, and four sessions on chunks of
  // at least 10 s.
  for (int sessions : {1, 4}) {
    StudioTasks tasks;
    const TaskTokenPtr token = tasks.token();
    CancellingRecognizer recognizer(*token);
    // transcribe takes no token, so the cancel has to reach it through the task that run() starts.
    // The lambda holds references to locals of this loop, which is why the future is waited for
    // before they go out of scope.
    QFuture<Result<std::vector<Span>>> future = tasks.run(token, [&] {
      return SilenceCut::transcribe(file, QStringLiteral("en-US"), {}, recognizer, sessions, 10);
    });
    future.waitForFinished();
    const Result<std::vector<Span>> words = future.result();
    ASSERT_FALSE(words.ok()) << sessions;
    EXPECT_EQ(words.failure().code, QStringLiteral("cancelled"));
    // Each session feeds at most the block it was in: 120 s is hundreds of blocks.
    EXPECT_LE(recognizer.fed.load(), sessions) << sessions;
  }
}

// A language without a model is not an error: the result is ok with an empty list, and the only
// report is the model stage, so no transcription stage is announced.
TEST_F(Transcribe, NoModelForTheLanguageGivesNoWordsAfterTheModelStage) {
  const QString file = tone(1);
  for (const char* locale : {"de-DE", "tr-TR"}) {
    std::vector<SilenceCut::Progress::Stage> stages;
    // No recogniser is passed here, so the default one is asked for the model. The scripted
    // recogniser's claim to know tr-TR plays no part.
    auto words = SilenceCut::transcribe(file, QString::fromLatin1(locale),
                                        [&](const SilenceCut::Progress& p) { stages.push_back(p.stage); });
    ASSERT_TRUE(words.ok());
    EXPECT_TRUE(words->empty());
    EXPECT_EQ(stages, std::vector{SilenceCut::Progress::Stage::model});
  }
}

TEST_F(Transcribe, PocketSphinxTimesTheWordsOfSynthesisedEnglish) {
  if (!SpeechRecognizer::system().hasModel(QStringLiteral("en-US"))) GTEST_SKIP() << "no pocketsphinx model";
  if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty()) GTEST_SKIP() << "no espeak-ng";
  const QString speech = dir.filePath(QStringLiteral("speech.wav"));
  const QString padded = dir.filePath(QStringLiteral("padded.wav"));
  run(QStringLiteral("espeak-ng"), {"-v", "en-us", "-s", "140", "-w", speech,
                                    "The quick brown fox jumps over the lazy dog near the river bank today."});
  // One second of silence before and after the speech.
  run(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-i", speech, "-af", "adelay=1000,apad=pad_dur=1", padded});
  auto levels = SilenceCut::measureLevels(padded);
  ASSERT_TRUE(levels.ok());
  // The locale is written with an underscore here and with a hyphen in the analysis below; both
  // spellings must lead to the same model and the same words.
  auto words = SilenceCut::transcribe(padded, QStringLiteral("en_US"), {});
  ASSERT_TRUE(words.ok()) << words.failure().detail.toStdString();
  ASSERT_GE(words->size(), 5u);
  double previousEnd = 0;
  for (const Span& w : *words) {
    ASSERT_TRUE(w.text.has_value());
    // PocketSphinx marks other pronunciations as in "the(2)" and sentence edges or silence as in
    // "<s>" and "<sil>". Neither may reach the words.
    EXPECT_FALSE(w.text->contains(QLatin1Char('('))) << w.text->toStdString();
    EXPECT_FALSE(w.text->contains(QLatin1Char('<'))) << w.text->toStdString();
    EXPECT_GE(w.start, previousEnd - 1e-9);
    EXPECT_GT(w.end, w.start);
    // The speech lies between 1 s and one second before the end; 0.2 s of slack on each side
    // allows for a recogniser that sets word edges a little into the silence.
    EXPECT_GE(w.start, 0.8);
    EXPECT_LE(w.end, levels->duration - 0.8);
    previousEnd = w.end;
  }
  // The analysis run with the same language uses the transcript.
  auto analysis = SilenceCut::analyze(padded, QStringLiteral("en-US"));
  ASSERT_TRUE(analysis.ok());
  EXPECT_TRUE(analysis->usedTranscript);
  // analyze() does not keep the raw words but the ones with capped lengths, so the same cap is
  // applied before comparing.
  EXPECT_EQ(analysis->words, SilenceCut::capWordLengths(*words));
  ASSERT_FALSE(analysis->speech.empty());
  EXPECT_LE(analysis->speech.front().start, words->front().start);
}

// A recogniser that hears loud bursts: each burst is a word named by its
// length in 10 ms frames, timed from the start of its own session, and given
// when the sound after it is quiet again; sessions fail when asked to.
class BurstRecognizer final : public SpeechRecognizer {
 public:
  explicit BurstRecognizer(bool failing = false) : failing_(failing) {}
  bool hasModel(const QString&) const override { return true; }
  Result<std::unique_ptr<Session>> open(const QString&) const override {
    ++opened;
    if (failing_) return Failure{QStringLiteral("kapalı"), {}, {}, 0, {}};
    return std::unique_ptr<Session>(std::make_unique<Bursts>());
  }
  mutable std::atomic<int> opened{0};  // sessions opened: each loads a whole model

 private:
  // Has the state for one burst at a time. Positions count samples from the session's first feed,
  // not from the block, so a burst that runs over a block edge stays one word and does not depend
  // on the block size.
  class Bursts final : public Session {
   public:
    Result<void> feed(const float* samples, size_t count, std::vector<RecognitionResult>& out) override {
      for (size_t i = 0; i < count; ++i, ++fed_) {
        const bool loud = std::abs(samples[i]) > 0.05f;
        if (loud) {
          if (!start_) start_ = fed_;
          // Moves on with each loud sample, so on closing it marks the last loud one. The quiet
          // that has to pass before closing therefore adds nothing to the word's end.
          last_ = fed_;
        } else if (start_ && fed_ - last_ > 800) {
          // Reached at the 801st quiet sample in a row, just over 50 ms after the burst. Shorter
          // dips do not split a burst.
          end(out);
        }
      }
      return {};
    }
    Result<void> finish(std::vector<RecognitionResult>& out) override {
      // A burst that lasts up to the end of the sound, or has too little quiet after it, would
      // otherwise be lost.
      if (start_) end(out);
      return {};
    }

   private:
    void end(std::vector<RecognitionResult>& out) {
      RecognitionResult r;
      r.final = true;
      // Adding 80 rounds to the nearest frame of 160 samples: a 0.3 s burst has 4800 samples and
      // becomes b30, and would still do so with a sample more or less. A burst cut in two by a
      // chunk edge would give two shorter names, so comparing names shows a bad cut.
      const size_t frames = (last_ + 1 - *start_ + 80) / 160;
      r.words = {{QStringLiteral("b%1").arg(frames), *start_ / 16000.0, (last_ + 1) / 16000.0}};
      out.push_back(r);
      start_.reset();
    }
    size_t fed_ = 0, last_ = 0;
    std::optional<size_t> start_;
  };
  bool failing_;
};

// 16 kHz sound of loud bursts: {start, length} in seconds; quiet elsewhere.
std::vector<float> bursts(double seconds, const std::vector<std::pair<double, double>>& loud) {
  // The floor is quiet but not zero: 0.001 lies far below the 0.05 that counts as loud, yet
  // differs from the exact zeros of digital silence, which another test relies on. The bursts are
  // square waves of 32 samples a period, so their magnitude stays at 0.5 and no sample inside a
  // burst counts as quiet.
  std::vector<float> out(size_t(seconds * 16000), 0.001f);
  for (const auto& [at, length] : loud)
    for (size_t i = size_t(at * 16000); i < size_t((at + length) * 16000) && i < out.size(); ++i)
      out[i] = (i % 32 < 16) ? 0.5f : -0.5f;
  return out;
}

// Writes mono 16 kHz sound as 32-bit float samples, so that the values, exact zeros included, are
// stored without rounding. The numbers and samples go out as they lie in memory, which gives the
// order WAVE needs on a little-endian machine. It returns void because ASSERT_TRUE needs that.
void writeWave(const QString& file, const std::vector<float>& samples) {
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  const auto le32 = [&](quint32 v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  const auto le16 = [&](quint16 v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  f.write("RIFF");
  // The RIFF size leaves out the first 8 bytes: 36 bytes of header remain, then 4 bytes a sample.
  le32(quint32(36 + samples.size() * 4));
  f.write("WAVEfmt ");
  // In order: length of the format block, IEEE float format, one channel, sample rate, bytes a
  // second (16000 * 4), bytes a frame, bits a sample.
  le32(16), le16(3), le16(1), le32(16000), le32(64000), le16(4), le16(32);
  f.write("data");
  le32(quint32(samples.size() * 4));
  f.write(reinterpret_cast<const char*>(samples.data()), qint64(samples.size() * 4));
}

TEST(TranscribeChunks, CutsGoIntoTheLongestPauseNearEachEvenCut) {
  // Speech everywhere but for the pauses listed.
  const auto talk = [](double seconds, const std::vector<std::pair<double, double>>& pauses) {
    std::vector<std::pair<double, double>> loud;
    double t = 0;
    // Speech runs from the end of the last pause to the start of this one, then t moves past the
    // pause. The pauses must be listed in time order and must not overlap.
    for (const auto& [at, length] : pauses) loud.push_back({t, at - t}), t = at + length;
    loud.push_back({t, seconds - t});
    return bursts(seconds, loud);
  };
  struct Case {
    const char* name;
    std::vector<float> samples;
    double chunk;
    std::vector<double> cuts;  // seconds, 0 first
  };
  // A cut goes to the middle of its pause: 19 + 1 / 2 = 19.5 and 41.5 + 0.6 / 2 = 41.8. In the
  // third case the longer pause wins, 22 + 1.2 / 2 = 22.6, and the 27.4 s left stay one chunk,
  // being under two. In the last case the pause at 10 to 12 s is too far from 20, so the cut falls
  // at 20 in the middle of speech.
  const std::vector<Case> cases{
      {"under two chunks stays whole", talk(39, {{20, 1}}), 20, {0}},
      {"a pause near each even cut", talk(60, {{19, 1}, {41.5, 0.6}}), 20, {0, 19.5, 41.8}},
      {"the longer of two pauses in reach", talk(50, {{18, 0.3}, {22, 1.2}}), 20, {0, 22.6}},
      {"a pause out of reach is not used", talk(49, {{10, 2}}), 20, {0, 20}},
  };
  for (const Case& c : cases) {
    // The result holds the first sample of each chunk, 0 included, so its size is the number of
    // chunks.
    const std::vector<size_t> got = SilenceCut::speechChunks(c.samples, c.chunk);
    ASSERT_EQ(got.size(), c.cuts.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i] / 16000.0, c.cuts[i], 0.2) << c.name << " cut " << i;
  }
}

TEST_F(Transcribe, ParallelSessionsGiveTheWordsOfOneInTimeOrder) {
  std::vector<std::pair<double, double>> loud;
  // Lengths go from 0.3 to 0.9 s, so neighbours have different names and at least 1.3 s of quiet
  // lies between bursts for a cut to fall into. The last burst ends at 86.8 + 0.7 = 87.5 s, inside
  // the 90 s.
  for (int k = 0; k < 40; ++k) loud.push_back({1.0 + k * 2.2, 0.3 + (k % 7) * 0.1});
  const QString file = dir.filePath(QStringLiteral("bursts.wav"));
  writeWave(file, bursts(90, loud));
  BurstRecognizer recognizer;
  auto whole = SilenceCut::transcribe(file, QStringLiteral("en_US"), {}, recognizer, 1, 10);
  ASSERT_TRUE(whole.ok());
  ASSERT_EQ(whole->size(), 40u);
  std::vector<SilenceCut::Progress> reports;
  // The callback adds to a plain vector without a lock, so it counts on transcribe making one call
  // at a time even while four sessions run.
  auto split = SilenceCut::transcribe(
      file, QStringLiteral("en_US"), [&](const SilenceCut::Progress& p) { reports.push_back(p); }, recognizer, 4, 10);
  ASSERT_TRUE(split.ok());
  ASSERT_EQ(split->size(), whole->size());
  for (size_t i = 0; i < whole->size(); ++i) {
    EXPECT_EQ((*split)[i].text, (*whole)[i].text) << i;
    // The burst sessions time words from their own start, so this holds only if the start of the
    // chunk is added to each word.
    EXPECT_NEAR((*split)[i].start, (*whole)[i].start, 1e-6) << i;
    EXPECT_NEAR((*split)[i].end, (*whole)[i].end, 1e-6) << i;
  }
  ASSERT_GE(reports.size(), 3u);
  EXPECT_EQ(reports.front(), (SilenceCut::Progress{SilenceCut::Progress::Stage::transcribe, 0.0, 0.0, 90.0, {}}));
  for (size_t i = 1; i < reports.size(); ++i) {
    EXPECT_EQ(reports[i].stage, SilenceCut::Progress::Stage::transcribe);
    // Strictly rising, whichever chunk gets ahead: a report that repeated or went back on the one
    // before would fail here.
    EXPECT_GT(*reports[i].fraction, *reports[i - 1].fraction) << i;
  }
  EXPECT_DOUBLE_EQ(*reports.back().fraction, 1.0);
  // The last report stands at the full 90 s, not at the end of the last word at 87.5 s.
  EXPECT_DOUBLE_EQ(*reports.back().at, 90.0);
  EXPECT_FALSE(reports.back().heard->isEmpty());

  // Every open fails here. The caller must get the recogniser's own message and not an empty but
  // successful list.
  BurstRecognizer failing(true);
  auto failed = SilenceCut::transcribe(file, QStringLiteral("en_US"), {}, failing, 4, 10);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.failure().message, QStringLiteral("kapalı"));
}

TEST_F(Transcribe, DigitalSilenceOpensNoSession) {
  std::vector<std::pair<double, double>> loud;
  for (int k = 0; k < 8; ++k) loud.push_back({1.0 + k * 2.2, 0.4});
  // Bursts over a quiet floor for 20 s, then exact zeros to 90 s, as a muted stretch decodes.
  std::vector<float> spoken = bursts(20, loud);
  // Only the added part is exactly zero. The first 20 s keep their 0.001 floor, so even the pauses
  // there are not digital silence.
  spoken.resize(90 * 16000, 0.0f);
  const std::vector<size_t> cuts = SilenceCut::speechChunks(spoken, 10);
  size_t withSound = 0;
  // Counts the chunks that start before the zeros begin at 20 s. Any chunk starting later holds
  // nothing but zeros and should need no session.
  for (size_t i = 0; i < cuts.size(); ++i) withSound += cuts[i] < 20 * 16000;
  ASSERT_GE(cuts.size(), 5u);
  // Without this the bound on opened sessions would prove nothing: four workers could each open
  // one and still stay within it.
  ASSERT_LT(withSound, 4u);  // fewer than the sessions that could run side by side
  struct Case {
    const char* name;
    std::vector<float> samples;
    int sessions;
    size_t words;
    int mostOpened;
  };
  const std::vector<Case> cases{
      {"silent, one session", std::vector<float>(30 * 16000, 0.0f), 1, 0, 0},
      {"silent, chunks", std::vector<float>(90 * 16000, 0.0f), 4, 0, 0},
      {"sound then silence, chunks", spoken, 4, loud.size(), int(withSound)},
  };
  for (const Case& c : cases) {
    const QString file = dir.filePath(QStringLiteral("c.wav"));
    writeWave(file, c.samples);
    // A new recogniser for each case, so that its count starts at 0.
    BurstRecognizer recognizer;
    std::vector<SilenceCut::Progress> reports;
    auto words = SilenceCut::transcribe(
        file, QStringLiteral("en_US"), [&](const SilenceCut::Progress& p) { reports.push_back(p); }, recognizer,
        c.sessions, 10);
    ASSERT_TRUE(words.ok()) << c.name;
    EXPECT_EQ(words->size(), c.words) << c.name;
    EXPECT_LE(recognizer.opened.load(), c.mostOpened) << c.name;
    ASSERT_FALSE(reports.empty()) << c.name;
    // Chunks that are passed over still count as done, so progress ends at 1 even when no session
    // was opened.
    EXPECT_DOUBLE_EQ(reports.back().fraction.value_or(0), 1.0) << c.name;
  }
  // The words of the chunks that were heard are those one session hears over the whole.
  const QString file = dir.filePath(QStringLiteral("c.wav"));
  BurstRecognizer one;
  auto whole = SilenceCut::transcribe(file, QStringLiteral("en_US"), {}, one, 1, 10);
  BurstRecognizer split;
  auto chunked = SilenceCut::transcribe(file, QStringLiteral("en_US"), {}, split, 4, 10);
  ASSERT_TRUE(whole.ok() && chunked.ok());
  ASSERT_EQ(chunked->size(), whole->size());
  for (size_t i = 0; i < whole->size(); ++i) {
    EXPECT_EQ((*chunked)[i].text, (*whole)[i].text) << i;
    EXPECT_NEAR((*chunked)[i].start, (*whole)[i].start, 1e-6) << i;
  }
}

TEST_F(Transcribe, PocketSphinxSplitAtPausesHearsWhatOneSessionHears) {
  if (!SpeechRecognizer::system().hasModel(QStringLiteral("en-US"))) GTEST_SKIP() << "no pocketsphinx model";
  if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty()) GTEST_SKIP() << "no espeak-ng";
  const QString talk = englishTalk();

  auto whole = SilenceCut::transcribe(talk, QStringLiteral("en_US"), {}, SpeechRecognizer::system(), 1, 8);
  auto split = SilenceCut::transcribe(talk, QStringLiteral("en_US"), {}, SpeechRecognizer::system(), 4, 8);
  ASSERT_TRUE(whole.ok() && split.ok());
  // Each session times its words from the start of the file, every utterance
  // alike.
  const double duration = double(SilenceCut::readMono16k(talk)->size()) / 16000;
  for (const auto* words : {&*whole, &*split}) {
    double previousEnd = 0;
    for (const Span& w : *words) {
      EXPECT_GE(w.start, previousEnd - 1e-9);
      previousEnd = w.end;
    }
    EXPECT_LE(previousEnd, duration);
    // The talk ends with a second of silence, so the last word must end near the end of the file.
    // Times counted from the start of a chunk would end far too early, and an empty list would
    // leave 0 here.
    EXPECT_GE(previousEnd, duration - 6);
  }
  // Words in common, in order (the longest common subsequence); a session
  // that starts at a cut may hear its first words a little differently.
  const size_t n = whole->size(), m = split->size();
  // common[i][j] is the most words shared, in order, by the first i words of one list and the
  // first j of the other. Row and column 0 stay 0, which lets the loops start at 1 without edge
  // checks.
  std::vector<std::vector<size_t>> common(n + 1, std::vector<size_t>(m + 1, 0));
  for (size_t i = 1; i <= n; ++i)
    for (size_t j = 1; j <= m; ++j)
      common[i][j] = (*whole)[i - 1].text == (*split)[j - 1].text ? common[i - 1][j - 1] + 1
                                                                  : std::max(common[i - 1][j], common[i][j - 1]);
  // Dividing by the longer list punishes missing words and extra ones alike: with 30 and 34 words,
  // at least 28 must be shared.
  EXPECT_GE(double(common[n][m]), 0.8 * double(std::max(n, m))) << common[n][m] << " of " << n << " and " << m;
}

// The system's recogniser, counting the sessions it opens; with `restarts`
// off its sessions cannot start again, so that every chunk gets a new one.
class CountingRecognizer final : public SpeechRecognizer {
 public:
  explicit CountingRecognizer(bool restarts) : restarts_(restarts) {}
  bool hasModel(const QString& locale) const override { return system().hasModel(locale); }
  Result<std::unique_ptr<Session>> open(const QString& locale) const override {
    auto inner = system().open(locale);
    if (!inner) return inner.failure();
    // Counted after the failure check, so only sessions that really opened are included.
    ++opened;
    return std::unique_ptr<Session>(std::make_unique<Passing>(std::move(*inner), restarts_));
  }
  mutable std::atomic<int> opened{0};

 private:
  class Passing final : public Session {
   public:
    Passing(std::unique_ptr<Session> inner, bool restarts) : inner_(std::move(inner)), restarts_(restarts) {}
    Result<void> feed(const float* samples, size_t count, std::vector<RecognitionResult>& out) override {
      return inner_->feed(samples, count, out);
    }
    Result<void> finish(std::vector<RecognitionResult>& out) override { return inner_->finish(out); }
    // With restarts_ off the inner session is not even asked, and the false answer tells the
    // caller to open a new one.
    bool restart() override { return restarts_ && inner_->restart(); }

   private:
    std::unique_ptr<Session> inner_;
    bool restarts_;
  };
  bool restarts_;
};

TEST_F(Transcribe, PocketSphinxStartedAgainHearsTheNextChunkAsANewSession) {
  if (!SpeechRecognizer::system().hasModel(QStringLiteral("en-US"))) GTEST_SKIP() << "no pocketsphinx model";
  if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty()) GTEST_SKIP() << "no espeak-ng";
  const QString talk = englishTalk();
  // Two workers on chunks of at least 7 s (a quarter of the talk, as the
  // transcription cuts it): each worker takes two or more.
  const auto samples = SilenceCut::readMono16k(talk);
  ASSERT_TRUE(samples.ok());
  const size_t chunks = SilenceCut::speechChunks(*samples, std::max(7.0, double(samples->size()) / 16000 / 4)).size();
  // Two workers with at least four chunks have to move on to a further chunk, which is the case
  // under test. With one chunk each, both recognisers would open two sessions and nothing would
  // differ.
  ASSERT_GE(chunks, 4u);
  CountingRecognizer fresh(false), reused(true);
  auto freshWords = SilenceCut::transcribe(talk, QStringLiteral("en_US"), {}, fresh, 2, 7);
  auto reusedWords = SilenceCut::transcribe(talk, QStringLiteral("en_US"), {}, reused, 2, 7);
  ASSERT_TRUE(freshWords.ok() && reusedWords.ok());
  EXPECT_EQ(fresh.opened, int(chunks));
  // One session for each of the two workers, started again for all their later chunks.
  EXPECT_EQ(reused.opened, 2);
  // The same words at the same times: a session started again neither counts
  // on from the sound before nor keeps the level it learnt there.
  const auto said = [](const std::vector<Span>& words) {
    QStringList out;
    for (const Span& w : words)
      out << QStringLiteral("%1@%2-%3").arg(w.text.value_or(QString())).arg(w.start, 0, 'f', 2).arg(w.end, 0, 'f', 2);
    return out.join(QLatin1Char(' ')).toStdString();
  };
  // Keeps two empty or nearly empty lists from passing as equal.
  ASSERT_GE(freshWords->size(), 20u);
  EXPECT_EQ(said(*reusedWords), said(*freshWords));
  // The text form above makes a difference easy to read but rounds times to 0.01 s; this compares
  // the spans exactly.
  EXPECT_EQ(*reusedWords, *freshWords);
}

}  // namespace
}  // namespace pellavo

namespace {

// The words and their frames heard in one session fed the whole clip.
QStringList heardIn(SpeechRecognizer::Session& session, const std::vector<float>& sound) {
  // Feeds blocks of 4000 samples, a quarter of a second, with a shorter last one. A failure comes
  // back as a list of one entry, which the caller's check for at least three words catches.
  std::vector<RecognitionResult> results;
  QStringList heard;
  for (size_t at = 0; at < sound.size(); at += 4000) {
    if (!session.feed(sound.data() + at, std::min<size_t>(4000, sound.size() - at), results)) return {"feed failed"};
  }
  if (!session.finish(results)) return {"finish failed"};
  for (const RecognitionResult& r : results)
    if (r.final)
      for (const RecognizedWord& w : r.words)
        heard << QStringLiteral("%1@%2-%3").arg(w.text).arg(w.start, 0, 'f', 2).arg(w.end, 0, 'f', 2);
  return heard;
}

}  // namespace

// Sessions alive together, each on its own thread, hear in real recordings of
// different people the very words and times a session alone hears.
TEST_F(Transcribe, PocketSphinxSessionsSideBySideHearWhatOneAloneHears) {
  const SpeechRecognizer& recognizer = SpeechRecognizer::system();
  if (!recognizer.hasModel(QStringLiteral("en-US"))) GTEST_SKIP() << "no pocketsphinx model";
  QProcess fetch;
  fetch.start(QStringLiteral("bash"), {QStringLiteral(PELLAVO_SOURCE_DIR "/scripts/fetch-speech-samples.sh")});
  // -1 waits without a time limit, since the script may have to download the samples.
  ASSERT_TRUE(fetch.waitForFinished(-1));
  // The script's exit code 2 means the samples cannot be reached and only skips the test; any
  // other code but 0 fails it.
  if (fetch.exitCode() == 2) GTEST_SKIP() << "the speech samples cannot be reached";
  ASSERT_EQ(fetch.exitCode(), 0) << fetch.readAllStandardError().constData();
  const QDir folder(QString::fromUtf8(fetch.readAllStandardOutput()).trimmed() + QStringLiteral("/clips/en"));
  // Sorted by name before taking four, so the same clips are used on each run over the same
  // folder.
  const QStringList names = folder.entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name).mid(0, 4);
  ASSERT_EQ(names.size(), 4);

  std::vector<std::vector<float>> sounds;
  std::vector<QStringList> alone;
  for (const QString& name : names) {
    auto sound = SilenceCut::readMono16k(folder.filePath(name));
    ASSERT_TRUE(sound) << name.toStdString();
    auto session = recognizer.open(QStringLiteral("en-US"));
    ASSERT_TRUE(session);
    // The session is destroyed at the end of each turn of the loop, so this reference is heard
    // with no other session of the test alive.
    alone.push_back(heardIn(**session, *sound));
    EXPECT_GE(alone.back().size(), 3) << name.toStdString();
    sounds.push_back(std::move(*sound));
  }
  // All sessions are opened here before any thread starts, so they are sure to be alive together.
  // A failed ASSERT then returns while there is no thread yet; leaving with an unjoined
  // std::thread would end the program.
  std::vector<std::unique_ptr<SpeechRecognizer::Session>> sessions;
  for (size_t i = 0; i < sounds.size(); ++i) {
    auto session = recognizer.open(QStringLiteral("en-US"));
    ASSERT_TRUE(session);
    sessions.push_back(std::move(*session));
  }
  // Sized before the threads start, and each thread writes only its own entry, so no lock is
  // needed. The index is captured by value because the loop changes i while the threads run.
  std::vector<QStringList> together(sounds.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < sounds.size(); ++i)
    threads.emplace_back([&, i] {
      together[i] = heardIn(*sessions[i], sounds[i]);
      sessions[i].reset();  // freed beside the others still hearing
    });
  // The results may be read only after all threads have joined.
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < sounds.size(); ++i)
    EXPECT_EQ(together[i].join(' ').toStdString(), alone[i].join(' ').toStdString()) << names[int(i)].toStdString();
}
