#include "speech/captions/lab/CaptionLab.h"

#include "platform/MediaClock.h"
#include "platform/media/Decoder.h"
#include "platform/media/Demuxer.h"
#include "platform/picture/PictureRenderer.h"
#include "speech/captions/CaptionFeed.h"
#include "speech/captions/CaptionRing.h"
#include "speech/captions/Captions.h"
#include "speech/whisper/WhisperModel.h"
#include "speech/captions/draw/CaptionLayerDrawing.h"
#include "speech/captions/lab/CaptionFlicker.h"
#include "engine/renderer/SceneRenderer.h"
#include "support/CommandLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTimer>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

using namespace Qt::StringLiterals;

namespace pellavo {

namespace {

const QString S1 = u"merhaba arkadaşlar bugün yeni bir yayınla karşınızdayım"_s;
const QString S2 = u"söylediğim her şey ekranda anında yazıya dönüşüyor"_s;
const QString S3 = u"merhaba arkadaşlar bugün yeni bir yayınla karşınızdayım ve"_s;
const QString S4 = u"merhaba arkadaşlar bugün yeni bir yayınla karşınızdayım ve canlı altyazı deniyoruz"_s;
const QString L = S1 + u' ' + S2;
const QString T1 = u"Hello friends, today I'm here with a new stream."_s;
const QString T2 = u"Everything I say instantly turns into text on the screen."_s;
constexpr int kW = 1920;
constexpr int kH = 1080;

CaptionBox labBox(CaptionBox::Look look, int64_t lines = 2, CaptionBox::Align align = CaptionBox::Align::center,
                  double hold = 4, CaptionBox::Show show = CaptionBox::Show::both) {
  CaptionBox b;
  b.look = look;
  b.size = 42;
  b.lines = lines;
  b.align = align;
  b.hold = hold;
  b.background = 0.72;
  b.accent = u"#FFD43B"_s;
  b.show = show;
  return b;
}

StudioScene captionLabScene(const std::optional<CaptionBox>& box, const QUuid& layerID) {
  StudioScene scene;
  scene.id = QUuid::createUuid();
  scene.name = u"lab"_s;
  scene.background.kind = Background::Kind::gradient;
  scene.background.color = {107 / 255.0, 122 / 255.0, 153 / 255.0, 1};
  scene.background.color2 = {26 / 255.0, 31 / 255.0, 46 / 255.0, 1};
  scene.background.angle = 90;
  if (box) {
    Layer layer = Layer::make(u"Altyazı"_s, LayerKind::Caption{*box}, {0.12, 0.74, 0.76, 0.22});
    layer.id = layerID;
    scene.layers.push_back(layer);
  }
  return scene;
}

void feedText(CaptionFeed& feed, const QString& text, bool final) { feed.update(text, final, false); }

void clearFeed(CaptionFeed& feed) {
  std::lock_guard guard(feed.lock);
  feed.clear(false);
}

// Each entry translates the next waiting chunk, in order.
void cannedTranslations(CaptionFeed& feed, const QStringList& texts) {
  for (const QString& text : texts) {
    int64_t block = 0;
    int64_t number = 0;
    QString chunk;
    {
      std::lock_guard guard(feed.lock);
      if (feed.s.trChunks.size() >= feed.s.chunks.size()) return;
      block = feed.s.block;
      number = feed.s.chunkHead + feed.s.trChunks.size();
      chunk = feed.s.chunks[feed.s.trChunks.size()];
    }
    feed.addTranslation(block, number, chunk, text);
  }
}

struct Lab {
  // The lab's own feed, which its caption layers draw: before the renderer that draws it.
  CaptionFeed feed;
  QString folder;
  PictureRenderer context{WorkingSpace::srgb, 2};
  std::unique_ptr<SceneRenderer> renderer;
  QUuid layerID = QUuid::createUuid();

