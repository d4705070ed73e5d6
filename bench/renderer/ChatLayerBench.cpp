// Milliseconds per frame of the scene renderer with chat layers on air at
// 1080p on 2 threads: two full-height columns of cards (about 30 messages
// visible) while 10 new messages a second enter, against the same scene
// without chat. A frame is the render call plus drawing its picture into a
// BGRA buffer. Also counts how often a look laid out a card: once per
// message and layer width, never per frame.
//
//   chat_layer_bench [--frames N]

#include "chat/overlay/ChatLayerDrawing.h"
#include "kits/overlays/chatlooks/ChatLibrary.h"
#include "platform/picture/BandWorkers.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/renderer/SceneRenderer.h"
#include "engine/renderer/tools/FixtureSources.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace pellavo;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

ChatMessage message(int n) {
  static const char* const authors[] = {"Deniz Yılmaz", "pixel_ela", "Can Öztürk", "gece_kuşu", "Burak Şahin"};
  static const char* const texts[] = {"selam herkese", "bugün görüntü çok net 🔥", "ses biraz düşük gibi",
                                      "yayın kaçta bitiyor?", "kamera geçişleri çok akıcı, hangi programı kullanıyorsun?"};
  static const Platform platforms[] = {Platform::youtube, Platform::kick, Platform::x, Platform::twitch};
  ChatMessage m;
  m.id = QStringLiteral("bench-%1").arg(n);
  m.author = QString::fromUtf8(authors[n % 5]);
  m.text = QString::fromUtf8(texts[(n / 5) % 5]);
  m.platform = platforms[n % 4];
  if (n % 3 == 0) m.color = QStringLiteral("#53FC18");
  return m;
}

struct Figures {
  double medianMs = 0, meanMs = 0;
  int visible = 0;
  int64_t rows = 0, entered = 0;
};

Figures run(bool withChat, int frames) {
  auto feed = std::make_shared<QList<ChatLayerEntry>>();
  const ChatLibrary looks;
  ChatLayerSources sources;
  sources.live = [feed] { return *feed; };
  sources.looks = &looks;
  RendererServices services = RendererServices::defaults();
  services.makeChat = [sources] { return std::make_unique<ChatLayerDrawing>(sources); };
  SceneRenderer renderer(services);
  auto context = std::make_shared<PictureRenderer>(WorkingSpace::srgb, 2);
  renderer.ownContext = context;
  auto target = PixelBuffer::make(1920, 1080, PixelFormat::bgra);

  ChatBox box;
  box.size = 20;
  std::vector<Layer> layers;
  if (withChat) {
    layers.push_back(Layer::make(QStringLiteral("Sohbet"), LayerKind::Chat{box}, {0.01, 0, 0.24, 1}));
    // A slightly different width: each column lays out its own cards.
    layers.push_back(Layer::make(QStringLiteral("Sohbet 2"), LayerKind::Chat{box}, {0.74, 0, 0.25, 1}));
  }
  const StudioScene scene = fixtureScene("chat", layers);

  double t = 100;
  int next = 0;
  // 60 messages that entered before the run, so the columns start full.
  for (; next < 60; ++next) feed->push_back({message(next), t - 60 + next, false});
  const int warm = 60;
  std::vector<double> times;
  Figures f;
  auto* drawing = withChat ? dynamic_cast<ChatLayerDrawing*>(renderer.chat.get()) : nullptr;
  int64_t rowsBefore = 0;
  for (int i = 0; i < warm + frames; ++i) {
    // 10 messages a second at 30 frames a second: one every third frame.
    if (i % 3 == 0) {
      feed->push_back({message(next++), t, false});
      if (feed->size() >= 240) feed->erase(feed->begin(), feed->begin() + (feed->size() - 180));
      if (i >= warm) ++f.entered;
    }
    if (i == warm && drawing) rowsBefore = drawing->rowsDrawn;
    const auto start = Clock::now();
    const Picture picture = renderer.render(scene, false, 1920, 1080, t);
    context->render(picture, *target);
    const double ms = msSince(start);
    if (i >= warm) times.push_back(ms);
    t += 1.0 / 30;
  }
  if (drawing) {
    f.rows = drawing->rowsDrawn - rowsBefore;
    for (const auto& card : drawing->cards)
      if (card.used >= t - 1.0 / 30 - 1e-9) ++f.visible;
  }
  double sum = 0;
  for (double v : times) sum += v;
  f.meanMs = sum / times.size();
  std::sort(times.begin(), times.end());
  f.medianMs = times[times.size() / 2];
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  int frames = 300;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--frames") frames = std::max(30, std::atoi(argv[i + 1]));
  std::string load;
  std::getline(std::ifstream("/proc/loadavg"), load);
  std::printf("chat_layer_bench: %d frames, 1920x1080, 2 threads, load average %s, %d cores available\n", frames,
              load.c_str(), BandWorkers::availableCores());
  const Figures without = run(false, frames);
  const Figures with = run(true, frames);
  std::printf("%-28s %10s %10s\n", "scene", "median ms", "mean ms");
  std::printf("%-28s %10.2f %10.2f\n", "no chat", without.medianMs, without.meanMs);
  std::printf("%-28s %10.2f %10.2f\n", "chat, 10 new messages/s", with.medianMs, with.meanMs);
  std::printf("cards stacked in the last frame: %d (two layers); cards laid out: %lld for %lld new messages "
              "(%.2f per message and layer)\n",
              with.visible, static_cast<long long>(with.rows), static_cast<long long>(with.entered),
              with.entered ? double(with.rows) / (2.0 * with.entered) : 0.0);
  return 0;
}
