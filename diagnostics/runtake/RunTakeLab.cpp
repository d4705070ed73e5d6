#include "diagnostics/runtake/RunTakeLab.h"

#include "chat/hub/ChatFeed.h"
#include "chat/overlay/ChatLayerDrawing.h"
#include "kits/overlays/chatlooks/ChatLibrary.h"
#include "onair/interactions/InteractionCenter.h"
#include "onair/chat/ChatOnAir.h"
#include "onair/three/ThreeHost.h"
#include "diagnostics/editor/EditorLab.h"
#include "diagnostics/replay/Capture.h"
#include "diagnostics/runtake/RunTakeTiming.h"
#include "kits/background/BackgroundLibrary.h"
#include "kits/background/KitBackgroundItem.h"
#include "kits/interactions/InteractionItem.h"
#include "kits/interactions/InteractionLibrary.h"
#include "kits/library/ItemSettings.h"
#include "kits/previews/KitPreview.h"
#include "kits/previews/KitStandin.h"
#include "kits/validation/KitReport.h"
#include "output/encoder/LiveEncoder.h"
#include "output/encoder/LiveOutput.h"
#include "output/settings/OutputSettings.h"
#include "output/takes/Take.h"
#include "platform/MediaClock.h"
#include "speech/captions/CaptionFeed.h"
#include "engine/compositor/Compositor.h"
#include "engine/recording/RecordCenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QUuid>

#include <atomic>
#include <cmath>

namespace pellavo::RunTakeLab {

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

using ReplayLab::print;

// An asset named by an outside document: a file inside the document's own
// folder, never a path that climbs out of it.
std::optional<QString> assetIn(const QString& folder, const QString& name) {
  const QString root = QDir::cleanPath(QDir(folder).absolutePath());
  const QString path = QDir::cleanPath(QDir(root).filePath(name));
  if (QDir::isAbsolutePath(name) || !path.startsWith(root + QLatin1Char('/')) || !QFileInfo(path).isFile())
    return std::nullopt;
  return path;
}

// The document's JSON and its item id ("lab:" + the file name without its
// extension); a document that cannot be read or is not JSON leaves its reason in the report.
std::optional<QJsonValue> readDocument(const QString& path, KitReport& report) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    KitObject::error(report, QString(), file.errorString());
    return std::nullopt;
  }
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
  if (error.error != QJsonParseError::NoError) {
    KitObject::error(report, QString(), error.errorString());
    return std::nullopt;
  }
  return doc.isObject() ? QJsonValue(doc.object()) : doc.isArray() ? QJsonValue(doc.array()) : QJsonValue();
}

QString itemID(const QString& path) { return QStringLiteral("lab:") + QFileInfo(path).completeBaseName(); }

std::optional<std::pair<interaction::InteractionItem, QString>> loadItem(const QString& path) {
  KitReport report;
  std::optional<std::pair<interaction::InteractionItem, QString>> item;
  if (const auto json = readDocument(path, report)) {
    const QString folder = QFileInfo(path).absolutePath();
    const interaction::InteractionItem::AssetPath assets = [folder](const QString& name) { return assetIn(folder, name); };
    item = interaction::InteractionItem::parse(*json, itemID(path), &assets, report, false);
  }
  if (!item || !report.isValid()) {
    print(QStringLiteral("okunamadı ") + QFileInfo(path).fileName() + QStringLiteral(": ") + report.summary());
    return std::nullopt;
  }
  return item;
}

std::optional<KitBackgroundItem> loadBackground(const QString& path) {
  auto report = std::make_shared<KitReport>();
  std::optional<KitBackgroundItem> item;
  if (const auto json = readDocument(path, *report)) {
    const QString folder = QFileInfo(path).absolutePath();
    item = KitBackgroundItem::parse(*json, itemID(path), [folder](const QString& name) { return assetIn(folder, name); },
                                    report);
  }
  if (!item || !report->isValid()) {
    print(QStringLiteral("arka plan okunamadı: ") + report->summary());
    return std::nullopt;
  }
  return item;
}

