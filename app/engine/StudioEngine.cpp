#include "app/engine/StudioEngine.h"

#include "audio/analysis/AudioAnalyzer.h"
#include "onair/interactions/InteractionCenter.h"
#include "onair/moments/engine/MomentEngine.h"
#include "kits/shader/KitTextAtlas.h"
#include "live/golive/LiveCenter.h"
#include "live/pageview/PageViewScene.h"
#include "output/settings/OutputSettings.h"
#include "sources/cameras/CameraFormat.h"
#include "sources/cameras/SystemCameraProvider.h"
#include "support/Defaults.h"
#include "vision/matte/PersonMatte.h"
#include "vision/tracking/StudioTracking.h"
#include "studio/ambient/AmbientFeed.h"
#include "vision/faces/BlazeFaceDetector.h"
#include "vision/faces/FaceTracker.h"
#include "engine/switcher/FrameEngineServices.h"
#include "engine/vertical/AutoFramer.h"
#include "engine/vertical/BlazeFaceFinder.h"
#include "engine/vertical/VerticalOutput.h"
#include "support/ProcessSwitches.h"

#include <algorithm>

namespace pellavo {

namespace {

// The engine's own analyser, used on the engine's thread only, and the
// loudest window it heard since the last timing report.
struct Hearing {
  explicit Hearing(std::shared_ptr<AudioScope> scope) : analyzer(std::move(scope)) {}
  AudioAnalyzer analyzer;
  float peakDb = -120;
  int taps = 0;

  // The tick's program level, for the moments' shout detector (same queue).
  float level = 0;

