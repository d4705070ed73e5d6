/*
 * Turns the word after --perflab into a lab run and its exit status. perfLabFlags picks a check or
 * mode by that word, and a positive number leads to mainRun instead. mainRun drives a Compositor
 * of its own with the stored scenes, lets it warm up, samples the process before and after the
 * measuring window, then takes everything down in order. The frame counter is shared with the
 * engine's thread under its own lock, and the main thread keeps handling events while it waits.
 */
#include "engine/compositor/lab/PerfLab.h"

#include "engine/frames/FrameStore.h"
#include "output/encoder/LiveEncoder.h"
#include "output/encoder/LiveOutput.h"
#include "output/recorder/LiveRecorder.h"
#include "output/settings/OutputSettings.h"
#include "engine/content/DrawnContent.h"
#include "engine/compositor/Compositor.h"
#include "engine/compositor/lab/LabModes.h"
#include "engine/compositor/lab/Probes.h"
#include "engine/compositor/lab/TakeLineCheck.h"
#include "engine/model/SceneJson.h"
#include "support/DiagnosticOptions.h"
#include "support/Localized.h"
#include "support/Paths.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <mutex>
#include <thread>

namespace pellavo {

namespace {

void printLine(const QString& line) {
  std::fputs(line.toUtf8().constData(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

QString usage() {
  return localized(
      "kullanım: --perflab <saniye> [--hidden] | --perflab parity <klasör> | --perflab bgparity <klasör> | --perflab moments <saniye>");
}

QString defaultScenesPath() {
  if (const auto& bench = benchFolder()) return *bench + QStringLiteral("/scenes.json");
  return Paths::supportDir() + QStringLiteral("/scenes.json");
}

// The scenes are only read: a file that does not decode stays as it is.
std::optional<std::vector<StudioScene>> readScenes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  auto scenes = decodeScenes(file.readAll());
  // An empty list counts as unreadable, because mainRun takes the first scene without asking.
  if (!scenes || scenes->empty()) return std::nullopt;
  return std::move(*scenes);
}

// Waits while the main thread's events keep running.
void runFor(double seconds) {
  if (!QCoreApplication::instance()) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    return;
  }
  QEventLoop loop;
  // The timer takes whole milliseconds in an int: 0.25 s becomes 250. mainRun cuts its window into
  // slices of at most a second before calling.
  QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
  loop.exec();
}

// Written on the engine's thread by the frame subscriber, read and emptied by
// the main thread at the edges of the measuring window.
struct FrameCount {
  std::mutex lock;
  int64_t frames = 0;
  double lastTime = 0;
  std::vector<double> intervals;

  void count(double time) {
    std::lock_guard guard(lock);
    frames += 1;
    // The first frame has no predecessor and gives no interval. Times are in seconds and intervals
    // in milliseconds: 10.00 to 10.04 gives 40.
    if (lastTime > 0) intervals.push_back((time - lastTime) * 1000);
    lastTime = time;
  }
};

// Members are destroyed in reverse order, so this object lets go of the encoder and recorder
// before the folder is removed.
struct Recording {
  QTemporaryDir folder;  // private (0700), removed with the run
  std::shared_ptr<LiveRecorder> recorder;
  std::shared_ptr<LiveEncoder> encoder;
};

int takeLine(const PerfLabContext& context) {
  if (!context.takeLineTrial) {
    context.out(localized("kare satırı: çekim biçimi bu yapıda yok"));
    return 1;
  }
  int failures = 0;
  for (int i = 0; i < 2000; ++i) {
    // A trial gives text when it found a mismatch. All mismatches are counted, but just the first
    // three are printed, cut to 300 characters.
    if (auto written = context.takeLineTrial(i)) {
      ++failures;
      if (failures <= 3) context.out(written->left(300));
    }
  }
  context.out(localized("kare satırı: 2000 denemede %d uyuşmazlık", failures));
  return failures > 0 ? 1 : 0;
}

int mainRun(const RendererServices& services, const CommandLine& line, const std::vector<StudioScene>& scenes,
            double seconds, const PerfLabContext& context) {
  const bool hidden = line.has(QStringLiteral("--hidden"));
  const bool count = line.has(QStringLiteral("--count"));
  CompositorState state;
  state.program = scenes.front();
  state.preview = scenes.size() >= 2 ? scenes[1] : scenes.front();
  state.thumbnails = scenes;
  state.transition = TransitionKind::fade;
  state.renderPreview = false;
  state.output = currentOutputResolution(*context.defaults);
  const int fps = OutputRate::fps();

  context.out(QStringLiteral("program ") + state.program->name + QStringLiteral(" · önizleme kapalı · ") +
              QString::number(scenes.size()) + QStringLiteral(" küçük resim · çıkış ") + toString(state.output) +
              QStringLiteral(" · biçim ") + toString(currentOutputFormat(*context.defaults)) +
              QStringLiteral(" · geçmiş kare kapalı") +
              QStringLiteral(" · pencere ") + (hidden ? QStringLiteral("görünmüyor") : QStringLiteral("görünüyor")));

  probes::startInstructions();
  // The lab's own place for the recording's encoder, which its engine feeds.
  LiveOutput output;
  // The lab's scenes draw no live sources: the engine delivers into a store of its own.
  FrameStore store;
  // The engine gets bare pointers to the services, the output and the store. The last two are
  // declared before it so that they are destroyed after it.
  Compositor::Options options;
  options.rendererServices = &services;
  options.output = &output;
  options.store = &store;
  Compositor engine(std::move(options));
  engine.setState(state);
  auto frames = std::make_shared<FrameCount>();
  const QString key = QStringLiteral("perflab");
  if (count) engine.subscribe(key, [frames](const ProgramFrame& f) { frames->count(f.time); });
  engine.setDemand({hidden, false});
  engine.start();
  // Four seconds of warm-up keep the cost of starting out of the measuring window.
  runFor(4);

  std::unique_ptr<Recording> recording;
  if (line.has(QStringLiteral("--record"))) {
    recording = std::make_unique<Recording>();
    const OutputResolution res = currentOutputResolution(*context.defaults);
    LiveEncoderSettings settings{width(res), height(res), fps, 6000, 160};
    if (recording->folder.isValid()) {
      const QString path = recording->folder.filePath(QStringLiteral("perflab-kayit-%1.mp4").arg(getpid()));
      recording->recorder = std::make_shared<LiveRecorder>(path, ExistingFile::refuse);
      recording->encoder = LiveEncoder::create({settings});
    }
    // An invalid folder leaves both pointers null, so this one test covers that case as well. On
    // failure the run is still measured, without a recording, and the status stays 0.
    if (recording->encoder && recording->encoder->start({{}}, recording->recorder)) {
      output.setRecording(recording->encoder);
    } else {
      context.out(localized("kodlayıcı açılmadı"));
      recording.reset();
    }
  }

  context.out(localized("pid %d · ısınma bitti, ölçülüyor (%d sn)", static_cast<int64_t>(getpid()),
                        static_cast<int64_t>(std::lround(seconds))));
  const probes::Sample before = probes::sample();
  int64_t frames0 = 0;
  {
    std::lock_guard guard(frames->lock);
    frames0 = frames->frames;
    // The warm-up's intervals are dropped, but lastTime stays, so the window's first interval
    // starts at a frame from before it. The frame total is not reset either; the count is taken as
    // a difference.
    frames->intervals.clear();
  }
  double highest = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    // Short waits let the resident memory be read along the way: 2.5 s is cut into about 1, 1 and
    // 0.5. A peak between two readings does not show in highest. The lower bound of 0 covers the
    // end passing between the loop's test and this line.
    const double left = std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count();
    runFor(std::min(1.0, std::max(0.0, left)));
    highest = std::max(highest, probes::residentMB());
  }
  const probes::Sample after = probes::sample();
  int64_t frames1 = 0;
  std::vector<double> intervals;
  {
    std::lock_guard guard(frames->lock);
    frames1 = frames->frames;
    intervals = frames->intervals;
  }
  // Kept above zero because the frame rate is divided by it.
  const double dt = std::max(1e-9, after.wall - before.wall);
  QString summary = probes::summary(before, after, highest);
  if (count) {
    std::sort(intervals.begin(), intervals.end());
    const size_t n = intervals.size();
    // Picks from the sorted list by position: 250 intervals give index 247, which leaves two
    // longer ones. An empty list gives 0.
    const double p99 = n ? intervals[std::min(n - 1, static_cast<size_t>(0.99 * n))] : 0;
    const double longest = n ? intervals.back() : 0;
    // Late means more than one and a half frame times: above 50 ms at 30 frames a second, so a
    // single missed frame, about 67 ms, counts.
    const int64_t late = std::count_if(intervals.begin(), intervals.end(),
                                       [fps](double ms) { return ms > 1.5 * 1000 / fps; });
    summary += QString::asprintf(" · program %.1f kare/sn (hedef %d) · kare aralığı p99 %.1f ms, en uzun %.1f ms, "
                                 "geç kalan %lld",
                                 (frames1 - frames0) / dt, fps, p99, longest, static_cast<long long>(late));
  }
  context.out(summary);

  engine.stop();
  if (count) engine.unsubscribe(key);
  int status = 0;
  if (recording) {
    // The encoder is first taken from the output, then stopped and parted from the recorder, then
    // closed; the file is finished last, when the encoder no longer writes to it.
    output.setRecording(nullptr);
    recording->encoder->stop();
    recording->encoder->setRecorder(nullptr, false);
    recording->encoder->close();
    // Shared with the callback because the wait below gives up after 10 s; an answer that comes
    // later still finds a live promise to set.
    auto done = std::make_shared<std::promise<Result<void>>>();
    auto future = done->get_future();
    recording->recorder->finish([done](const Result<void>& r) { done->set_value(r); });
    const bool finished = future.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // The result is fetched when it is ready and not otherwise, since get would block past the
    // limit.
    if (finished && future.get()) {
      context.out(localized("kayıt: %@", recording->recorder->path()));
      // A finished file stays on disk so that the printed path can be opened; otherwise the folder
      // goes with the Recording.
      recording->folder.setAutoRemove(false);
    } else {
      context.out(localized("kayıt bitmedi: %@", recording->recorder->path()));
      status = 1;
    }
  }
  return status;
}

}  // namespace

std::optional<double> perfLabSeconds(const QString& word) {
  bool ok = false;
  const double seconds = word.toDouble(&ok);
  // Refuses nan, inf, 0 and negative values as well as words that are no number, so a returned
  // length is finite and above zero.
  if (!ok || !std::isfinite(seconds) || seconds <= 0) return std::nullopt;
  return seconds;
}

PerfLabContext perfLabContext(const Defaults& defaults) {
  PerfLabContext context;
  // Just the address is kept, so the defaults must outlive the context.
  context.defaults = &defaults;
  context.out = printLine;
  // Copies of the callback share this one generator, so its sequence goes on from trial to trial
  // instead of restarting.
  auto random = std::make_shared<std::mt19937_64>(std::random_device{}());
  context.takeLineTrial = [random](int i) { return takeLineTrial(i, *random); };
  return context;
}

// None means the flag is absent; otherwise the value is the exit status of what ran, with 1 also
// for wrong usage.
std::optional<int> perfLabFlags(const CommandLine& line, const PerfLabContext& context) {
  const std::optional<QString> word = line.value(QStringLiteral("--perflab"));
  if (!word) return std::nullopt;
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  // The modes run before the studio installs its drawn content (text, clocks,
  // captions); without it the lab would measure and draw scenes without them.
  RendererServices services = RendererServices::defaults();
  installRendererContent(services);
  const QStringList& args = line.arguments();
  const qsizetype at = args.indexOf(QStringLiteral("--perflab")) + 1;
  // The word after the mode counts as its argument unless it starts with two dashes: "parity out"
  // gives "out", while "20 --hidden" gives none.
  const bool hasArgument = at + 1 < args.size() && !args[at + 1].startsWith(QStringLiteral("--"));

  const QString next = hasArgument ? args[at + 1] : QString();
  // A word that names a folder or a file after it is nothing without it.
  for (const char* needsMore : {"bgparity", "parity", "rpmem", "quadparity"})
    if (!hasArgument && *word == QLatin1String(needsMore)) {
      context.out(usage());
      return 1;
    }
  // The background kits' check reads no scenes.
  if (hasArgument && *word == QStringLiteral("bgparity"))
    return lab::backgroundParity(context.backgrounds, next, line.has(QStringLiteral("--time")), context.out);
  // The moment tiles' load check reads no scenes. Without a number the word
  // "moments" falls through to the usage text below.
  if (hasArgument && *word == QStringLiteral("moments")) {
    bool number = false;
    const double seconds = next.toDouble(&number);
    if (number && std::isfinite(seconds)) {
      if (context.momentCells) return context.momentCells(seconds, context.out);
      context.out(localized("anlar ölçümü bu yapıda yok"));
      return 1;
    }
  }
  const auto scenes = readScenes(context.scenesPath.value_or(defaultScenesPath()));
  // The picture and quad cases need no scenes; without them the scenes are left out.
  if (hasArgument && *word == QStringLiteral("parity")) {
    if (!scenes) context.out(localized("sahneler okunamadı"));
    return lab::parity(services, scenes ? *scenes : std::vector<StudioScene>{}, next, context.out);
  }
  // The modes below are reached with a readable scene list or not at all; parity above reports the
  // lack and runs with an empty one.
  if (!scenes) {
    context.out(localized("sahneler okunamadı"));
    return 1;
  }
  if (*word == QStringLiteral("submit")) return lab::submit(context.out);
  if (*word == QStringLiteral("poolreuse")) return lab::poolReuse(context.out);
  if (*word == QStringLiteral("cimem")) return lab::pictureMemory(services, *scenes, context.out);
  if (hasArgument && *word == QStringLiteral("rpmem")) return lab::variantMemory(next, context.out);
  if (*word == QStringLiteral("takeline")) return takeLine(context);
  if (*word == QStringLiteral("quadmem"))
    return lab::quadMemory(services, *scenes,
                           lab::quadMemorySeconds(hasArgument ? std::optional(next) : std::nullopt), context.out);
  if (hasArgument && *word == QStringLiteral("quadparity"))
    return lab::quadParity(services, *scenes, next, context.out);
  // A word that matched no mode has to be a run length; an unknown one fails here and gets the
  // usage text.
  const std::optional<double> seconds = perfLabSeconds(*word);
  if (!seconds) {
    context.out(usage());
    return 1;
  }
  return mainRun(services, line, *scenes, *seconds, context);
}

}  // namespace pellavo