  Picture render(const CaptionBox& box, double t) { return renderer->render(captionLabScene(box, layerID), false, kW, kH, t); }
  void write(const Picture& picture, const QString& name, int height = kH) {
    const QImage image = context.renderImage(picture, RectF(0, 0, kW, height));
    if (!image.isNull()) (void)image.save(folder + u'/' + name, "PNG");
  }
  // Four bottom bands at successive times, the first on top.
  void strip(const CaptionBox& box, double t, const std::array<double, 4>& offsets, const QString& name) {
    Picture gathered = Picture::empty();
    for (int k = 0; k < 4; ++k) {
      const Picture band = render(box, t + offsets[size_t(k)]).cropped(RectF(0, 0, kW, 300)).translated(0, 930 - 310 * k);
      gathered = band.compositedOver(gathered);
    }
    write(gathered.compositedOver(Picture::color(PictureColor::black())).cropped(RectF(0, 0, kW, 1230)), name, 1230);
  }
  double cost(const std::optional<CaptionBox>& box, double tp) {
    QElapsedTimer timer;
    timer.start();
    auto target = PixelBuffer::make(kW, kH, PixelFormat::bgra);
    for (int i = 0; i < 300; ++i) {
      if (i % 10 == 0) feedText(feed, L.left(20 + 3 * (i / 10)), false);
      const Picture p = renderer->render(captionLabScene(box, layerID), false, kW, kH, tp + i / 30.0);
      if (target) context.render(p, *target);
    }
    return timer.nsecsElapsed() / 1e6 / 300;
  }
};

}  // namespace

std::optional<int> captionLabFlags(const CommandLine& line, Defaults& defaults) {
  const QStringList args = line.arguments();
  const qsizetype at = args.indexOf(u"--captionlab"_s);
  if (at < 0 || at + 1 >= args.size()) return std::nullopt;
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  Lab lab;
  lab.folder = args[at + 1];
  QDir().mkpath(lab.folder);
  RendererServices services = RendererServices::defaults();
  services.makeCaption = [&feed = lab.feed] { return std::make_unique<CaptionLayerDrawing>(feed); };
  lab.renderer = std::make_unique<SceneRenderer>(services);
  CaptionLayerDrawing::instantReveal = true;
  feedText(lab.feed, S1, true);
  feedText(lab.feed, S2, false);
  const double tA = MediaClock::now() + 0.4;

  for (auto look : {CaptionBox::Look::box, CaptionBox::Look::clean, CaptionBox::Look::highlight})
    lab.write(lab.render(labBox(look), tA), u"gorunum-%1.png"_s.arg(QLatin1String(EnumText<CaptionBox::Look>::names[size_t(look)])));
  lab.write(lab.render(labBox(CaptionBox::Look::box, 3, CaptionBox::Align::leading), tA), u"sola-3satir.png"_s);

  clearFeed(lab.feed);
  lab.feed.setTranslating(true, u"tr"_s);
  feedText(lab.feed, S1, true);
  feedText(lab.feed, S2, false);
  cannedTranslations(lab.feed, {T1});
  const double t = MediaClock::now();
  for (auto look : {CaptionBox::Look::box, CaptionBox::Look::clean, CaptionBox::Look::highlight}) {
    (void)lab.render(labBox(look), t + 0.4);
    lab.write(lab.render(labBox(look), t + 1.0), u"ceviri-%1.png"_s.arg(QLatin1String(EnumText<CaptionBox::Look>::names[size_t(look)])));
  }
  const CaptionBox arrival = labBox(CaptionBox::Look::box);
  (void)lab.render(arrival, t + 1.1);
  feedText(lab.feed, S2, true);
  cannedTranslations(lab.feed, {T2});
  lab.strip(arrival, t + 1.2, {0, 0.1, 0.2, 0.4}, u"ceviri-gelis.png"_s);
  const CaptionBox only = labBox(CaptionBox::Look::box, 2, CaptionBox::Align::center, 4, CaptionBox::Show::translation);
  (void)lab.render(only, t + 2.0);
  lab.write(lab.render(only, t + 2.6), u"ceviri-yalniz.png"_s);

  lab.feed.setTranslating(false, u"tr"_s);
  clearFeed(lab.feed);
  feedText(lab.feed, S3, false);
  const double t2 = MediaClock::now();
  const CaptionBox oneLine = labBox(CaptionBox::Look::box, 1);
  (void)lab.render(oneLine, t2 + 0.4);
  feedText(lab.feed, S4, false);
  lab.strip(oneLine, t2 + 0.41, {0.04, 0.1, 0.17, 0.3}, u"kayma.png"_s);

  const double tp = t2 + 0.5;
  const CaptionBox costBox = labBox(CaptionBox::Look::box, 2, CaptionBox::Align::center, 0);
  const double without = lab.cost(std::nullopt, tp);
  const double with = lab.cost(costBox, tp);
  std::printf("kare başına: altyazısız %.2f ms · altyazılı %.2f ms (1080p)\n", without, with);

  if (at + 2 >= args.size()) {
    std::printf("yazıldı: %s\n", qPrintable(lab.folder));
    return 0;
  }

  // The audio run: the file through the ring and the whole caption chain.
  CaptionLayerDrawing::instantReveal = false;
  clearFeed(lab.feed);
  const QString audio = args[at + 2];
  const QString target = at + 3 < args.size() ? (args[at + 3] == u"off"_s ? QString() : args[at + 3]) : u"en"_s;
  // The spoken language of the file, Turkish unless another one of the list is named.
  QString spoken = u"tr_TR"_s;
  for (const CaptionLanguage& l : Captions::spokenLanguages())
    if (at + 4 < args.size() && args[at + 4] == l.id) spoken = l.id;
  std::vector<float> sound;
  {
    auto demuxer = Demuxer::open(audio);
    const int index = demuxer ? (*demuxer)->bestStream(MediaKind::audio) : -1;
    StreamInfo stream;
    if (index >= 0)
      for (const auto& s : (*demuxer)->streams())
        if (s.index == index) stream = s;
    DecoderOptions options;
    options.sampleRate = 48000;
    options.channels = 2;
    auto decoder = index >= 0 ? Decoder::create(stream, options) : Result<std::unique_ptr<Decoder>>(Failure{});
    if (!decoder) {
      std::printf("ses açılamadı\n");
      return 1;
    }
    DecodedOutput out;
    for (;;) {
      auto packet = (*demuxer)->read();
      if (!packet || !*packet) break;
      if ((*packet)->stream != index) continue;
      (void)(*decoder)->decode(&(*packet)->packet, out);
    }
    (void)(*decoder)->decode(nullptr, out);
    for (const auto& block : out.audio) sound.insert(sound.end(), block.samples.begin(), block.samples.end());
  }
  // The lab's own controller over the feed its caption layers draw, fed from the file instead of a channel.
  WhisperModel whisper(WhisperModel::studioOptions(defaults));
  Captions captions(lab.feed, whisper);
  captions.labInput = true;
  // Whisper's windows follow the sound alone and not how busy the machine
  // is: the same file gives the same lines and chunks on any load.
  captions.decodeAsRead = true;
  captions.setLanguage(spoken);
  captions.setTranslateTo(target);
  captions.setHasLayers(true);
  if (captions.enabled()) {
    captions.saveSettings();
    captions.reconcile();
  } else {
    captions.setEnabled(true);
  }
  // The sound goes in once the recogniser reads the ring (and the translator,
  // if any, is past preparing): however long a busy machine takes to load
  // their models, they hear the whole of it.
  constexpr double kStartLimit = 120;
  const double asked = MediaClock::now();
  int64_t firstReads = -1;
  bool started = false;
  while (!started && MediaClock::now() - asked < kStartLimit) {
    if (captions.state().is<Captions::State::Listening>() &&
        !captions.translation().is<Captions::TranslationState::Preparing>()) {
      if (firstReads < 0) firstReads = captions.ringReads();
      started = captions.ringReads() >= firstReads + 3;
    }
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
  }
  if (!started) std::printf("tanıma başlamadı: %s\n", qPrintable(captions.state().describe()));
  const double t0 = MediaClock::now();
  const double duration = static_cast<double>(sound.size() / 2) / 48000 + 12;
  std::atomic<bool> stop{false};
  std::atomic<bool> fed{false};
  std::thread feeder([&] {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const int64_t frames = static_cast<int64_t>(sound.size() / 2);
    // Three seconds ahead of the recogniser, which reads at the sound's own
    // pace: it never finds the ring short in the middle of the speech (and
    // hears quiet there) when this thread is late on a busy machine, nor
    // loses the oldest sound to a full ring when it falls behind itself.
    constexpr int64_t kAhead = 3 * 48000;
    static_assert(kAhead + 2400 <= CaptionRing::kCapacity);
    for (int64_t i = 0; i < frames && !stop; i += 2400) {
      while (captions.ring().count() >= kAhead && !stop) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      captions.ring().write(sound.data() + 2 * i, std::min<int64_t>(2400, frames - i));
    }
    std::printf("%5.2f sn  ses bitti\n", MediaClock::now() - t0);
    fed = true;
  });
  // The flicker check takes its turns on the main thread between the status passes.
  CaptionFlickerCheck flicker(lab.feed, t0, duration, duration / 14, lab.folder);
  QTimer flickerTimer;
  flickerTimer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&flickerTimer, &QTimer::timeout, [&] {
    if (!flicker.pass(MediaClock::now())) flickerTimer.stop();
  });
  flickerTimer.start(33);
  QString last;
  int written = 0;
  double lastFrame = 0;
  // The run reports on the whole sound: past its own length it goes on
  // while a loaded machine's recogniser and translator still work on what
  // they were given, up to a limit that says so.
  constexpr double kCatchUpLimit = 120;
  int64_t drainedAt = -1;  // the ring's reads once all of the sound was read from it
  bool heard = false;      // every result of that sound out, before this thread's last turn of events
  bool caughtUp = false;
  const auto going = [&] {
    const double elapsed = MediaClock::now() - t0;
    return elapsed < duration + 1 || (!caughtUp && elapsed < duration + 1 + kCatchUpLimit);
  };
  while (going()) {
    const CaptionSnapshot s = lab.feed.snapshot();
    // Every chunk cut from the results translated or dropped.
    caughtUp = heard && (!s.translating || s.chunks.size() == s.trChunks.size());
    const QString line = u"%1 | parça %2/çeviri %3 | son parça: %4 ⇒ %5"_s.arg(s.block)
                             .arg(s.chunks.size())
                             .arg(s.trChunks.size())
                             .arg(s.chunks.isEmpty() ? u"-"_s : s.chunks.last(), s.trChunks.isEmpty() ? u"-"_s : s.trChunks.last());
    const double elapsed = MediaClock::now() - t0;
    if (line != last) {
      std::printf("%5.2f sn  [%s]  %s\n", elapsed, qPrintable(captions.state().describe()), qPrintable(line));
      last = line;
    }
    const bool text = !s.segments.isEmpty() || !s.live.isEmpty();
    if (text && written < 8 && elapsed - lastFrame > 3 && elapsed > 3) {
      ++written;
      lastFrame = elapsed;
      lab.write(lab.renderer->render(captionLabScene(costBox, lab.layerID), false, kW, kH, MediaClock::now()),
                u"canli-%1.png"_s.arg(written, 2, 10, QLatin1Char('0')));
    }
    if (fed && drainedAt < 0) {
      const int64_t reads = captions.ringReads();
      if (captions.ring().count() == 0) drainedAt = reads;
    }
    // The feeder hands the results to this thread before it says they are
    // out: the turn of events below takes them into the feed.
    heard = drainedAt >= 0 && captions.heardThrough() >= drainedAt;
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
  }
  if (!caughtUp) std::printf("%5.2f sn  tanıma ve çeviri yetişemedi\n", MediaClock::now() - t0);
  flickerTimer.stop();
  (void)flicker.pass(t0 + duration);
  stop = true;
  feeder.join();
  std::printf("yazıldı: %s\n", qPrintable(lab.folder));
  return 0;
}

}  // namespace pellavo
