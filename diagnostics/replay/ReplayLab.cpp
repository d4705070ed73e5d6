/*
 * Plays a scripted show live and then checks that it can be drawn again from its records. `enter`
 * reads the command line and `run` does the work: it picks kit items, runs the race test, then
 * feeds a lab camera through its own compositor and the caller's moment engine while a fixed
 * script switches scenes and fires moments. A replay run keeps its records in memory and redraws
 * them from the raw and the HEVC-coded camera pictures; a take test records to disk and redraws
 * from there. The producers are stopped before the records are read.
 */
#include "diagnostics/replay/ReplayLab.h"

#include "onair/moments/engine/MomentEngine.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "diagnostics/measures/FrameMeasures.h"
#include "diagnostics/replay/Capture.h"
#include "diagnostics/replay/LabCamera.h"
#include "diagnostics/replay/ReplayCompare.h"
#include "diagnostics/replay/ReplayDoc.h"
#include "kits/library/KitLibrary.h"
#include "kits/library/KitSetting.h"
#include "kits/looks/LookLibrary.h"
#include "kits/transition/TransitionLibrary.h"
#include "output/encoder/LiveEncoder.h"
#include "output/encoder/LiveOutput.h"
#include "output/settings/OutputSettings.h"
#include "output/takes/Take.h"
#include "platform/MediaClock.h"
#include "engine/compositor/Compositor.h"
#include "engine/model/SceneJson.h"
#include "engine/recording/RecordCenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>

namespace pellavo::ReplayLab {

namespace {

using TransitionPtr = std::shared_ptr<const KitTransitionItem>;

// Takes lists of pointers and lists of plain values alike: the requires test picks `->` where it
// compiles and `.` otherwise. Pointers are not tested for null.
QString titlesOf(const auto& list) {
  QStringList titles;
  for (const auto& item : list) {
    if constexpr (requires { item->title; })
      titles << item->title;
    else
      titles << item.title;
  }
  return titles.join(QStringLiteral(", "));
}

// The camera is layer 0 and the title layer 1. `run` changes the camera through layers[0], so this
// order must stay.
StudioScene builtInScene(const QString& name, RGBA color, NRect cameraFrame, const QString& title, NRect titleFrame) {
  StudioScene scene;
  scene.id = QUuid::createUuid();
  scene.name = name;
  scene.background.kind = Background::Kind::color;
  scene.background.color = color;
  scene.background.color2 = RGBA{28.0 / 255, 28.0 / 255, 40.0 / 255, 1};
  scene.background.angle = 90;
  TextStyle style;
  style.size = 54;
  style.weight = TextStyle::Weight::bold;
  style.color = RGBA{1, 1, 1, 1};
  style.align = TextStyle::Align::leading;
  style.shadow = true;
  style.uppercase = false;
  style.vertical = TextStyle::Align::center;
  scene.layers = {Layer::make(QStringLiteral("Kamera"), LayerKind::Source{kLabCamera}, cameraFrame),
                  Layer::make(QStringLiteral("Başlık"), LayerKind::Text{title, style}, titleFrame)};
  return scene;
}

// The user's scenes with their cameras on the lab camera; none unless two of
// the named ones are there.
std::optional<std::pair<StudioScene, StudioScene>> userScenes() {
  QFile file(QFileInfo(KitLibrary::rootURL()).dir().filePath(QStringLiteral("scenes.json")));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  auto scenes = decodeScenes(file.readAll());
  if (!scenes || scenes->size() < 2) return std::nullopt;
  // Source layers whose id starts with "screen:" keep it; the others are pointed at the lab
  // camera.
  for (StudioScene& scene : *scenes)
    for (Layer& layer : scene.layers)
      if (auto* source = std::get_if<LayerKind::Source>(&layer.kind.value))
        if (!source->id.startsWith(QStringLiteral("screen:"))) source->id = kLabCamera;
  // The names are in order of preference and the first two found become scenes A and B. If "Köşe"
  // is missing, the other two are taken, in this order.
  std::vector<StudioScene> taken;
  for (const QString& name : {QStringLiteral("Köşe"), QStringLiteral("Pembe Rüya • Sohbet"), QStringLiteral("Birazdan Başlıyoruz")})
    for (const StudioScene& scene : *scenes)
      if (scene.name == name) {
        // Leaving the loop at the first hit keeps two scenes of one name from filling both places.
        taken.push_back(scene);
        break;
      }
  if (taken.size() < 2) return std::nullopt;
  return std::pair{taken[0], taken[1]};
}

// `at` is in seconds since t0, the same scale waitUntil is given.
struct Step {
  double at;
  std::function<void()> run;
};

}  // namespace

// Nothing is returned when the chosen flag has no value; otherwise the result is the exit code of
// `run`. With both flags present --taketest wins. The length is the second argument after the
// flag: "--replaylab out 30" runs 30 seconds in "out". A missing, unreadable or non-finite length
// leaves 21, and larger ones are capped at 3600.
std::optional<int> enter(const CommandLine& line, MomentEngine::Engine& moments, const RendererServices& scenes) {
  const bool takeTest = line.has(QStringLiteral("--taketest"));
  const QString flag = takeTest ? QStringLiteral("--taketest") : QStringLiteral("--replaylab");
  const std::optional<QString> folder = line.value(flag);
  if (!folder) return std::nullopt;
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const QStringList& args = line.arguments();
  const qsizetype at = args.indexOf(flag);
  // The default reaches past the last script step at 18.5 and the last snapshot at 19.0.
  double seconds = 21.0;
  bool ok = false;
  if (at + 2 < args.size())
    if (const double value = args[at + 2].toDouble(&ok); ok && std::isfinite(value)) seconds = std::min(value, 3600.0);
  return run(*folder, takeTest, seconds, moments, scenes);
}

// Returns 1 when the take or its encoder cannot be opened, else 0; differences found by the
// comparisons are printed and do not change the code. The engine belongs to the caller and
// outlives this call, so the record hook set on it is cleared again on the way out. The muted kit
// settings stay.
int run(const QString& folderPath, bool takeTest, double seconds, MomentEngine::Engine& engine,
        const RendererServices& scenes) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const QDir folder(folderPath);
  QDir().mkpath(folderPath);

