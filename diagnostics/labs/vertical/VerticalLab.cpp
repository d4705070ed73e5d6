/*
 * Starts the two labs of the 9:16 output from their command-line flags and carries out the layout
 * lab. The layout lab reads the camera pictures, runs the placement check once, then takes each
 * sample case through the same steps: refill the frame store, render wide, refill, derive the tall
 * scene, render it, write the PNGs and say a line. The framer and the scene renderer work on the
 * one FrameStore held by SamplePictures, so the pictures must be stored before either is used. A
 * single time, t0, serves for observing faces, deriving and rendering.
 */
#include "diagnostics/labs/vertical/VerticalLab.h"

#include "chat/hub/ChatDemo.h"
#include "chat/hub/ChatFeed.h"
#include "kits/overlays/chatlooks/ChatLibrary.h"
#include "onair/chat/ChatOnAir.h"
#include "chat/overlay/ChatLayerDrawing.h"
#include "diagnostics/labs/run/HeadlessLab.h"
#include "platform/MediaClock.h"
#include "engine/frames/FrameStore.h"
#include "engine/content/DrawnContent.h"
#include "engine/renderer/SceneRenderer.h"
#include "engine/vertical/BlazeFaceFinder.h"

#include <QDir>
#include <QFont>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <algorithm>

namespace pellavo::VerticalLab {

namespace {

constexpr int kWide = 1920, kHigh = 1080;
constexpr int kScreenWidth = 2560, kScreenHeight = 1600;
constexpr double kSheetWidth = 2567.5;

// A relative path is taken from the current folder.
QString absolute(const QString& path) { return QDir::current().absoluteFilePath(path); }

// The sample pictures of one case, put into the frame store afresh before each
// render, so the framer sees them as the newest pictures of their sources.
struct SamplePictures {
  FrameStore frames;  // the lab's own, which its renderer and framer read
  Picture camera, camera2;
  std::optional<Picture> screen;
  std::shared_ptr<PixelBufferPool> cameras = PixelBufferPool::create(kWide, kHigh, PixelFormat::bgra);
  std::shared_ptr<PixelBufferPool> screens = PixelBufferPool::create(kScreenWidth, kScreenHeight, PixelFormat::bgra);
  // Empty until runLayoutLab sets it; store() dereferences it, so it must be set before the first
  // call.
  std::shared_ptr<FaceFinder> finder;
  // Constructed from `frames`, which therefore has to stay declared above it: members are
  // initialised in the order of declaration.
  std::shared_ptr<AutoFramer> framer = std::make_shared<AutoFramer>(frames);

