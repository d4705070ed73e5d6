/*
 * Supplies the base behaviour of the renderer's services where it is more than an empty answer:
 * compositing through a person mask, filling text templates, and loading still pictures from
 * paths. A path is filled first if it holds tokens, then sorted by kind, looked up in a table
 * shared by the process, and decoded only on a miss. The default set built at the end is what a
 * renderer falls back on for services it was not given.
 */
#include "engine/renderer/RendererServices.h"

#include "engine/renderer/SceneRenderer.h"

#include <QImageReader>
#include <QRegularExpression>

#include <mutex>

namespace pellavo {

// `region` is in fractions of the camera picture. For a camera 1920 wide at x 0 and a region from
// 0.25 with width 0.5, the target starts at 480 and is 960 wide, so a mask 480 wide is scaled by
// 2. The black underneath makes everything outside the region count as background, and the crop
// brings the result to the camera's extent.
std::optional<Picture> MatteEdge::refine(const PixelBufferRef& mask, const Picture& camera, bool refined,
                                         const RectF& region) {
  if (!mask || camera.isEmpty() || !camera.extent().isFinite()) return std::nullopt;
  const RectF e = camera.extent();
  RectF target = e;
  if (refined && region.isFinite()) {
    target = RectF(e.minX() + region.minX() * e.width(), e.minY() + region.minY() * e.height(),
                   region.width() * e.width(), region.height() * e.height());
  }
  const Picture m = Picture::fromBuffer(mask);
  const AffineTransform t = AffineTransform::scale(target.width() / mask->width(), target.height() / mask->height())
                                .then(AffineTransform::translation(target.minX(), target.minY()));
  return m.transformed(t).compositedOver(Picture::color(PictureColor::black())).cropped(e);
}

Picture MatteEdge::cutOut(const Picture& camera, const Picture& mask) { return camera.blendedWithMask(mask, Picture()); }

Picture MatteEdge::blurBackdrop(const Picture& camera, const Picture& mask) {
  const RectF e = camera.extent();
  // A height of 1080 gives 18, and below 240 the floor of 4 holds. The blur runs at quarter size,
  // so it takes a quarter of this: 4.5 for 1080.
  const double sigma = std::max(4.0, e.height() / 60);
  // Blurred small and enlarged: the same look at a fraction of the cost.
  const Picture small = camera.transformed(AffineTransform::scale(0.25, 0.25));
  const Picture backdrop = small.gaussianBlurred(sigma / 4)
                               .transformed(AffineTransform::scale(4, 4))
                               .cropped(e)
                               .colorControls(0.9, -0.04, 1);
  return camera.blendedWithMask(mask, backdrop);
}

// This base form has no data to look up, so it knows just the row token: with row 2, "{{#}}.
// {{name}}" becomes "3. —".
QString LiveData::fillDataTemplate(const QString& text, const QString& /*basePath*/, int row) {
  static const QRegularExpression token(QStringLiteral("\\{\\{([^{}]*)\\}\\}"));
  QString out;
  qsizetype last = 0;
  auto it = token.globalMatch(text);
  while (it.hasNext()) {
    const auto match = it.next();
    out += QStringView(text).mid(last, match.capturedStart() - last);
    out += match.captured(1).trimmed() == QLatin1String("#") ? QString::number(row + 1) : QStringLiteral("—");
    last = match.capturedEnd();
  }
  out += QStringView(text).mid(last);
  return out;
}

namespace {

struct StillFiles {
  std::mutex lock;
  std::vector<std::pair<QString, Picture>> entries;
};

}  // namespace

// The table's lock is let go while the file is decoded, so a slow read does not hold up other
// renderers. Entries are found by the filled path, and a full table of 32 is emptied whole.
std::optional<Picture> PathPictures::imageForPath(SceneRenderer& renderer, const QString& givenPath) {
  const auto filled = givenPath.contains(QLatin1String("{{"))
                          ? fillPathTemplate(*renderer.services.liveData, givenPath)
                          : std::optional<QString>(givenPath);
  if (!filled) return std::nullopt;
  const QString path = *filled;
  const auto kind = renderer.pathKind(path);
  if (kind.remote || kind.video) return std::nullopt;
  // One table for every renderer of the process; a few stills are plenty
  // until the picture library arrives.
  static StillFiles files;
  {
    std::lock_guard guard(files.lock);
    for (const auto& [p, picture] : files.entries) {
      if (p == path) return picture;
    }
  }
  QImageReader reader(path);
  // Applies the orientation stored in the file, so photos taken sideways come out upright.
  reader.setAutoTransform(true);
  const QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  const Picture picture = SceneRenderer::ciImageFromImage(image);
  std::lock_guard guard(files.lock);
  if (files.entries.size() >= 32) files.entries.clear();
  files.entries.emplace_back(path, picture);
  return picture;
}

QString PathPictures::clockText(const QString& pattern, const QDateTime& date) { return date.toString(pattern); }

// `frames` stays null and the content slots stay empty, which both have a meaning of their own.
// Each call makes new service objects.
RendererServices RendererServices::defaults() {
  RendererServices s;
  s.makeChat = [] { return std::make_unique<ChatLayerDraw>(); };
  s.makeCaption = [] { return std::make_unique<CaptionLayerDraw>(); };
  s.makeBackgrounds = [] { return std::make_unique<KitBackgroundRuntime>(); };
  s.three = std::make_shared<ThreeFrameSource>();
  s.personMatte = std::make_shared<PersonMatte>();
  s.plates = std::make_shared<MattePlates>();
  s.matteEdge = std::make_shared<MatteEdge>();
  s.lenses = std::make_shared<LayerLenses>();
  s.looks = std::make_shared<LayerLooks>();
  s.liveData = std::make_shared<LiveData>();
  s.paths = std::make_shared<PathPictures>();
  return s;
}

}  // namespace pellavo
