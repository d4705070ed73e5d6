/*
 * Runs the command-line mode that draws one picture with the chosen looks and measures what each
 * look costs. lookLabFlags drives it in two phases: first stills, all at one moment, saved singly
 * and gathered on a sheet, then series of moving frames drawn into pooled pixel buffers. One
 * SceneRenderer and one PictureRenderer serve both phases, so a setting changed on the renderer
 * lasts until it is set back. The printed costs are differences from a series without a look,
 * which therefore has to run first.
 */
#include "vision/looks/LookLab.h"

#include "vision/looks/Look.h"
#include "vision/looks/LookRender.h"
#include "platform/MediaClock.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/renderer/SceneRenderer.h"

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pellavo {

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
// Process-wide: a switch of the whole process, set once by the command line or a lab before anything reads it.
int warmUpFrames = 20, timedFrames = 200;

void say(const QString& line) {
  std::fputs(line.toUtf8().constData(), stdout);
  std::fputc('\n', stdout);
}

}  // namespace

// Without an id the layer carries no look and amount is ignored; that scene is the reference for
// both the sheet and the timings.
StudioScene lookLabScene(const std::optional<QString>& lookID, double amount, const QString& picturePath) {
  StudioScene scene;
  scene.id = QUuid::createUuid();
  scene.name = QStringLiteral("lab");
  scene.background.kind = Background::Kind::color;
  scene.background.color = RGBA{0, 0, 0, 1};
  scene.background.color2 = RGBA{28.0 / 255, 28.0 / 255, 40.0 / 255, 1};
  scene.background.angle = 90;
  Layer layer = Layer::make(QStringLiteral("kamera"), LayerKind::Image{picturePath}, NRect{0, 0, 1, 1});
  if (lookID) layer.look = LookSettings{*lookID, amount};
  scene.layers.push_back(std::move(layer));
  return scene;
}

QImage lookLabBadge(const QString& text) {
  QFont font(QStringLiteral("Inter"));
  font.setPixelSize(30);
  font.setBold(true);
  font.setKerning(false);
  const QFontMetricsF metrics(font);
  const QRectF bounds = metrics.boundingRect(QRectF(0, 0, 600, 1000), Qt::TextSingleLine, text);
  // The cap keeps the badge at 624 pixels or less, which fits a 960 pixel sheet cell. A text 100.2
  // wide gives 101, and an image 125 wide with its 12 pixel side margins.
  const int w = static_cast<int>(std::ceil(std::min(bounds.width(), 600.0)));
  const int h = static_cast<int>(std::ceil(bounds.height()));
  QImage badge(w + 24, h + 12, QImage::Format_ARGB32_Premultiplied);
  badge.fill(Qt::transparent);
  QPainter p(&badge);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath plate;
  plate.addRoundedRect(QRectF(0, 0, badge.width(), badge.height()), 8, 8);
  p.fillPath(plate, QColor(0, 0, 0, static_cast<int>(0.55 * 255)));
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(12, 4, w + 2, h + 2), Qt::TextSingleLine, metrics.elidedText(text, Qt::ElideNone, w + 2));
  return badge;
}

// A slash would point into a subfolder and Windows does not allow a colon in file names: "kit:a/b"
// becomes "kit_a_b.png".
QString lookLabFileName(const QString& lookID) {
  QString name = lookID;
  name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char(':'), QLatin1Char('_'));
  return name + QStringLiteral(".png");
}