  void store(const PictureRenderer& pictures, double t0) {
    for (const auto& [id, picture] : {std::pair{QStringLiteral("lab-cam"), &camera},
                                      std::pair{QStringLiteral("lab-cam2"), &camera2}}) {
      const PixelBufferRef buffer = cameras ? cameras->make() : nullptr;
      // A camera that gets no buffer or fails to render is passed over; the other camera and the
      // screen are still stored.
      if (!buffer || !pictures.render(fill(*picture, kWide, kHigh), *buffer)) continue;
      frames.put(buffer, id);
      const auto face = AutoFramer::detectFaces(*finder, *buffer, 0.27);
      // Observed at t0, the same time the layout is later derived for.
      framer->observe(id, face, t0);
    }
    if (!screen) return;
    if (const PixelBufferRef buffer = screens ? screens->make() : nullptr; buffer && pictures.render(*screen, *buffer))
      frames.put(buffer, QStringLiteral("screen:lab"));
  }
};

// None both for a file that cannot be decoded and for an image that gives an empty picture, so
// callers can divide by the picture's width and height.
std::optional<Picture> readPicture(const QString& path) {
  QImageReader reader(path);
  const QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  const Picture picture = Picture::fromImage(image);
  if (picture.isEmpty()) return std::nullopt;
  return picture;
}

}  // namespace

RendererServices labRendererServices(ChatFeed& chat, const ChatLibrary& chatLooks, FrameStore& frames) {
  RendererServices services = RendererServices::defaults();
  services.frames = &frames;
  installRendererContent(services);
  // Assigned after installRendererContent, so the lab's factory is the one that stays. It runs
  // later, when a chat drawing is wanted, and reads both objects by reference.
  services.makeChat = [&chat, &chatLooks] {
    return std::make_unique<ChatLayerDrawing>(chatFeedSources(chat, chatLooks));
  };
  return services;
}

Picture fill(const Picture& picture, double width, double height) {
  const RectF e = picture.extent();
  // The larger of the two ratios, so both sides are covered. A 1000 × 1000 picture for 1920 × 1080
  // has ratios 1.92 and 1.08; with 1.92 it becomes 1920 × 1920, is shifted by (1080 - 1920) / 2 =
  // -420 and loses 420 pixels at the top and at the bottom.
  const double s = height / e.height() >= width / e.width() ? height / e.height() : width / e.width();
  // Moved to the origin first, because scaling works about the origin. The mirrored second camera
  // needs this, as its extent lies at negative x.
  return picture.translated(-e.minX(), -e.minY())
      .transformed(AffineTransform::scale(s, s))
      .translated((width - e.width() * s) / 2, (height - e.height() * s) / 2)
      .cropped(RectF(0, 0, width, height));
}

std::optional<Picture> codeScreenPicture() {
  QImage image(kScreenWidth, kScreenHeight, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return std::nullopt;
  image.fill(QColor(30, 31, 41));
  QPainter p(&image);
  p.setRenderHint(QPainter::TextAntialiasing);
  // The layout below is given with its origin at the lower left.
  const auto flip = [](double y) { return kScreenHeight - y; };
  // A rectangle is painted from its upper edge, hence flip(y + h): the bar at 1524 with height 76
  // starts at 1600 - 1600 = 0, the top of the image.
  const auto box = [&](double x, double y, double w, double h, QColor c) { p.fillRect(QRectF(x, flip(y + h), w, h), c); };
  box(0, 0, 420, 1600, QColor(25, 26, 33));
  box(0, 1524, 2560, 76, QColor(21, 22, 28));
  // Sizes are in pixels of the bitmap (a point is a pixel here).
  const auto font = [](int points, QFont::Weight weight) {
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    // Where the named family is not installed, the hint asks for another fixed-width font, which
    // keeps the code columns aligned.
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(points);
    f.setWeight(weight);
    return f;
  };
  const auto write = [&](double x, double baseline, const QString& text, const QFont& f, QColor c) {
    p.setFont(f);
    p.setPen(c);
    p.drawText(QPointF(x, flip(baseline)), text);
  };
  write(470, 1548, QStringLiteral("vertical/Layout.cpp"), font(30, QFont::DemiBold), QColor(248, 248, 242));
  // Short names: the side bar holds about twenty characters.
  const QStringList tree = {QStringLiteral("pellavo"),        QStringLiteral("  app"),
                            QStringLiteral("  studio"),       QStringLiteral("    Scene.cpp"),
                            QStringLiteral("    Render.cpp"), QStringLiteral("  output"),
                            QStringLiteral("    Encoder.cpp"), QStringLiteral("  vertical"),
                            QStringLiteral("    Layout.cpp"), QStringLiteral("    Framer.cpp")};
  // Rows go down by 54 from 1450 to 964. Index 8 is Layout.cpp, the file named in the title bar,
  // so reordering the list moves the highlight to another name.
  for (int i = 0; i < tree.size(); ++i)
    write(36, 1450 - 54 * i, tree[i], font(28, QFont::Normal), i == 8 ? QColor(139, 233, 253) : QColor(154, 160, 180));
  // The colours carry no alpha; QColor made from a QRgb ignores it and is opaque.
  struct Line {
    const char* text;
    QRgb colour;
  };
  static const Line lines[] = {
      {"// Dikey çıkış: geniş sahneden 9:16", 0x6272A4},
      {"namespace pellavo {", 0xFF79C6},
      {"StudioScene tall(const StudioScene& wide) {", 0xF8F8F2},
      {"", 0xF8F8F2},
      {"  const double aspect = 9.0 / 16;", 0x50FA7B},
      {"  StudioScene out = wide;", 0xF8F8F2},
      {"  out.layers.clear();", 0xF8F8F2},
      {"  for (const Layer& layer : wide.layers) {", 0xF8F8F2},
      {"    // kameralar yüzü izler", 0x6272A4},
      {"    Layer placed = place(layer, aspect);", 0xF8F8F2},
      {"    if (!placed.visible) continue;", 0xFF79C6},
      {"    out.layers.push_back(placed);", 0xF8F8F2},
      {"    log(\"yerleşti: \" + layer.name);", 0xF1FA8C},
      {"  }", 0xF8F8F2},
      {"  return out;", 0xFF79C6},
      {"}", 0xFF79C6},
      {"StudioScene vertical = tall(scene);", 0xF8F8F2},
      {"}", 0xFF79C6},
  };
  // The 18 must equal the number of entries in `lines`, which is indexed by n - 1. Baselines run
  // from 1430 down to 1430 - 62 × 17 = 376, still inside the picture.
  for (int n = 1; n <= 18; ++n) {
    const double baseline = 1430 - 62 * (n - 1);
    write(452, baseline, QString::asprintf("%2d", n), font(34, QFont::Normal), QColor(75, 80, 105));
    write(540, baseline, QString::fromUtf8(lines[n - 1].text), font(34, QFont::Normal), QColor(lines[n - 1].colour));
  }
  // The painter has to let go of the image before its pixels are read.
  p.end();
  const Picture picture = Picture::fromImage(image);
  if (picture.isEmpty()) return std::nullopt;
  return picture;
}

// Frames are fractions of the tall picture: x 0.5, y 0.25, w 0.5, h 0.25 is written as "540,480
// 540×480". A scene without layers gives "0 öğe" and an empty list.
QString caseLine(const QString& name, const StudioScene& tall) {
  QStringList items;
  for (const Layer& layer : tall.layers)
    items << QString::asprintf("%s %.0f,%.0f %.0f×%.0f", qUtf8Printable(layer.name), layer.frame.x * 1080,
                               layer.frame.y * 1920, layer.frame.w * 1080, layer.frame.h * 1920);
  return name + QStringLiteral(": ") + QString::number(tall.layers.size()) + QStringLiteral(" öğe · ") +
         items.join(QStringLiteral(" | "));
}

void runLayoutLab(const QString& folder, const QString& camera, const std::optional<QString>& camera2,
                  Defaults& settings, const Say& say) {
  (void)QDir().mkpath(folder);
  const PictureRenderer pictures = labPictureRenderer();
  const auto first = readPicture(camera);
  if (!first) {
    say(QStringLiteral("kamera görseli okunamadı"));
    return;
  }
  SamplePictures samples;
  samples.camera = *first;
  const auto second = camera2 ? readPicture(*camera2) : std::nullopt;
  // Without a second picture, or with an unreadable one, the first is mirrored, so the second
  // camera still differs from the first.
  samples.camera2 = second ? *second : first->transformed(AffineTransform::scale(-1, 1));
  samples.finder = std::make_shared<BlazeFaceFinder>();
  const double t0 = MediaClock::now();

  ChatFeed chat;
  for (const ChatMessage& message : ChatDemo::samples()) chat.push(true, message, false);

  const std::vector<Case> cases = sampleCases();
  // Only the first case is checked, so the list must not be empty. The answer is not used: the
  // pictures are rendered even after a failed check.
  checkPlacement(cases.front().scene, settings, say);
  const ChatLibrary chatLooks;
  SceneRenderer scenes(labRendererServices(chat, chatLooks, samples.frames));
  const QDir out(folder);
  for (const Case& sample : cases) {
    StudioScene scene = sample.scene;
    // One renderer serves all the cases, so the copy's layers get fresh ids and none recurs in the
    // next case.
    for (Layer& layer : scene.layers) layer.id = QUuid::createUuid();
    samples.screen = codeScreenPicture();
    samples.store(pictures, t0);
    const Picture wide = scenes.render(scene, true, kWide, kHigh, t0);
    samples.store(pictures, t0);
    // When no tall layout comes back, an empty scene stands in and the case line reports 0 öğe.
    const StudioScene tall =
        framedVerticalLayout(samples.framer, [&] { return sample.style; })(scene, t0).value_or(StudioScene{});
    const Picture tallPicture = scenes.render(tall, true, kHigh, kWide, t0);
    writePng(pictures, tallPicture, tallPicture.extent(), out.filePath(sample.name + QStringLiteral("-dikey.png")));
    const PictureColor ground{0.06, 0.06, 0.08, 1};
    const RectF sheet(0, 0, kSheetWidth, kHigh);
    // 1080 / 1920 = 0.5625 brings the tall picture to the height of the wide one, and 1960 leaves
    // 40 pixels between them. The ground goes in last, underneath, and shows in that gap.
    const Picture composed = tallPicture.transformed(AffineTransform::scale(0.5625, 0.5625))
                                 .translated(1960, 0)
                                 .compositedOver(wide)
                                 .compositedOver(Picture::color(ground).cropped(sheet));
    writePng(pictures, composed, sheet, out.filePath(sample.name + QStringLiteral(".png")));
    say(caseLine(sample.name, tall));
  }
}

// A flag counts only with two values behind it; an incomplete --verticalvideo falls through to
// --verticallab. The 0 says that a lab ran, not that it succeeded: an unreadable camera or a
// failed placement check shows only in the lines. The headless setup is done only once a flag is
// complete, so an ordinary start is left untouched.
std::optional<int> runIfRequested(const CommandLine& line, Defaults& settings) {
  const QStringList& args = line.arguments();
  if (const qsizetype at = args.indexOf(QStringLiteral("--verticalvideo")); at >= 0 && at + 2 < args.size()) {
    prepareHeadlessLab();
    runVideoLab(absolute(args.at(at + 1)), args.at(at + 2), printLine);
    return 0;
  }
  if (const qsizetype at = args.indexOf(QStringLiteral("--verticallab")); at >= 0 && at + 2 < args.size()) {
    prepareHeadlessLab();
    std::optional<QString> second;
    if (at + 3 < args.size()) second = absolute(args.at(at + 3));
    runLayoutLab(absolute(args.at(at + 1)), absolute(args.at(at + 2)), second, settings, printLine);
    return 0;
  }
  return std::nullopt;
}

}  // namespace pellavo::VerticalLab