StudioScene testScene(const QString& cameraPath, const interaction::InteractionItem& shown) {
  StudioScene scene;
  scene.id = QUuid::createUuid();
  scene.name = QStringLiteral("Deneme");
  scene.background.kind = Background::Kind::color;
  scene.background.color = RGBA{0.08, 0.09, 0.12, 1};
  scene.background.color2 = RGBA{28.0 / 255, 28.0 / 255, 40.0 / 255, 1};
  scene.background.angle = 90;

  ChatBox chat;
  chat.look = ChatBox::Look::cards;
  chat.events = true;
  chat.size = 26;
  chat.alignRight = false;
  chat.life = 0;
  chat.icons = true;
  chat.background = 0.8;

  KitValues values;
  values.insert(QStringLiteral("demo"), KitValue::flag(true));
  const QRect place = shown.place.rect(kWidth, kHeight);

  CaptionBox caption;
  caption.look = CaptionBox::Look::box;
  caption.size = 42;
  caption.lines = 2;
  caption.align = CaptionBox::Align::center;
  caption.hold = 4.0;
  caption.background = 0.72;
  caption.accent = QStringLiteral("#FFD43B");
  caption.show = CaptionBox::Show::both;

  // Every layer as a new one is: visible, whole, unbordered and uncropped.
  scene.layers = {
      Layer::make(QStringLiteral("Kamera"), LayerKind{LayerKind::Image{cameraPath}}, NRect{0, 0, 1, 1}),
      Layer::make(QStringLiteral("Sohbet"), LayerKind{LayerKind::Chat{chat}}, NRect{0.02, 0.2, 0.26, 0.6}),
      Layer::make(shown.title, LayerKind{LayerKind::Three{ThreeBox{shown.id, std::nullopt, values}}},
                 NRect{place.x() / double(kWidth), place.y() / double(kHeight), place.width() / double(kWidth),
                       place.height() / double(kHeight)}),
      Layer::make(QStringLiteral("Altyazı"), LayerKind{LayerKind::Caption{caption}}, NRect{0.15, 0.8, 0.7, 0.16}),
  };
  return scene;
}

}  // namespace

ChatMessage sampleMessage(int n) {
  static const QString texts[6] = {QStringLiteral("selam herkese"), QStringLiteral("harika yayın"),
                                   QStringLiteral("bu 3D nasıl yapıldı"), QStringLiteral("gol!"), QStringLiteral("devam"),
                                   QStringLiteral("çok güzel olmuş")};
  static const QString handles[8] = {QStringLiteral("ayse_k"),  QStringLiteral("mehmet.tv"), QStringLiteral("zeynep34"),
                                     QStringLiteral("emre_gg"), QStringLiteral("elif_m"),    QStringLiteral("burak.yt"),
                                     QStringLiteral("selin07"), QStringLiteral("kerem_ttv")};
  ChatMessage m;
  m.id = QStringLiteral("lab-") + QString::number(n);
  m.author = handles[n % 8];
  m.time = QDateTime::currentDateTimeUtc();
  m.sender = QStringLiteral("u") + QString::number(n % 8);
  if (n % 3 == 2) {
    m.platform = Platform::youtube;
    m.text = QStringLiteral("teşekkürler!");
    m.kind = ChatMessage::SuperChat{QStringLiteral("₺50,00")};
    m.support = ChatMessage::Support{ChatMessage::Support::Unit::money, 50.0, QStringLiteral("TRY"), 1};
  } else {
    m.platform = n % 2 == 1 ? Platform::twitch : Platform::kick;
    m.text = texts[n % 6];
    m.kind = ChatMessage::Message{};
  }
  return m;
}

std::vector<double> chatOffsets(double seconds) {
  std::vector<double> offsets;
  if (!(seconds - 1 > 3)) return offsets;
  for (int n = 0;; ++n) {
    // Counted, not summed, so that 1.1 steps do not drift past the last slot.
    const double o = 3.0 + 1.1 * n;
    if (!(o < seconds - 1)) break;
    offsets.push_back(o);
  }
  return offsets;
}

