/*
 * Runs a shorts job step by step without a window, from a synthetic source video to an exported
 * file. A controller from headlessCenter goes to findShorts, one of its results to makeShort, and
 * the folder that returns to exportShort. The steps look synchronous but wait through awaitUntil,
 * which spins the caller's event loop so queued signals still arrive; call them on a thread whose
 * loop may run. Mind the results: an empty optional means success from findShorts and exportShort,
 * but failure from makeShort.
 */
#include "diagnostics/labs/shorts/ShortRun.h"
#include "editor/document/EditorLibraries.h"

#include "agent/core/AgentSetup.h"
#include "editor/document/EditorDocument.h"
#include "editor/export/EditorExport.h"
#include "editor/silence/SilenceCutter.h"
#include "output/takes/TakeReader.h"
#include "platform/MediaClock.h"
#include "speech/labs/SilenceLab.h"
#include "speech/whisper/WhisperModel.h"
#include "support/Defaults.h"
#include "support/SettingsKeys.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>

#include <atomic>
#include <thread>

namespace pellavo::shorts::lab {

namespace {

// A talk about one small project, so the finder has sentences to choose from.
const char* const kTalk[] = {
    "Welcome back everyone, today I want to show you how I fixed the sound of my stream.",
    "For months the microphone picked up every click of my keyboard.",
    "So first I tried a new foam cover, and honestly it did nothing at all.",
    "Then a friend told me to move the microphone closer and turn the gain down.",
    "That one change made the biggest difference I have ever heard.",
    "Here is the funny part, the old setting was wrong from the very first day.",
    "Let me read a question from chat, which microphone do you use?",
    "It is a cheap dynamic microphone, and it works better than my expensive one.",
    "The second tip is about the room, soft things on the walls stop the echo.",
    "I hung two old blankets behind my desk and the echo was gone.",
    "Now the last step, a noise gate that closes when I stop talking.",
    "Set it too high and it cuts your words, set it too low and it does nothing.",
    "After all of that, the stream finally sounds clean and calm.",
    "If this helped you, tell me in chat what you want me to fix next.",
    "Thank you so much for watching, and see you in the next stream.",
};

// Painted back to front, so the order of the shapes matters: the hair ellipse spans y 130 to 470
// and the face, drawn over it, 180 to 500, which leaves 50 pixels of hair showing on top. The
// shoulders start at y 560 and cover the last 10 pixels of the neck.
QImage facePicture() {
  QImage picture(1280, 720, QImage::Format_RGB32);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 1280, 720);
  g.setColorAt(0, QColor(38, 52, 92));
  g.setColorAt(1, QColor(120, 70, 60));
  p.fillRect(picture.rect(), g);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(60, 40, 30));
  p.drawEllipse(QPointF(640, 300), 150, 170);  // hair
  p.setBrush(QColor(226, 186, 156));
  p.drawEllipse(QPointF(640, 340), 125, 160);  // face
  p.drawRoundedRect(QRectF(590, 480, 100, 90), 30, 30);
  p.setBrush(QColor(70, 90, 140));
  p.drawRoundedRect(QRectF(440, 560, 400, 200), 90, 90);  // shoulders
  p.setBrush(QColor(40, 30, 30));
  p.drawEllipse(QPointF(595, 310), 14, 10);
  p.drawEllipse(QPointF(685, 310), 14, 10);
  p.setBrush(QColor(150, 70, 70));
  p.drawEllipse(QPointF(640, 420), 36, 14);
  return picture;
}

}  // namespace

