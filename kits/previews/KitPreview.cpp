/*
 * Supplies what kit previews draw with and turns their drawings into images and JPEG bytes. The
 * renderer and frame store are made on first use and then kept, both under previewLock(), which
 * also covers scene parsing and JPEG making. A scene file goes from disk through JSON into the kit
 * scene parser, bound to placeholder sources in place of real cameras. Drawn pictures become
 * bitmaps through one shared sRGB context, and contact sheets lay those out in a captioned grid
 * before encoding.
 */
#include "kits/previews/KitPreview.h"

#include "engine/frames/FrameStore.h"
#include "kits/library/KitLibrary.h"
#include "kits/overlays/canvas/CanvasScript.h"
#include "kits/validation/KitReport.h"
#include "platform/MediaClock.h"
#include "platform/gfx/UiFont.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/frames/SharedCI.h"
#include "engine/renderer/SceneRenderer.h"

#include <QBuffer>
#include <QDir>
#include <QJsonArray>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageWriter>
#include <QJsonDocument>
#include <QPainter>

#include <cmath>
#include <cstdio>

namespace pellavo {

// Process-wide: a lock over process-wide state named on its own line of this list.
std::recursive_mutex& previewLock() {
  // Recursive, because code that already holds it calls functions that take it again, such as
  // renderer() and encodeJPEG(); a plain mutex would deadlock there.
  static std::recursive_mutex lock;
  return lock;
}

// The index must not be negative, since it picks the author by remainder. With two authors, i = 3
// gives id "m3", the second author, the owner mark and a colour, but no verified mark (3 % 4 is
// 3). The time is the moment of the call, so two samples with the same arguments can still compare
// unequal.
PageMessage PageMessage::sample(int i, const QString& text, const QStringList& authors) {
  PageMessage m;
  m.id = QStringLiteral("m") + QString::number(i);
  m.author = authors.isEmpty() ? QString() : authors[i % static_cast<int>(authors.size())];
  m.text = text;
  m.time = QDateTime::currentDateTime();
  m.at = 0;
  m.handle = u'@' + m.author.toLower().remove(u' ');
  m.owner = i == 3;
  m.verified = i % 4 == 1;
  if (i % 3 == 0) m.color = QStringLiteral("#4FC1FF");
  return m;
}

KitBinding placeholderBinding(const KitPreviews& previews, const std::optional<QString>& home) {
  KitBinding binding;
  binding.checks = previews.scenes;
  binding.camera = [](int n) { return QStringLiteral("kit-cam-") + QString::number(n); };
  // Guests share the camera placeholders, one further on: guest 1 is "kit-cam-2", the same source
  // as camera 2.
  binding.guest = [](int n) { return QStringLiteral("kit-cam-") + QString::number(n + 1); };
  binding.cutout = [](int n) { return QStringLiteral("kit-cut-") + QString::number(n); };
  binding.screen = [](int n) { return QStringLiteral("screen:kit-") + QString::number(n); };
  binding.home = home;
  if (home) {
    // Copied so that the lookup below owns its folder; `home` is a reference and may be gone when
    // the binding is used.
    const QString folder = *home;
    binding.asset = [folder](const QString& name) { return KitLibrary::assetURL(folder, name); };
  }
  return binding;
}

// A missing key reads as an undefined value and gives none, as does a number written as a string.
std::optional<double> jsonNumber(const QJsonObject& object, const QString& key) {
  const QJsonValue value = object.value(key);
  if (value.isDouble()) return value.toDouble();
  if (value.isBool()) return value.toBool() ? 1.0 : 0.0;
  return std::nullopt;
}

// --- Shared values.

KitPreviews::KitPreviews() = default;
// Defined here, where FrameStore and SceneRenderer are complete types, as their unique_ptr members
// require. The renderer is declared after the own store, so it is destroyed first, while the store
// it points to still exists.
KitPreviews::~KitPreviews() = default;

const KitPreviewKind* KitPreviews::kind(const QString& type) const {
  const auto it = kinds.find(type);
  return it == kinds.end() ? nullptr : &it->second;
}

FrameStore& KitPreviews::frames() const {
  std::lock_guard guard(previewLock());
  if (services.scenes && services.scenes->frames) return *services.scenes->frames;
  if (!ownFrames_) ownFrames_ = std::make_unique<FrameStore>();
  return *ownFrames_;
}

SceneRenderer& KitPreviews::renderer() const {
  FrameStore& store = frames();
  std::lock_guard guard(previewLock());
  if (!renderer_) {
    // A copy, so that setting the store below leaves the shared services untouched.
    RendererServices drawn = services.scenes ? *services.scenes : RendererServices{};
    drawn.frames = &store;
    renderer_ = std::make_unique<SceneRenderer>(std::move(drawn));
  }
  return *renderer_;
}

std::shared_ptr<PictureRenderer> KitPreview::srgb() { return SharedCI::shared().context(SharedCI::Space::srgb); }

NRect KitPreview::fullFraming(const QString&, double, double) { return {0, 0, 1, 1}; }

QString KitPreview::handsText(const std::vector<KitMore::Point>& hands) {
  QStringList points;
  for (const KitMore::Point& p : hands)
    points.append(QStringLiteral("(%1, %2)").arg(double(p.x)).arg(double(p.y)));
  return u'[' + points.join(QStringLiteral(", ")) + u']';
}

// Goes by the last suffix alone, in either case, and never opens the file: "a.MOV" counts,
// "a.mp4.png" does not.
bool KitPreview::isMovingImageName(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  return suffix == u"mp4" || suffix == u"mov" || suffix == u"m4v" || suffix == u"gif";
}

double KitPreview::renderTime() { return MediaClock::now() + 90; }

// --- Utilities.

const QImage& KitPreview::backdrop() {
  static const QImage image = [] {
    // The farthest corner lies about 1111 from the centre, inside the 1150 radius, so the darkest
    // tone is never quite reached. The crop bounds the gradient to the frame.
    const Picture gradient = Picture::radialGradient(PointF{960, 560}, 0, PictureColor{0.165, 0.169, 0.188, 1}, 1150,
                                                     PictureColor{0.071, 0.075, 0.086, 1});
    return bitmap(gradient.cropped(RectF{0, 0, 1920, 1080}), RectF{0, 0, 1920, 1080});
  }();
  return image;
}

// True means an error was added to the report; a null script, or one with no error to take, leaves
// the report alone.
bool KitPreview::scriptFailure(const QString& label, CanvasScript* script, KitReport& report) {
  if (!script) return false;
  const std::optional<QString> error = script->takeError();
  if (!error) return false;
  KitObject::error(report, QStringLiteral("script"), label + QStringLiteral(" failed: ") + *error);
  return true;
}

std::optional<StudioScene> KitPreview::loadScene(const KitPreviews& previews, const QString& folder,
                                                 const QString& file) {
  auto report = std::make_shared<KitReport>();
  // Every failure ends here, after its reason has gone into the report, so the printed line can
  // say why the scene was refused.
  auto refuse = [&]() -> std::optional<StudioScene> {
    const QString line = QStringLiteral("  sahne okunamadı: ") + file + QStringLiteral(" · ") + report->summary();
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
    return std::nullopt;
  };
  // A job file names a scene of the package; it may not reach outside it.
  if (file.contains(u'/') || file.contains(QStringLiteral(".."))) {
    KitObject::error(*report, QStringLiteral("scene"), QStringLiteral("a scene file name may not contain \"/\" or \"..\""));
    return refuse();
  }
  // The name is a file of the package folder or of its scene folder.
  QString path = QDir(folder).filePath(file);
  // A file directly in the package folder wins over one of the same name in its scene folder.
  if (!QFileInfo::exists(path)) path = QDir(folder).filePath(QStringLiteral("scenes/") + file);
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) {
    KitObject::error(*report, QStringLiteral("scene"), QStringLiteral("cannot read the file"));
    return refuse();
  }
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(in.readAll(), &parseError);
  if (parseError.error != QJsonParseError::NoError) {
    KitObject::error(*report, QStringLiteral("scene"), QStringLiteral("not valid JSON: ") + parseError.errorString());
    return refuse();
  }
  // Taken only now, so reading the file and its JSON does not hold up other previews.
  std::lock_guard guard(previewLock());
  const KitBinding binding = placeholderBinding(previews, folder);
  const QJsonValue value = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
  auto result = KitSceneResult::parse(value, binding, report);
  // A parsed scene is not enough: it is also refused when the report is not valid.
  if (!result || !report->isValid()) return refuse();
  return result->scene;
}