  AudioBands listen() {
    const AudioAnalyzer::Bands heard = analyzer.analyze();
    level = heard.level;
    peakDb = std::max(peakDb, analyzer.rawDb());
    taps = std::max(taps, analyzer.activeTaps());
    AudioBands bands;
    bands.b = heard.b;
    bands.level = heard.level;
    bands.onset = heard.onset;
    bands.spectrum.assign(heard.spectrum.begin(), heard.spectrum.end());
    return bands;
  }
};

}  // namespace

namespace {

Compositor::Options engineOptions(Defaults& defaults, Compositor::Options options, StudioEngineServices services,
                                  std::shared_ptr<Hearing>& hearing) {
  LiveCenter* live = services.live;
  FaceTracker* faces = services.faces ? services.faces : &FaceTracker::shared();
  // The tall picture frames faces differently from the wide one, so moments
  // on it play about the face found in the tall picture itself.
  std::shared_ptr<FaceTracker> ownTallFaces;
  if (!services.tallFaces) ownTallFaces = std::make_shared<FaceTracker>(makeFaceDetector());
  FaceTracker* tallFaces = services.tallFaces ? services.tallFaces : ownTallFaces.get();
  // An engine given no feed hands its copies to one of its own, which no glow reads.
  std::shared_ptr<AmbientFeed> ownAmbient;
  if (!services.ambient) ownAmbient = std::make_shared<AmbientFeed>();
  AmbientFeed* ambient = services.ambient ? services.ambient : ownAmbient.get();
  hearing = std::make_shared<Hearing>(services.scope);

  CompositorServices n;
  n.audio = [hearing] { return hearing->listen(); };
  n.programFace = [faces](const PixelBufferRef& picture, double time) { faces->feed(picture, time); };
  options.programPass.tracking = services.tracking;
  if (std::shared_ptr<StudioTracking> tracking = services.tracking)
    n.programPicture = [tracking](const PixelBufferRef& picture, double time) { tracking->feedProgram(picture, time); };
  // Installed moment kits play on the wide and on the tall program picture.
  std::shared_ptr<MomentEngine::Engine> ownMoments;
  if (!services.moments) ownMoments = std::make_shared<MomentEngine::Engine>(false, MomentEngine::Engine::Lookup{});
  MomentEngine::Engine* played = services.moments ? services.moments : ownMoments.get();
  const auto moments = [hearing, tallFaces, ownTallFaces, played, ownMoments](bool tall) {
    return [tall, hearing, tallFaces, ownTallFaces, played, ownMoments](
               const Picture& picture, const std::optional<QString>& scene, double time, int width, int height) {
      MomentEngine::Engine& engine = *played;
      if (!tall) engine.setAudioLevel(hearing->level, time);
      std::optional<MomentEngine::Face> face;
      if (tall) {
        const FaceTracker::Reading reading = tallFaces->read();
        if (reading.face && time - reading.seenAt < 4) face = MomentEngine::Face{reading.face->center, reading.face->size};
      }
      return engine.process(picture, tall, face, scene, width, height, time);
    };
  };
  // Not while a moment plays (the program's tracker is paused then): its
  // zoom or shake would move the face that the moment itself latched.
  n.verticalFace = [faces, tallFaces, ownTallFaces](const PixelBufferRef& picture, double time) {
    if (!faces->paused()) tallFaces->feed(picture, time);
  };
  if (!options.programPass.moments) options.programPass.moments = moments(false);
  if (!options.verticalPass.moments) options.verticalPass.moments = moments(true);
  // The page view is the last layer of the wide program picture; while it is
  // on, the program's faces are shrunk into the player and not worth tracking.
  std::shared_ptr<PageScene> ownPage;
  if (!services.page) ownPage = std::make_shared<PageScene>();
  PageScene* page = services.page ? services.page : ownPage.get();
  if (!options.programPass.page)
    options.programPass.page = [page, ownPage](const Picture& picture, double time, int width, int height) {
      return page->render(picture, width, height, time);
    };
  n.pageShown = [page, ownPage] {
    std::lock_guard guard(page->lock);
    return page->shown;
  };
  // Running interactions draw in their placed boxes on the wide and the tall picture.
  const auto interactions = [exchange = services.interactions](bool tall) -> ProgramPass::Layer {
    if (!exchange) return {};
    return [exchange, tall](const Picture& picture, double time, int width, int height) {
      return interaction::InteractionCenter::overlay(*exchange, picture, tall, width, height, time);
    };
  };
  if (!options.programPass.liveOverlay) options.programPass.liveOverlay = services.liveOverlay;
  if (!options.verticalPass.liveOverlay) options.verticalPass.liveOverlay = services.liveOverlay;
  if (!options.programPass.interactions) options.programPass.interactions = interactions(false);
  if (!options.verticalPass.interactions) options.verticalPass.interactions = interactions(true);
  // Kit transitions that draw a line of text get its glyph atlas (cached by text).
  const auto textAtlas = [](const QString& text, const QString& font, double size, int height) {
    const KitTextAtlas::Atlas a = KitTextAtlas::make(KitTextAtlas::Request{text, font, size}, height);
    return ProgramPass::TextAtlas{a.glyphs, a.soft, a.layout, {a.info.begin(), a.info.end()},
                                  {a.more.begin(), a.more.end()}};
  };
  if (!options.programPass.textAtlas) options.programPass.textAtlas = textAtlas;
  if (!options.verticalPass.textAtlas) options.verticalPass.textAtlas = textAtlas;
  n.forcedLowPower = [] { return forceLowPower(); };
  n.personMatte = [](bool lowPower) {
    const auto matte = matte::PersonMatte::shared();
    matte->lowPower = lowPower;
    std::lock_guard<std::mutex> guard(matte->lock);
    return matte->averageMs;
  };
  if (live) n.networkDropped = [live] { return live->broadcast().networkDropped(); };
  n.ambientWanted = [ambient, ownAmbient] { return ambient->viewers() > 0; };
  n.ambient = [ambient, ownAmbient](const PixelBuffer& average) {
    ambient->publish(average.row(0), average.width(), average.height(), average.bytesPerRow(0));
  };
  // The tall picture of the vertical output and of the editor's tall layout:
  // each camera's crop follows its face, found on the framer's own queue.
  // The studio's framer and vertical output outlive its engine: the engine
  // holds them without owning them. An engine made without them (a lab's, before or without the
  // models) keeps its own tall picture over the engine's store.
  std::shared_ptr<AutoFramer> framer =
      services.framer ? std::shared_ptr<AutoFramer>(std::shared_ptr<AutoFramer>(), services.framer)
                      : std::make_shared<AutoFramer>(FrameStore::handed(options.store, "engine"));
  framer->setFinder(std::make_shared<BlazeFaceFinder>());
  std::shared_ptr<VerticalOutput> vertical =
      services.vertical ? std::shared_ptr<VerticalOutput>(std::shared_ptr<VerticalOutput>(), services.vertical)
                        : std::make_shared<VerticalOutput>(defaults);
  n.verticalLayout = framedVerticalLayout(framer, [vertical] { return vertical->currentStyle(); });
  // Rendered only while the tall format is chosen and someone watches it.
  n.verticalCadence = [vertical](double now) { return vertical->renderDivisor(now); };
  options.neighbours = std::move(n);
  return options;
}

}  // namespace

Compositor::Options studioEngineOptions(Defaults& defaults, Compositor::Options options, StudioEngineServices services) {
  std::shared_ptr<Hearing> hearing;
  return engineOptions(defaults, std::move(options), std::move(services), hearing);
}

std::unique_ptr<Compositor> makeStudioEngine(Defaults& defaults, Compositor::Options options, StudioEngineServices services) {
  std::shared_ptr<Hearing> hearing;
  auto engine = std::make_unique<Compositor>(engineOptions(defaults, std::move(options), std::move(services), hearing));
  // The timing report names the loudest sound of its period and the channels it came from.
  PerfLog& perf = engine->perf();
  perf.beforeReport = [inner = std::move(perf.beforeReport), hearing](PerfLog& p) {
    if (inner) inner(p);
    p.audioDb = hearing->peakDb;
    p.audioTaps = hearing->taps;
    hearing->peakDb = -120;
    hearing->taps = 0;
  };
  return engine;
}

std::unique_ptr<Switcher> makeStudioSwitcher(Defaults& defaults, CameraFormatNotices& cameraNotices,
                                             StudioSwitcherSetup setup) {
  SwitcherSetup& s = setup.switcher;
  std::shared_ptr<SystemCameraProvider> cameras;
  if (!s.cameras && !s.ownedCameras) {
    SystemCameraProvider::Options o;
    o.backend = std::move(setup.cameraBackend);
    o.store = s.frames;
    if (setup.cameraSound) o.sound = USBCameraSource::Sound::system(*setup.cameraSound);
    o.outputFps = [] { return OutputRate::fps(); };
    o.savedChoice = [&defaults](const QString& id) { return CameraFormat::preference(id, defaults); };
    cameras = std::make_shared<SystemCameraProvider>(cameraNotices, std::move(o));
    s.ownedCameras = cameras;
  }
  if (!s.compositor && !s.ownedCompositor) {
    if (s.frames && !setup.engine.store) setup.engine.store = s.frames;
    s.ownedCompositor = std::make_shared<EngineLink>(makeStudioEngine(defaults, std::move(setup.engine), setup.services));
  }
  auto sw = std::make_unique<Switcher>(defaults, s);
  // Every open camera chooses its format again for a new output rate.
  if (cameras)
    QObject::connect(&OutputRate::shared(), &OutputRate::changed, sw.get(),
                     [weak = std::weak_ptr<SystemCameraProvider>(cameras)] {
                       if (auto c = weak.lock()) c->outputRateChanged();
                     });
  return sw;
}

}  // namespace pellavo