std::optional<int> lookLabFlags(const CommandLine& line, const LookSource& source) {
  const QStringList& args = line.arguments();
  const auto at = args.indexOf(QStringLiteral("--looklab"));
  // With the flag at index 1 there must be at least four arguments. Returning nothing, rather than
  // an exit code, tells the caller that this mode was not asked for.
  if (at < 0 || args.size() - at - 1 < 2) return std::nullopt;
  // Unbuffered output shows each line as soon as it is measured; setvbuf has to come before the
  // first write to stdout.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const QString folder = args[at + 1];
  const QString picturePath = args[at + 2];
  QDir().mkpath(folder);
  double amount = 1;
  if (args.size() > at + 3) {
    bool ok = false;
    const double v = args[at + 3].toDouble(&ok);
    // Text that is not a finite number leaves the amount at 1. The value applies to the stills
    // only, since the timing series use full strength.
    if (ok && std::isfinite(v)) amount = v;
  }
  QSet<QString> wanted;
  if (args.size() > at + 4) {
    // Empty parts are dropped, so "a,,b" asks for two looks and a lone comma leaves the set empty,
    // which selects every look.
    for (const QString& id : args[at + 4].split(QLatin1Char(','), Qt::SkipEmptyParts)) wanted.insert(id);
  }
  std::vector<Look> looks;
  for (Look& look : source.items())
    if (wanted.isEmpty() || wanted.contains(look.id)) looks.push_back(std::move(look));

  QImageReader reader(picturePath);
  reader.setAutoTransform(true);
  // The decoded image is discarded: this read only checks the picture before any rendering starts,
  // as the scenes take the path.
  if (reader.read().isNull()) {
    say(QStringLiteral("görsel açılamadı"));
    return 1;
  }

  RendererServices services = RendererServices::defaults();
  // The deleter does nothing because the caller owns source; it has to outlive the renderer, which
  // ends with this function.
  services.looks = makeLayerLooks(std::shared_ptr<const LookSource>(&source, [](const LookSource*) {}));
  SceneRenderer renderer(services);
  PictureRenderer context;
  // All stills use this one moment, so movement and grain that depend on time are at the same
  // point in each and the pictures can be compared.
  const double t0 = MediaClock::now();
  const RectF frame(0, 0, kWidth, kHeight);

  std::vector<std::pair<QString, QImage>> results;
  results.emplace_back(QStringLiteral("Özgün"),
                       context.renderImage(renderer.render(lookLabScene(std::nullopt, amount, picturePath), false,
                                                           kWidth, kHeight, t0),
                                           frame));
  for (const Look& look : looks) {
    const QImage image = context.renderImage(
        renderer.render(lookLabScene(look.id, amount, picturePath), false, kWidth, kHeight, t0), frame);
    if (!image.isNull()) image.save(QDir(folder).filePath(lookLabFileName(look.id)), "PNG");
    results.emplace_back(look.title, image);
  }

  // Rounds up to full rows of four: 9 results give 3 rows and a sheet 1620 pixels high. The
  // untouched picture is in the list, so there is at least one row.
  const int rows = static_cast<int>((results.size() + 3) / 4);
  QImage sheet(3840, rows * 540, QImage::Format_ARGB32_Premultiplied);
  sheet.fill(Qt::transparent);
  {
    // The inner block ends the painter before the sheet is saved.
    QPainter p(&sheet);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (size_t i = 0; i < results.size(); ++i) {
      // A failed render keeps its place in the list, so its cell stays transparent and the others
      // do not shift.
      if (results[i].second.isNull()) continue;
      // Index 5 is column 1 of row 1, at x = 960, y = 540.
      const int x = static_cast<int>(i % 4) * 960, y = static_cast<int>(i / 4) * 540;
      p.drawImage(QRectF(x, y, 960, 540), results[i].second);
      const QImage badge = lookLabBadge(results[i].first);
      p.drawImage(QPointF(x + 18, y + 540 - 14 - badge.height()), badge);
    }
  }
  sheet.save(QDir(folder).filePath(QStringLiteral("ozet.png")), "PNG");

  auto pool = PixelBufferPool::create(kWidth, kHeight, PixelFormat::bgra);
  auto series = [&](const StudioScene& scene) {
    auto once = [&](double t) {
      PixelBufferRef buffer = pool ? pool->make() : nullptr;
      if (!buffer) return;
      context.render(renderer.render(scene, false, kWidth, kHeight, t), *buffer);
      renderer.endFrame();
    };
    // Warm-up frames keep first-use costs, such as building a look's cube, out of the average. The
    // times passed are scene times 1/30 s apart; the measured run starts a second later, past the
    // 20 default warm-up frames.
    for (int k = 0; k < warmUpFrames; ++k) once(t0 + k / 30.0);
    const double start = MediaClock::now();
    for (int k = 0; k < timedFrames; ++k) once(t0 + 1 + k / 30.0);
    // Milliseconds per frame; setLookLabSeries keeps the divisor at 1 or more.
    return (MediaClock::now() - start) * 1000 / timedFrames;
  };
  const double base = series(lookLabScene(std::nullopt, 1, picturePath));
  say(QString::asprintf("filtresiz: %.2f ms/kare (1080p)", base));
  for (const Look& look : looks) {
    const double normal = series(lookLabScene(look.id, 1, picturePath));
    renderer.lowPower = true;
    const double low = series(lookLabScene(look.id, 1, picturePath));
    // Must be reset before the next look, or its normal series would run in low power too. Both
    // costs are taken against the same baseline, measured in normal mode.
    renderer.lowPower = false;
    // Cut or padded to exactly 12 characters so that the figures line up.
    const QString title = look.title.left(12).leftJustified(12, QLatin1Char(' '));
    say(QStringLiteral("  ") + title +
        QString::asprintf(": +%.2f ms · düşük güçte +%.2f ms", normal - base, low - base));
  }
  say(QStringLiteral("yazıldı: ") + QDir(folder).absolutePath());
  return 0;
}

namespace forTesting {
// Zero warm-up frames are allowed, but one timed frame is the minimum because the average divides
// by the count. The values hold for later runs in the process too.
void setLookLabSeries(int warmUp, int timed) {
  warmUpFrames = std::max(warmUp, 0);
  timedFrames = std::max(timed, 1);
}
}  // namespace forTesting

}  // namespace pellavo