  const TransitionLibrary transitionKits(KitLibrary::rootURL());
  const std::vector<TransitionPtr> transitions = transitionKits.items();
  const MomentLibrary momentKits(KitLibrary::rootURL());
  const std::vector<Moment> moments = momentKits.allMoments();
  const std::vector<Look> looks = LookLibrary(KitLibrary::rootURL()).items();
  print(QStringLiteral("geçişler: ") + titlesOf(transitions));
  print(QStringLiteral("anlar: ") + titlesOf(moments));

  // A missing title falls back to the first item here and to the last one below. With an empty
  // library both stay null and switchTo uses the plain fade.
  TransitionPtr transition1 = transitionTitled(QStringLiteral("Işık Sızıntısı"), transitions);
  if (!transition1 && !transitions.empty()) transition1 = transitions.front();
  TransitionPtr transition2 = transitionTitled(QStringLiteral("Cam Kırılması"), transitions);
  if (!transition2 && !transitions.empty()) transition2 = transitions.back();
  const std::optional<Look> look = looks.empty() ? std::nullopt : std::optional<Look>(looks.front());
  // Moments have no fallback: one that is not in the library stays empty, and `fire` and `press`
  // then do nothing.
  const std::optional<Moment> moment1 = momentTitled(QStringLiteral("Sarsıntı"), moments);
  const std::optional<Moment> moment2 = momentTitled(QStringLiteral("Konfeti"), moments);
  const std::optional<Moment> moment3 = momentTitled(QStringLiteral("Dondur"), moments);
  const std::optional<Moment> hold = momentTitled(QStringLiteral("Yağmur"), moments);
  // Works for the shared pointers and the optionals alike, since both can be tested and
  // dereferenced.
  const auto title = [](const auto& item) { return item ? item->title : QStringLiteral("-"); };
  print(QStringLiteral("seçilen: geçiş %1 ve %2; görünüm %3; anlar %4")
            .arg(title(transition1), title(transition2), title(look),
                 QStringList{title(moment1), title(moment2), title(moment3), title(hold)}.join(QStringLiteral(", "))));

