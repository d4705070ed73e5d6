#include "onair/chatlab/ChatLab.h"

#include "chat/hub/ChatDemo.h"
#include "chat/hub/ChatFeed.h"
#include "chat/editor/ChatLayerEditor.h"
#include "kits/overlays/chatlooks/ChatLibrary.h"
#include "onair/chat/ChatOnAir.h"
#include "chat/overlay/LiveOverlay.h"
#include "kits/overlays/alerts/AlertLibrary.h"
#include "platform/MediaClock.h"
#include "platform/gfx/WindowPng.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/content/DrawnContent.h"
#include "studio/widgets/Appearance.h"
#include "engine/renderer/SceneRenderer.h"
#include "support/Defaults.h"
#include "support/InputFile.h"
#include "support/Localized.h"

#include <QDir>
#include <QLayout>
#include <QImage>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace pellavo {

namespace {

using Clock = std::chrono::steady_clock;

ChatBox labBox(ChatBox::Look look) {
  ChatBox box;
  box.look = look;
  box.events = true;
  box.size = 30;
  box.alignRight = false;
  box.life = 0;
  box.icons = true;
  box.background = 0.8;
  return box;
}

StudioScene labScene(const std::optional<QString>& background, const std::optional<ChatBox>& box, NRect frame) {
  StudioScene scene;
  scene.id = QUuid::createUuid();
  scene.name = QStringLiteral("lab");
  scene.background.kind = Background::Kind::gradient;
  scene.background.angle = 90;
  scene.background.color = {29 / 255.0, 35 / 255.0, 51 / 255.0, 1};
  scene.background.color2 = {11 / 255.0, 13 / 255.0, 20 / 255.0, 1};
  if (background) scene.layers.push_back(Layer::make(QStringLiteral("bg"), LayerKind::Image{*background}, {0, 0, 1, 1}));
  if (box) scene.layers.push_back(Layer::make(QStringLiteral("Sohbet"), LayerKind::Chat{*box}, frame));
  return scene;
}

void writePicture(const PictureRenderer& context, const Picture& picture, int width, int height, const QString& path) {
  const QImage image = context.renderImage(picture, RectF(0, 0, width, height));
  if (!image.isNull()) (void)image.save(path, "PNG");  // a file that cannot be written is passed over
}

template <class F>
double meanMs(int runs, F&& run) {
  const auto start = Clock::now();
  for (int k = 0; k < runs; ++k) run(k);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / runs;
}

int runChatLab(const QString& folder, const std::optional<QString>& background) {
  QDir().mkpath(folder);
  const QDir dir(folder);
  ChatFeed feed;
  for (const ChatMessage& m : ChatDemo::samples()) feed.push(true, m, false);  // entered 10 seconds ago
  RendererServices services = RendererServices::defaults();
  installRendererContent(services);
  const ChatLibrary chatLooks;
  services.makeChat = [&feed, &chatLooks] { return std::make_unique<ChatLayerDrawing>(chatFeedSources(feed, chatLooks)); };
  SceneRenderer renderer(services);
  const auto context = std::make_shared<PictureRenderer>(WorkingSpace::srgb);
  renderer.ownContext = context;
  const double T = MediaClock::now();
  const NRect left{0.025, 0.2, 0.27, 0.72}, right{0.705, 0.2, 0.27, 0.72};
  const std::pair<ChatBox::Look, const char*> looks[] = {
      {ChatBox::Look::cards, "cards"}, {ChatBox::Look::bubbles, "bubbles"}, {ChatBox::Look::clean, "clean"}};
  for (const auto& [look, name] : looks) {
    ChatBox box = labBox(look);
    writePicture(*context, renderer.render(labScene(background, box, left), false, 1920, 1080, T), 1920, 1080,
                 dir.filePath(QStringLiteral("gorunum-%1.png").arg(QLatin1String(name))));
    box.alignRight = true;
    writePicture(*context, renderer.render(labScene(background, box, right), false, 1920, 1080, T), 1920, 1080,
                 dir.filePath(QStringLiteral("gorunum-%1-sag.png").arg(QLatin1String(name))));
  }
  ChatBox filtered = labBox(ChatBox::Look::cards);
  filtered.platforms = {QStringLiteral("youtube")};
  writePicture(*context, renderer.render(labScene(background, filtered, left), false, 1920, 1080, T), 1920, 1080,
               dir.filePath(QStringLiteral("suzgec-youtube.png")));

  ChatMessage fresh;
  fresh.id = QStringLiteral("lab-new");
  fresh.platform = Platform::kick;
  fresh.author = QStringLiteral("yeni_izleyici");
  fresh.text = QStringLiteral("Merhaba! İlk kez izliyorum 👋");
  fresh.color = QStringLiteral("#53FC18");
  fresh.time = QDateTime::currentDateTimeUtc();
  feed.push(false, fresh, false);
  const double T0 = MediaClock::now();
  const StudioScene cards = labScene(background, labBox(ChatBox::Look::cards), left);
  Picture strip = Picture::color(PictureColor::black()).cropped(RectF(0, 0, 3240, 900));
  const double steps[] = {0, 0.08, 0.16, 0.26, 0.5};
  for (int i = 0; i < 5; ++i) {
    const Picture frame = renderer.render(cards, false, 1920, 1080, T0 + steps[i]);
    strip = frame.cropped(RectF(0, 0, 640, 900)).translated(650 * i, 0).compositedOver(strip);
  }
  writePicture(*context, strip, 3240, 900, dir.filePath(QStringLiteral("hareket.png")));

  const auto pool = PixelBufferPool::create(1920, 1080, PixelFormat::bgra);
  auto timed = [&](const StudioScene& scene) {
    return meanMs(300, [&](int k) {
      const Picture picture = renderer.render(scene, false, 1920, 1080, T0 + 1 + k / 30.0);
      if (PixelBufferRef buffer = pool ? pool->make() : nullptr) context->render(picture, *buffer);
    });
  };
  const double without = timed(labScene(background, std::nullopt, left));
  const double with = timed(cards);
  std::printf("kare başına: sohbetsiz %.2f ms · sohbetli %.2f ms (1080p)\n", without, with);
  std::printf("yazıldı: %s\n", qPrintable(folder));
  return 0;
}

int runAlertLab(const QString& folder, const std::optional<QString>& look, Defaults& defaults) {
  // A chosen look is given to the lab's own overlays, never stored in the user's settings;
  // one that is not installed is refused rather than drawn as the default.
  const AlertLibrary alerts{defaults};
  std::shared_ptr<const AlertItem> fixed;
  if (look) {
    // The library falls back to its first look; the lab draws only the one asked for.
    auto item = alerts.find(*look);
    if (!item || item->id != *look) return refuseModeInput(QStringLiteral("--alertlab"), *look, localized("Bu adla yüklü bir uyarı görünümü yok."));
    fixed = std::make_shared<const AlertItem>(std::move(*item));
  }
  QDir().mkpath(folder);
  const QDir dir(folder);
  auto overlayFor = [&fixed, &alerts] {
    auto overlay = std::make_unique<LiveOverlay>(&alerts);
    if (fixed) overlay->setAlertItem(fixed);
    return overlay;
  };
  const auto context = std::make_shared<PictureRenderer>(WorkingSpace::srgb);
  const QList<ChatMessage> samples = sampleChatMessages();
  struct Layout {
    const char* name;
    int width, height;
    int rows;
  };
  const Layout layouts[] = {{"yatay", 1920, 1080, int(samples.size())}, {"dikey", 1080, 1920, 2}};
  for (const Layout& layout : layouts) {
    const double scale = std::min(layout.width, layout.height) / 1080.0;
    const Picture base = Picture::color({0.1, 0.12, 0.16, 1}).cropped(RectF(0, 0, layout.width, layout.height));
    const int rows = std::min<int>(layout.rows, samples.size());
    const double cellW = layout.width / 3.0, cellH = layout.height / 3.0;
    Picture sheet = Picture::color({0, 0, 0, 1}).cropped(RectF(0, 0, cellW * 3, cellH * rows));
    // Entering, shown, and leaving with a tenth of a second left.
    const double times[] = {0.15, 1.5, 6.0};
    const double left[] = {10, 10, 0.1};
    for (int r = 0; r < rows; ++r) {
      auto overlay = overlayFor();
      const LiveOverlay::Timed alert{samples[r], 0};
      for (int k = 0; k < 3; ++k) {
        const Picture frame = overlay->drawAlert(base, alert, left[k], false, scale, layout.width, layout.height, times[k])
                                  .cropped(RectF(0, 0, layout.width, layout.height));
        const Picture cell = frame.transformed(AffineTransform::scale(1.0 / 3, 1.0 / 3)
                                                   .then(AffineTransform::translation(k * cellW, (rows - 1 - r) * cellH)));
        sheet = cell.compositedOver(sheet);
      }
    }
    writePicture(*context, sheet, int(cellW * 3), int(cellH * rows),
                 dir.filePath(QStringLiteral("uyari-%1.png").arg(QLatin1String(layout.name))));
    const auto pool = PixelBufferPool::create(layout.width, layout.height, PixelFormat::bgra);
    auto overlay = overlayFor();
    const LiveOverlay::Timed alert{samples.value(1), 0};
    const double ms = meanMs(120, [&](int k) {
      const Picture frame = overlay->drawAlert(base, alert, 10, false, scale, layout.width, layout.height, 1 + k / 30.0);
      if (PixelBufferRef buffer = pool ? pool->make() : nullptr) context->render(frame, *buffer);
    });
    std::printf("%s: kare başına %.2f ms\n", layout.name, ms);
  }
  std::printf("yazıldı: %s\n", qPrintable(folder));
  return 0;
}

int runChatUI(const QString& path) {
  StudioAppearance::shared().setAppearance(Appearance::dark);
  static ChatBox box = labBox(ChatBox::Look::cards);
  ChatLayerEditor::Binding binding{[] { return box; }, [](const ChatBox&) {}};
  // Headless: no sample chat, no store.
  const ChatLibrary looks;
  ChatLayerEditor editor(binding, ChatLayerEditor::Services{}, looks, nullptr);
  editor.setFixedWidth(288);
  editor.layout()->activate();
  editor.resize(288, editor.layout()->totalHeightForWidth(288));
  const auto written = gfx::writeWindowPng(&editor, path);
  return written ? 0 : 1;
}

// The argument after the flag's folder (a look id, a background picture); one
// beginning with "-" is another option.
std::optional<QString> argumentAfterFolder(const CommandLine& line, const QString& flag) {
  const QStringList& args = line.arguments();
  const qsizetype at = args.indexOf(flag);
  if (at + 2 < args.size() && !args[at + 2].startsWith(QLatin1Char('-'))) return args[at + 2];
  return std::nullopt;
}

}  // namespace

std::optional<int> chatUILabFlags(const CommandLine& line) {
  if (auto path = line.value(QStringLiteral("--chatui"))) return runChatUI(*path);
  return std::nullopt;
}

std::optional<int> chatOverlayLabFlags(const CommandLine& line, Defaults& defaults) {
  if (auto folder = line.value(QStringLiteral("--alertlab")))
    return runAlertLab(*folder, argumentAfterFolder(line, QStringLiteral("--alertlab")), defaults);
  if (auto folder = line.value(QStringLiteral("--chatlab")))
    return runChatLab(*folder, argumentAfterFolder(line, QStringLiteral("--chatlab")));
  return std::nullopt;
}

}  // namespace pellavo