// Builds the speech first as 16 kHz mono samples, then hands the wave and one still picture to
// ffmpeg. The intermediate wave and picture have fixed names in `cache`, so two calls sharing a
// cache folder must not overlap.
bool makeTalkVideo(const QString& path, double seconds, const QString& cache) {
  QDir().mkpath(cache);
  std::vector<float> talk;
  const size_t wanted = size_t(seconds * 16000);
  const size_t count = sizeof kTalk / sizeof kTalk[0];
  // The sentences start over when they run out. The pause after each follows i % 4, giving 0.35,
  // 0.60, 0.85 and 1.10 s; with 15 sentences the first one is followed by 0.35 s in the first
  // round and 1.10 s in the second.
  for (size_t i = 0; talk.size() < wanted; ++i) {
    const std::vector<float> said = SilenceLab::say(QString::fromLatin1(kTalk[i % count]), cache, QStringLiteral("en-us"));
    if (said.empty()) return false;
    talk.insert(talk.end(), said.begin(), said.end());
    // Pauses of different lengths, as a person talks.
    talk.insert(talk.end(), size_t(16000 * (0.35 + 0.25 * double(i % 4))), 0.0f);
  }
  // The loop ends with at least `wanted` samples, so this only trims: 10 s keeps exactly 160000
  // samples, even if that cuts the last sentence short.
  talk.resize(wanted, 0.0f);
  const QString wave = QDir(cache).filePath(QStringLiteral("konusma.wav"));
  const QString face = QDir(cache).filePath(QStringLiteral("yuz.png"));
  SilenceLab::writeWave(talk, wave);
  if (!facePicture().save(face)) return false;
  QProcess ffmpeg;
  ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // The picture is read and converted once and its one frame repeated: looping
  // the input instead decodes and converts the PNG again for every frame, which
  // cost more than the encode, for the same bytes.
  ffmpeg.start(QStringLiteral("ffmpeg"),
               {"-v", "error", "-y", "-framerate", "30", "-i", face, "-i", wave, "-t", QString::number(seconds), "-vf",
                "format=yuv420p,loop=loop=-1:size=1", "-c:v", "libx264", "-preset", "veryfast", "-tune", "stillimage",
                "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "128k", "-shortest", path});
  // The wait is limited to five minutes. A clean exit alone is not enough; the file must also hold
  // something.
  return ffmpeg.waitForFinished(300000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0 &&
         QFileInfo(path).size() > 0;
}

// The controller keeps a pointer to `settings` and works on `document`, so both must outlive it.
// The agent look-up and the speech model become its children, which is what keeps the raw pointers
// captured by the callbacks valid.
std::unique_ptr<ShortsCenter> headlessCenter(EditorDocument& document, Defaults& settings, const QString& language,
                                             bool deviceOnly) {
  ShortsEnvironment env;
  env.defaults = &settings;
  // The run's own look for the agents, kept as long as its controller.
  auto* setup = new AgentSetup(settings);
  // A device-only run skips the scan altogether. Otherwise the wait ends after 60 s at the latest,
  // and its result is ignored: the run goes on with whatever has been found by then.
  if (deviceOnly) {
    env.engines = [] { return std::vector<ShortEngine>{ShortEngine::device}; };
  } else {
    // The agents are looked for once, before the run asks which are there.
    setup->startScan();
    (void)awaitUntil(setup, &AgentSetup::changed, [&] { return setup->phase() == AgentSetup::Phase::done; }, 60);
    // A stored value that names no engine falls back to claude.
    const ShortEngine chosen =
        shortEngineFromString(readSetting(settings, keys::shortsEngine))
            .value_or(ShortEngine::claude);
    // Looks at the installs at each call, not once here. With claude chosen and installed the list
    // is claude, then device; if it is not installed, or device was chosen, the list is device
    // alone.
    env.engines = [chosen, setup] {
      const std::vector<ShortEngine> available = availableShortEngines(setup->installs());
      if (chosen != ShortEngine::device && std::find(available.begin(), available.end(), chosen) != available.end())
        return std::vector<ShortEngine>{chosen, ShortEngine::device};
      return std::vector<ShortEngine>{ShortEngine::device};
    };
  }
  env.refreshAgents = [] {};
  env.agents = setup;
  auto center = std::make_unique<ShortsCenter>(document, std::move(env));
  // Ownership can pass only now, because the controller is built from an environment that already
  // points at `setup`.
  setup->setParent(center.get());
  // The language is copied into the callbacks, since they outlive this call and the caller's
  // string may not.
  center->speechSide.language = [language] { return language; };
  // The run's own speech model, as the studio makes its one, ended with the centre.
  auto* whisper = new WhisperModel(WhisperModel::studioOptions(settings), center.get());
  center->speechSide.modelBusy = [whisper] { return ShortsCenter::SpeechSide::busy(*whisper); };
  center->speechSide.tools = [whisper] { return SilenceCutter::Tools::standard(*whisper); };
  center->captionLanguage = [language] { return language; };
  center->openFolder = [](const QString&) {};
  return center;
}

// Waits up to an hour for the state to leave `working`. The order of the checks tells the outcomes
// apart: still working is a timeout, `failed` brings its own text, and anything else but `done`
// means the run never started, in which case the wait returns at once.
std::optional<QString> findShorts(ShortsCenter& center) {
  if (!center.canRun()) return QStringLiteral("bu kayıtta kısa video aranamaz");
  center.run();
  const bool ended = awaitUntil(
      &center, &ShortsCenter::changed, [&] { return center.state.kind != ShortsState::Kind::working; }, 3600);
  if (!ended) return QStringLiteral("arama bitmedi");
  if (center.state.kind == ShortsState::Kind::failed) return center.state.text;
  if (center.state.kind != ShortsState::Kind::done) return QStringLiteral("arama başlamadı");
  if (center.results.empty()) return QStringLiteral("aday bulunamadı");
  return std::nullopt;
}

// Success is read from the controller's own books, not from what make returns: the id must have
// left `making` and be present in `made`. A request refused at once therefore ends the wait
// immediately and gives none, as does one still going after 30 minutes.
std::optional<QString> makeShort(ShortsCenter& center, const ShortFinder::Candidate& candidate) {
  (void)center.make(candidate, false);
  (void)awaitUntil(&center, &ShortsCenter::changed, [&] { return !center.making.contains(candidate.id); }, 1800);
  if (center.making.contains(candidate.id) || !center.made.contains(candidate.id)) return std::nullopt;
  return center.made.value(candidate.id);
}

std::optional<QString> exportShort(const QString& folder, const QString& path, const EditorLibraries& libraries,
                                   Defaults& settings, const std::function<void(double)>& progress,
                                   ExportTiming* timing, QSize size) {
  auto doc = EditorDocument::open(folder, libraries);
  if (!doc) return QStringLiteral("kısa video açılamadı: ") + folder;
  {
    // Prepared as the editor window prepares it, silences cut through the cutter, which hears the short's language.
    const QString language = doc->shortInfo() ? doc->shortInfo()->language.value_or(QString()) : QString();
    // Declared before the cutter because the cutter's tools refer to it; destruction runs in
    // reverse, so the model outlasts its user.
    WhisperModel whisper(WhisperModel::studioOptions(settings));
    SilenceCutter silence(*doc, settings, {.language = [language] { return language; },
                                 .tools = [&whisper] { return SilenceCutter::Tools::standard(whisper); }});
    doc->operations().setSilence(&silence);
    doc->operations().prepareShort();
    // The cutter dies at the end of this block while the document lives on, so the operations must
    // let go of it first.
    doc->operations().setSilence(nullptr);
    doc->flushSave();
  }
  // Taken after the preparation, so the length and the exported content are those of the prepared
  // document.
  const std::shared_ptr<const EditorSnapshot> snap = doc->snapshot();
  if (timing) timing->video = snap->duration;
  if (snap->duration <= 0) return QStringLiteral("kısa videonun süresi yok");
  std::unique_ptr<TakeReader> reader;
  // The reader stays null when the document names no take folder or the take does not open; the
  // job is then built without one. It is declared before the job, which holds only a raw pointer
  // to it.
  if (!snap->takeFolder.isEmpty())
    if (auto opened = TakeReader::open(snap->takeFolder, false)) reader = std::move(*opened);
  ExportJob job(reader.get(), snap, path, size, ExportJob::Codec::h264, doc->fps());
  job.onProgress = progress;
  if (timing) timing->start = MediaClock::now();
  std::atomic<bool> finished{false};
  // Both results start as a failure without text, so an export that ends without reporting still
  // returns an error.
  bool ok = false;
  std::optional<QString> message;
  // The worker's end reaches the loop as a renaming of this object, queued to the main thread.
  QObject waiter;
  // Off the main thread, as the editor's own export runs, so the loop keeps serving.
  std::thread worker([&] {
    EditorExport::run(job, [&](bool good, const std::optional<QString>& text) {
      ok = good;
      message = text;
    });
    // Set after the results and before the wake-up, so the loop finds the flag already true when
    // the renaming arrives.
    finished = true;
    QMetaObject::invokeMethod(&waiter, [&waiter] { waiter.setObjectName(QStringLiteral("done")); }, Qt::QueuedConnection);
  });
  (void)awaitUntil(&waiter, &QObject::objectNameChanged, [&] { return finished.load(); }, 24 * 3600);
  // Needed even once the flag is seen: the poll in awaitUntil can notice it while the worker is
  // still posting to `waiter`, which must not be destroyed before that call is over. It also makes
  // the plain `ok` and `message` readable here.
  worker.join();
  if (timing) timing->end = MediaClock::now();
  if (!ok) return message.value_or(QStringLiteral("dışa aktarılamadı"));
  return std::nullopt;
}

}  // namespace pellavo::shorts::lab