  // No moment plays its sound during the run.
  std::set<QString> muted;
  for (const Moment& m : moments) muted.insert(m.id);
  engine.setKit({}, muted, {});

  StudioScene sceneA = builtInScene(QStringLiteral("Kamera"), RGBA{0, 0, 0, 1}, NRect{0, 0, 1, 1},
                                    QStringLiteral("Kayıt denemesi · A sahnesi"), NRect{0.05, 0.06, 0.6, 0.1});
  StudioScene sceneB = builtInScene(QStringLiteral("Yakın"), RGBA{0.09, 0.1, 0.13, 1}, NRect{0.08, 0.1, 0.6, 0.8},
                                    QStringLiteral("B sahnesi · görünüm açık"), NRect{0.71, 0.44, 0.27, 0.12});
  sceneB.layers[0].cornerRadius = 28;
  sceneB.layers[0].crop = NRect{0.15, 0.05, 0.7, 0.9};
  if (look) sceneB.layers[0].look = LookSettings{look->id, 1.0};
  // Tested for presence, not value, as are the other PELLAVO_LAB_ variables. The user's scenes,
  // when they are taken further down, replace this scene along with these changes.
  if (std::getenv("PELLAVO_LAB_MATTE")) {
    sceneA.layers[0].backdrop = Layer::Backdrop::remove;
    sceneA.background.kind = Background::Kind::gradient;
    sceneA.background.color = RGBA{0.12, 0.16, 0.3, 1};
    sceneA.background.color2 = RGBA{0.45, 0.2, 0.35, 1};
    sceneA.background.angle = 90;
  }

  std::vector<Moment> racing;
  for (const auto& m : {moment2, moment3, moment1})
    if (m) racing.push_back(*m);
  raceTest(racing, hold, &momentKits);
  // A length of zero or less asks for the race test alone; no camera, compositor or take has been
  // made yet.
  if (seconds <= 0) return 0;

  if (std::getenv("PELLAVO_LAB_SCENES"))
    if (auto user = userScenes()) {
      sceneA = user->first;
      sceneB = user->second;
      print(QStringLiteral("kullanıcının sahneleri: %1, %2").arg(sceneA.name, sceneB.name));
    }

  // Shared, because the compositor's subscriber and the engine's record hook hold it too.
  auto capture = std::make_shared<Capture>(engine);
  FrameStore store;  // the lab camera's pictures, which the engine draws
  auto camera = std::make_shared<LabCamera>(store);
  // The lab's own place for the take's encoder, which its engine feeds.
  LiveOutput output;
  // The options carry plain pointers to the store and the output. Both are declared ahead of the
  // compositor, so they are destroyed after it.
  Compositor::Options options;
  options.store = &store;
  options.rendererServices = &scenes;
  options.output = &output;
  // The compositor's program pass draws moments through the caller's engine, which is how the
  // triggers of the script get into the recorded frames. Scene and time change places between the
  // two calls.
  options.programPass.moments = [&engine](const Picture& picture, const std::optional<QString>& scene, double time,
                                          int width, int height) {
    return engine.process(picture, false, std::nullopt, scene, width, height, time);
  };
  Compositor compositor(std::move(options));
  CompositorState state;
  state.program = sceneA;
  state.transition = TransitionKind::fade;
  state.renderPreview = false;
  state.output = OutputResolution::hd;
  // Set before the compositor starts, so its first frame already shows scene A.
  compositor.setState(state);