std::optional<Arguments> parse(const QStringList& args) {
  const qsizetype at = args.indexOf(QStringLiteral("--runtake"));
  if (at < 0 || at + 3 >= args.size()) return std::nullopt;
  Arguments a;
  a.out = args[at + 1];
  a.three = args[at + 2];
  a.interaction = args[at + 3];
  if (at + 4 < args.size()) {
    bool ok = false;
    const double seconds = args[at + 4].toDouble(&ok);
    if (ok && std::isfinite(seconds)) a.seconds = seconds;
  }
  if (const qsizetype bg = args.indexOf(QStringLiteral("--bg")); bg >= 0 && bg + 1 < args.size()) a.background = args[bg + 1];
  return a;
}

std::optional<int> runTakeFlags(const CommandLine& line, const Studio& studio) {
  const auto arguments = parse(line.arguments());
  if (!arguments) return std::nullopt;
  return run(*arguments, studio);
}

int run(const Arguments& a, const Studio& studio) {
  EditorLab::prepareRun();
  (void)QDir(a.out).removeRecursively();
  (void)QDir().mkpath(a.out);
  const QDir out(a.out);
  qputenv("PELLAVO_PROJECTS_DIR", out.filePath(QStringLiteral("projeler")).toUtf8());
  // The studio's item settings, which the take's runs read, change only in memory.
  if (ItemSettings* settings = studio.interactions.itemSettings()) settings->transient = true;

  const auto threeItem = loadItem(a.three);
  if (!threeItem) return 1;
  const auto interactionItem = loadItem(a.interaction);
  if (!interactionItem) return 1;

  three::ThreeHost& host = studio.threeHost;
  host.registerDirect(threeItem->first, threeItem->second);
  // The interaction is no installed item: its run finds its script here.
  interaction::InteractionCenter& center = studio.interactions;
  center.services().script = [id = interactionItem->first.id, source = interactionItem->second,
                           inner = center.services().script,
                           &library = center.library()](const QString& wanted) -> std::optional<QString> {
    if (wanted == id) return source;
    return inner ? inner(wanted) : library.script(wanted);
  };
  host.registerDirect(interactionItem->first, interactionItem->second);

  const QString cameraPath = out.filePath(QStringLiteral("ornek.jpg"));
  const KitPreviews previews;
  const QImage camera = KitStandin::cameraFrames(previews, 0).first;
  if (!camera.isNull()) (void)camera.convertToFormat(QImage::Format_RGB32).save(cameraPath, "jpg");

  StudioScene scene = testScene(cameraPath, threeItem->first);
  if (a.background) {
    const auto background = loadBackground(*a.background);
    if (!background) return 1;
    KitLibraryEntry entry;
    entry.id = background->id;
    entry.folder = QFileInfo(*a.background).absolutePath();
    studio.backgrounds.hold(entry, std::make_shared<const KitBackgroundItem>(*background));
    scene.background.kind = Background::Kind::animated;
    scene.background.itemID = background->id;
    scene.background.color = background->base;
    scene.background.color2 = background->accent;
    scene.layers[0].frame = NRect{0.36, 0.06, 0.3, 0.3};
  }
  // The chat layer draws the feed this run fills, in the looks this run reads.
  const ChatLibrary chatLooks;
  RendererServices drawn = studio.renderer;
  installChatLayers(drawn, studio.chat, chatLooks);

  // The studio's own engine: the interactions, moments and page view it
  // draws over the program are what the take must hold.
  // The lab's own place for the take's encoder, which its engine feeds.
  LiveOutput output;
  const std::unique_ptr<Compositor> compositor = studio.makeEngine(drawn, output);
  CompositorState state;
  state.program = scene;
  state.renderPreview = false;
  state.output = OutputResolution::hd;
  compositor->setState(state);

  const QString takeFolder = out.filePath(kTakeFolder);
  const std::shared_ptr<Take> take = Take::init(takeFolder, QStringLiteral("3D deneme"), false, {kWidth, kHeight}, true);
  if (!take) {
    print(QStringLiteral("kayıt açılamadı"));
    return 1;
  }
  // The studio's own take feeds and taps: live data, captions, chat, moments,
  // the on-air overlay, interaction and 3D runs and the program frames.
  RecordCenter& record = studio.record;
  if (const auto feeds = record.takeFeeds()) take->setFeeds(feeds());
  take->start({});
  const auto engine = [&compositor] { return compositor.get(); };
  record.setEngine(engine);  // the program frames of this lab's own engine
  const auto attach = record.attachTake();
  const std::function<void()> detach = attach ? attach(take) : attachTakeToStudio(take, engine, drawn.frames);
  const std::shared_ptr<LiveEncoder> encoder =
      ReplayLab::startTakeEncoder(output, take, LiveEncoderSettings{kWidth, kHeight, OutputRate::fps(), 16000, 160});
  if (!encoder) {
    print(QStringLiteral("kodlayıcı açılamadı"));
    detach();
    ReplayLab::waitForTake(take, 0);
    return 1;
  }
  // Each step waits for the clock and then for a program picture drawn after
  // the step before: a busy machine may draw one every few seconds, and what
  // no picture showed is not in the take. The run's clock starts at the first
  // picture (the first may take seconds to come).
  const auto delivered = std::make_shared<std::atomic<int64_t>>(0);
  compositor->subscribe(QStringLiteral("runtake-lab"), [delivered](const ProgramFrame&) { ++*delivered; });
  compositor->start();
  int64_t drawnBefore = 0;
  const auto nextPicture = [&delivered, &drawnBefore] {
    // An engine that stopped drawing leaves the take short; its counts then tell.
    for (const double since = MediaClock::now(); delivered->load() <= drawnBefore && MediaClock::now() - since < 60;)
      ReplayLab::runLoopFor(0.002);
    drawnBefore = delivered->load();
  };
  nextPicture();
  const double t0 = MediaClock::now();
  const auto step = [&nextPicture, t0](double offset) {
    ReplayLab::waitUntil(offset, t0);
    nextPicture();
  };
  step(2.0);
  const interaction::InteractionItem& item = interactionItem->first;
  interaction::InteractionRun* run =
      center.start(item, interaction::InteractionItem::settingsValues(item.settings, {}), false);
  // A script that fails at its start gives a run that holds only the error.
  if (!run || run->error()) {
    print(QStringLiteral("etkileşim başlamadı"));
    compositor->stop();
    (void)ReplayLab::endTakeEncoder(output, *encoder);
    detach();
    ReplayLab::waitForTake(take, 0);
    return 1;
  }
  print(QStringLiteral("canlı: %1 sn kayıt; etkileşim %2, 3D katman %3")
            .arg(qint64(a.seconds))
            .arg(item.title, threeItem->first.title));

  const std::vector<double> offsets = chatOffsets(a.seconds);
  for (size_t n = 0; n < offsets.size(); ++n) {
    step(offsets[n]);
    const ChatMessage message = sampleMessage(int(n));
    studio.chat.push(false, message, false);
    center.receive(message);
    studio.captions.update(QStringLiteral("bu kayıtta konuşma ") + QString::number(n), n % 2 == 1, false);
  }

  step(a.seconds);
  // A run the centre already ended (its script finished) is gone from its list.
  if (center.runs().contains(run)) center.end(run);
  step(a.seconds + 0.5);

  compositor->unsubscribe(QStringLiteral("runtake-lab"));
  compositor->stop();
  const double clockStart = ReplayLab::endTakeEncoder(output, *encoder);
  detach();
  record.setEngine(nullptr);
  ReplayLab::waitForTake(take, clockStart);
  host.stopAll();
  return timeInEditor(a.out, a.seconds, item.place.rect(kWidth, kHeight), studio.libraries);
}

}  // namespace pellavo::RunTakeLab