// --- Pictures.

QImage KitPreview::bitmap(const Picture& picture, const RectF& rect) {
  // An unbounded rectangle has no pixel size to allocate. No lock is taken here; encodeJPEG() and
  // contactSheet() hold it around their calls.
  if (!rect.isFinite()) return {};
  QImage image = srgb()->renderImage(picture, rect);
  if (image.isNull()) return {};
  // The image is ours alone: its bytes are swapped where they lie, with no
  // second frame-sized allocation.
  image.convertTo(QImage::Format_RGBA8888_Premultiplied);
  return image;
}

std::optional<QByteArray> KitPreview::encodeImage(const QImage& image, double quality) {
  if (image.isNull()) return std::nullopt;
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  // Quality runs from 0 to 1. Rounding matters: 0.29 * 100 falls just under 29 in floating point
  // and would be cut to 28.
  writer.setQuality(static_cast<int>(std::lround(quality * 100)));
  // JPEG has no alpha: pictures are flattened as they would show over black.
  if (!writer.write(image.convertToFormat(QImage::Format_RGB32))) return std::nullopt;
  return data;
}

std::optional<QByteArray> KitPreview::encodeJPEG(const Picture& picture, double quality) {
  std::lock_guard guard(previewLock());
  const RectF extent = picture.extent();
  if (!extent.isFinite()) return std::nullopt;
  return encodeImage(bitmap(picture, extent), quality);
}