  std::shared_ptr<Take> take;
  std::shared_ptr<LiveEncoder> encoder;
  std::function<void()> detachTake;
  std::unique_ptr<LabMicrophone> microphone;
  const QString takeFolder = folder.filePath(QStringLiteral("Kayıt"));
  if (takeTest) {
    // Deletes the "Kayıt" folder of an earlier run with everything in it, so the take read back
    // later holds this run's files.
    QDir(takeFolder).removeRecursively();
    take = Take::init(takeFolder, QStringLiteral("Deneme"), false, {1920, 1080}, true);
    if (!take) {
      print(QStringLiteral("kayıt açılamadı"));
      return 1;
    }
    TakeFeeds feeds;
    // Reads the engine's configuration when asked, not now; the engine is held by reference and
    // must outlive the feed.
    feeds.momentsConfig = [&engine] { return std::optional<QJsonObject>(engine.config().toJson()); };
    take->setFeeds(std::move(feeds));
    take->start({{kLabCamera, QStringLiteral("Kamera")}});
    detachTake = attachTakeToStudio(take, [&compositor] { return &compositor; }, &store);
    // The hook sits on the caller's engine, so it holds the take weakly: a strong pointer there
    // would keep the take alive for as long as the hook is set.
    engine.onRecord = [weak = std::weak_ptr<Take>(take)](const MomentEngine::Event& event) {
      if (auto t = weak.lock()) t->recordMoment(event.toJson(), event.time);
    };
    encoder = startTakeEncoder(output, take, recordingEncoderSettings(OutputResolution::hd, OutputRate::fps()));
    if (!encoder) {
      print(QStringLiteral("kodlayıcı açılamadı"));
      // Undoes the steps above in turn: no more events, no more frames, then the take is waited
      // for, with 0 in place of the clock start an encoder would have given.
      engine.onRecord = nullptr;
      detachTake();
      waitForTake(take, 0);
      return 1;
    }
    if (std::getenv("PELLAVO_LAB_AUDIO")) microphone = std::make_unique<LabMicrophone>(take);
  } else {
    // Without a take the events go to the capture, where the comparison below picks them up; in a
    // take test they go to the take.
    engine.onRecord = [capture](const MomentEngine::Event& event) { capture->recordEvent(event); };
  }

  compositor.subscribe(QStringLiteral("lab"), [capture, camera](const ProgramFrame& frame) {
    capture->recordFrame(frame, *camera);
  });

  camera->start(25);
  const double s = MediaClock::now();
  compositor.start();
  // Script time zero lies 0.6 s after the clock reading, which leaves the camera and compositor
  // time to run before the first step. Frames drawn in that lead are recorded too, with negative
  // times against t0.
  const double t0 = s + 0.6;
  print(QStringLiteral("canlı: %1 sn kayıt").arg(qint64(seconds)));

  CompositorState current = state;
  // `current` carries over from switch to switch, so both branches must set the same fields. Were
  // the shader fields left alone in the fade branch, a fade after a kit transition would still
  // hold that transition's shader and values.
  const auto switchTo = [&](const StudioScene& target, const TransitionPtr& item) {
    // The outgoing scene has to be saved before `program` is overwritten. At 4 s this gives A as
    // previous and B as program, at 12 s the reverse.
    current.previous = current.program;
    current.program = target;
    current.takeStarted = MediaClock::now();
    current.transition = TransitionKind::fade;
    if (item) {
      current.shader = item->shader;
      current.transitionID = item->id;
      current.shaderP = item->p;
      current.shaderPast = item->past;
      const KitSet set = KitSetting::shaderValues(item->settings, {});
      current.shaderSet.assign(set.begin(), set.end());
      current.duration = item->seconds;
    } else {
      current.shader.reset();
      current.transitionID.reset();
      current.shaderP = {0, 0, 0, 0};
      current.shaderPast.clear();
      current.shaderSet.clear();
      current.duration = 0.6;
    }
    compositor.setState(current);
    capture->note(QStringLiteral("sahne → %1 (geçiş: %2, %3 sn)")
                      .arg(target.name, item ? item->title : QStringLiteral("yumuşak"),
                           QString::asprintf("%.1f", current.duration)),
                  t0);
  };
  const auto fire = [&](const std::optional<Moment>& m) {
    if (!m) return;
    // Stamped with the clock that also gives t0, so the event lies on the time line of the run.
    engine.trigger(m->id, false, MediaClock::now(), 0);
    capture->note(QStringLiteral("an: ") + m->title, t0);
  };
  // Press and release pass the same moment id and the same "lab" tag, so the second call is about
  // the hold the first one began.
  const auto press = [&](bool on) {
    if (!hold) return;
    engine.setHeld(hold->id, on, QStringLiteral("lab"), std::nullopt, MediaClock::now());
    capture->note((on ? QStringLiteral("an basılı: ") : QStringLiteral("an bırakıldı: ")) + hold->title, t0);
  };
  // Kept in rising order, since the loop waits for one step after the other. The snapshot times
  // further down are chosen against these: 4.45 falls just after the switch at 4, and 17.6 between
  // press and release. Moving a step means moving its snapshot.
  const std::vector<Step> script = {
      {0, [&] { capture->note(QStringLiteral("sahne: Kamera"), t0); }},
      {4, [&] { switchTo(sceneB, transition1); }},
      {7, [&] { fire(moment1); }},
      {9.5, [&] { fire(moment2); }},
      {12, [&] { switchTo(sceneA, transition2); }},
      {14.5, [&] { fire(moment3); }},
      {16.5, [&] { press(true); }},
      {18.5, [&] { press(false); }},
  };
  // A shorter run does not cut the script: every step is played at its own
  // time, and the run ends after the last one or at its length, whichever is later.
  for (const Step& step : script) {
    waitUntil(step.at, t0);
    step.run();
  }
  waitUntil(seconds, t0);

  // The take's own subscriber stays until the take is detached, so the lab's
  // must see every tick up to the last: stopping the compositor first means no
  // frame reaches the take that the live record never saw.
  engine.onRecord = nullptr;
  compositor.stop();
  compositor.unsubscribe(QStringLiteral("lab"));
  camera->stop();
  runLoopFor(0.3);

  if (takeTest) {
    if (microphone) microphone->stop();
    // The encoder is ended first because it yields the clock start that waitForTake needs. The
    // take is then detached and waited for, and its folder is read back after that.
    const double clockStart = endTakeEncoder(output, *encoder);
    detachTake();
    waitForTake(take, clockStart);
    if (!std::getenv("PELLAVO_LAB_NOCHECK")) {
      std::vector<FrameRec> frames;
      {
        // The frames are copied in a scope of their own, so the long replay runs without the
        // capture's lock.
        std::lock_guard guard(capture->lock);
        frames = capture->frames;
      }
      replayFromDisk(scenes, takeFolder, frames, folderPath, t0);
    }
    return 0;
  }

  std::vector<FrameRec> frames;
  std::vector<StateRec> states;
  std::vector<MomentEngine::Event> events;
  {
    // Released at the end of this block, before writeDecisionList, which takes the same lock
    // through Doc::make.
    std::lock_guard guard(capture->lock);
    frames = capture->frames;
    states = capture->states;
    events = capture->events;
  }
  // Stable, so events with equal times keep the order in which they were recorded. The decision
  // list and both replays get this order.
  std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
  const auto cameraFrames = camera->frames();
  // The floor keeps the rate below from dividing by zero when there is one frame or none. n frames
  // span n − 1 intervals: 631 frames over 21 s are 30.0 fps.
  const double span = frames.empty() ? 0.001 : std::max(0.001, frames.back().time - frames.front().time);
  int lowPower = 0;
  for (const FrameRec& f : frames) lowPower += f.lowPower ? 1 : 0;
  print(QString::asprintf("kayıt: %d program karesi (%.1f fps), %d kamera karesi, %d durum, %d tetikleme, düşük güç %d karede",
                          int(frames.size()), frames.empty() ? 0.0 : double(frames.size() - 1) / span,
                          int(cameraFrames.size()), int(states.size()), int(events.size()), lowPower));
  writeDecisionList(folderPath, *capture, events, t0);
  // The first replay uses the camera pictures as they were. Its thumbnails, keyed by live frame
  // index, are kept for the snapshots; an index outside the pictures gives null.
  const auto raw = replayCompare(scenes, frames, states, events, engine.config(), QStringLiteral("ham"), folderPath,
                                 transitionKits, momentKits, [&](int n) -> PixelBufferRef {
                                   return n >= 0 && n < int(cameraFrames.size()) ? cameraFrames[size_t(n)].second : nullptr;
                                 });