std::optional<QByteArray> KitPreview::contactSheet(const std::vector<CaptionedPicture>& pictures) {
  std::lock_guard guard(previewLock());
  const int n = static_cast<int>(pictures.size());
  if (n == 0) return std::nullopt;
  // Rounds up to whole rows of three: 7 pictures need 3 rows, a sheet 1170 high. Each cell is 640
  // × 390, with 360 for the picture and 30 below for the caption.
  const int rows = (n + 2) / 3;
  QImage sheet(1920, 390 * rows, QImage::Format_RGBA8888_Premultiplied);
  if (sheet.isNull()) return std::nullopt;
  const int grey = static_cast<int>(std::lround(0.07 * 255));
  sheet.fill(QColor(grey, grey, grey));
  QPainter painter(&sheet);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QFont font = gfx::uiFont(15, gfx::UiWeight::medium);
  painter.setFont(font);
  const QFontMetricsF metrics(font);
  const double sheetHeight = sheet.height();
  for (int i = 0; i < n; ++i) {
    const int column = i % 3;
    const int row = i / 3;
    // Cells are measured from the bottom of the sheet, so the first row has the largest y0: 780
    // with three rows.
    const double y0 = 390.0 * (rows - 1 - row);
    const double x0 = 640.0 * column;
    const RectF extent = pictures[static_cast<size_t>(i)].picture.extent();
    // A skipped picture leaves its cell blank, and the later ones keep their places and numbers.
    if (extent.isInfinite() || extent.isEmpty() || extent.width() <= 1) continue;
    const QImage image = bitmap(pictures[static_cast<size_t>(i)].picture, extent);
    if (image.isNull()) continue;
    // The smaller ratio fits the whole picture in the cell. A 1080 × 1920 portrait gets 0.1875 and
    // is drawn 202.5 × 360, centred; small pictures are enlarged.
    const double s = std::min(360 / extent.height(), 640 / extent.width());
    const double w = s * extent.width(), h = s * extent.height();
    const double x = x0 + (640 - w) / 2;
    const double y = y0 + 30 + (360 - h) / 2;
    // Bottom-up rectangle to the painter's top-down one.
    painter.drawImage(QRectF(x, sheetHeight - y - h, w, h), image);
    const QString caption =
        QString::number(i + 1) + QStringLiteral(" · ") + pictures[static_cast<size_t>(i)].caption;
    // The baseline sits 9 above the cell's bottom edge, inside the caption strip; in a one-row
    // sheet that is 381 from the top.
    const double baseline = sheetHeight - (y0 + 9);
    const int level = static_cast<int>(std::lround(0.86 * 255));
    painter.setPen(QColor(level, level, level));
    // The top is set one ascent above the baseline, so top-aligned text lands on it. The rectangle
    // is wider than the sheet, so the cell's edge does not limit a long caption.
    gfx::drawDigitText(painter, QRectF(x0 + 10, baseline - metrics.ascent(), 4000, metrics.height()),
                       Qt::AlignLeft | Qt::AlignTop, caption);
  }
  // Painting must be finished before the sheet is read for encoding.
  painter.end();
  return encodeImage(sheet, 0.9);
}

}  // namespace pellavo