  const QString movie = folder.filePath(QStringLiteral("kamera.mov"));
  // A failure here costs the HEVC comparison alone: the snapshots below come from the raw replay.
  const auto decoded = hevcReencode(cameraFrames, movie);
  if (!decoded) {
    print(QStringLiteral("HEVC: kodlanamadı"));
  } else {
    QString line = QString::asprintf("kamera.mov %.1f MB (%d kare)", fileMegabytes(QStringLiteral("kamera.mov"), folderPath),
                                     int(decoded->size()));
    double psnrSum = 0;
    std::array<double, 3> shift{0, 0, 0};
    int pairs = 0;
    // Samples one picture in 25 and pairs the two lists by index, up to the shorter one. 101
    // pictures give n = 0, 25, 50, 75 and 100, so five pairs.
    for (size_t n = 0; n < std::min(cameraFrames.size(), decoded->size()); n += 25) {
      const QByteArray a = thumbnail(*cameraFrames[n].second), b = thumbnail(*(*decoded)[n]);
      psnrSum += psnr(a, b);
      // Four bytes a pixel, of which the fourth is left out. The cast to uint8_t is needed because
      // char may be signed: a byte of 200 would count as −56. The difference is decoded minus
      // original, so a positive shift means the coding raised that channel.
      for (qsizetype i = 0; i + 3 < a.size(); i += 4)
        for (int c = 0; c < 3; ++c) shift[size_t(c)] += double(uint8_t(b[i + c])) - double(uint8_t(a[i + c]));
      ++pairs;
    }
    // The number of pixels summed, which turns the sums into an average per pixel; 1 without
    // pairs, so the shifts print as zero.
    const double per = pairs ? double(pairs) * kThumbWidth * kThumbHeight : 1;
    line += QString::asprintf(" · kodlama kaybı PSNR ort %.1f dB · renk kayması R %+.2f G %+.2f B %+.2f",
                              pairs ? psnrSum / pairs : 0.0, shift[0] / per, shift[1] / per, shift[2] / per);
    // The same replay on the decoded pictures, run for its printed comparison; the thumbnails it
    // returns are not used.
    replayCompare(scenes, frames, states, events, engine.config(), QStringLiteral("hevc"), folderPath, transitionKits,
                  momentKits,
                  [&](int n) -> PixelBufferRef {
                    return n >= 0 && n < int(decoded->size()) ? (*decoded)[size_t(n)] : nullptr;
                  });
    print(line);
  }

  static const std::pair<const char*, double> snapshots[] = {
      {"1-sahneA", 2.0},   {"2-gecis1", 4.45},  {"3-sahneB", 6.0},
      {"4-sarsinti", 7.25}, {"5-konfeti", 10.2}, {"6-gecis2-geribesleme", 12.5},
      {"7-dondur", 15.2},  {"8-yagmur", 17.6},  {"9-yagmur-sonus", 19.0}};
  if (!frames.empty())
    for (const auto& [name, point] : snapshots) {
      const double at = point;
      // Takes the first frame at or after the point. A run asked for 10 s still ends just after
      // the step at 18.5, so the point at 19.0 normally finds no frame and its picture is skipped.
      const auto found = std::find_if(frames.begin(), frames.end(), [&](const FrameRec& f) { return f.time - t0 >= at; });
      if (found == frames.end()) continue;
      // The position in `frames` is the key, so the live thumbnail is set beside the replay of
      // that very frame. Frames the replay returned nothing for are left out.
      const auto replayed = raw.find(size_t(found - frames.begin()));
      if (replayed != raw.end())
        writeComparisonPNG(found->small, replayed->second, folder.filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
    }
  print(QStringLiteral("klasör: ") + folderPath);
  return 0;
}

}  // namespace pellavo::ReplayLab
