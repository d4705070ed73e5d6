// The upright picture of a take's short. Where the take recorded the
// scene's sources, the short shows the scene as the portrait layout places
// it, with the short's own captions in place of the live ones. A take
// without them shows its program file through an upright window that cuts
// no text box of the scene and leaves the burnt-in captions out where it
// can. Where the upright frame has no picture, a blurred fill of the
// largest one.

#include "editor/render/EditorRenderer.h"

#include "engine/animated/AnimatedVideo.h"
#include "output/takes/TakeReader.h"
#include "platform/picture/PictureRenderer.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

constexpr double kTallAspect = 1080.0 / 1920.0;

bool isTextBox(const Layer& layer) {
  const auto& v = layer.kind.value;
  return std::holds_alternative<LayerKind::Text>(v) || std::holds_alternative<LayerKind::Clock>(v) ||
         std::holds_alternative<LayerKind::Ticker>(v) || std::holds_alternative<LayerKind::List>(v) ||
         std::holds_alternative<LayerKind::Metric>(v) || std::holds_alternative<LayerKind::Chat>(v);
}

NRect clippedToCanvas(const NRect& r) {
  const double x0 = std::clamp(r.x, 0.0, 1.0), y0 = std::clamp(r.y, 0.0, 1.0);
  const double x1 = std::clamp(r.x + r.w, 0.0, 1.0), y1 = std::clamp(r.y + r.h, 0.0, 1.0);
  return {x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
}

NRect united(const NRect& a, const NRect& b) {
  const double x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  return {x0, y0, std::max(a.x + a.w, b.x + b.w) - x0, std::max(a.y + a.h, b.y + b.h) - y0};
}

// Inside the window whole, or clear of it: a box the window does not cut.
bool uncut(const NRect& box, const NRect& window) {
  constexpr double e = 1e-6;
  const bool inside = box.x >= window.x - e && box.y >= window.y - e && box.x + box.w <= window.x + window.w + e &&
                      box.y + box.h <= window.y + window.h + e;
  const bool clear = box.x + box.w <= window.x + e || box.x >= window.x + window.w - e ||
                     box.y + box.h <= window.y + e || box.y >= window.y + window.h - e;
  return inside || clear;
}

// The parts of the canvas no opaque layer covers, as rectangles.
std::vector<NRect> uncovered(const std::vector<NRect>& pictures) {
  std::vector<double> xs{0, 1}, ys{0, 1};
  for (const NRect& r : pictures) {
    xs.insert(xs.end(), {r.x, r.x + r.w});
    ys.insert(ys.end(), {r.y, r.y + r.h});
  }
  const auto tidy = [](std::vector<double>& v) {
    for (double& x : v) x = std::clamp(x, 0.0, 1.0);
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end(), [](double a, double b) { return std::abs(a - b) < 1e-6; }), v.end());
  };
  tidy(xs);
  tidy(ys);
  std::vector<NRect> holes;
  for (size_t j = 0; j + 1 < ys.size(); ++j) {
    std::optional<NRect> run;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      const double cx = (xs[i] + xs[i + 1]) / 2, cy = (ys[j] + ys[j + 1]) / 2;
      const bool covered = std::any_of(pictures.begin(), pictures.end(), [&](const NRect& r) {
        return cx >= r.x && cx <= r.x + r.w && cy >= r.y && cy <= r.y + r.h;
      });
      if (!covered) {
        if (run) run->w = xs[i + 1] - run->x;
        else run = NRect{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
      } else if (run) {
        holes.push_back(*run);
        run.reset();
      }
    }
    if (run) holes.push_back(*run);
  }
  // Slivers under a pixel of the tall frame are rounding, not a band.
  std::erase_if(holes, [](const NRect& r) { return r.w * 1080 < 1 || r.h * 1920 < 1; });
  return holes;
}

bool clearOf(const NRect& box, const NRect& window) {
  constexpr double e = 1e-6;
  return box.x + box.w <= window.x + e || box.x >= window.x + window.w - e || box.y + box.h <= window.y + e ||
         box.y >= window.y + window.h - e;
}

bool fits(const NRect& window, const EditorRenderer::ProgramBoxes& boxes, bool captionsOut) {
  return std::all_of(boxes.text.begin(), boxes.text.end(), [&](const NRect& b) { return uncut(b, window); }) &&
         std::all_of(boxes.captions.begin(), boxes.captions.end(),
                     [&](const NRect& b) { return captionsOut ? clearOf(b, window) : uncut(b, window); });
}

}  // namespace

EditorRenderer::ProgramBoxes EditorRenderer::textBoxes(const StudioScene& scene) {
  ProgramBoxes out;
  std::vector<NRect>& boxes = out.text;
  QHash<QUuid, NRect> groups;
  QSet<QUuid> texty;
  for (const Layer& l : scene.layers) {
    if (!VerticalLayout::isShown(l, scene)) continue;
    // The live captions burnt into the program: the short draws its own.
    if (l.kind.is<LayerKind::Caption>()) {
      out.captions.push_back(clippedToCanvas(l.frame));
      continue;
    }
    if (l.group) {
      const auto it = groups.find(*l.group);
      groups.insert(*l.group, it == groups.end() ? l.frame : united(*it, l.frame));
      if (isTextBox(l)) texty.insert(*l.group);
    } else if (isTextBox(l)) {
      boxes.push_back(clippedToCanvas(l.frame));
    }
  }
  // A name tag is its plate and its lines together: the window takes all or none of it.
  for (const QUuid& id : texty) boxes.push_back(clippedToCanvas(groups.value(id)));
  const auto empty = [](const NRect& r) { return r.w <= 0 || r.h <= 0; };
  std::erase_if(boxes, empty);
  std::erase_if(out.captions, empty);
  return out;
}

std::optional<NRect> EditorRenderer::programWindow(const ProgramBoxes& boxes, double pictureAspect, double centreX,
                                                   double centreY) {
  const double full = std::min(1.0, kTallAspect / pictureAspect);
  // The tallest window first (the least enlarged); one at half the height
  // enlarges a 1080-line program twice, about as far as it holds up.
  for (double h = 1.0; h >= 0.5 - 1e-9; h -= 0.025) {
    const double w = full * h;
    std::optional<NRect> best;
    double bestDistance = 0;
    const int columns = 400, rows = h < 1 ? 40 : 0;
    for (int j = 0; j <= rows; ++j) {
      const double y = rows ? (1 - h) * j / rows : (1 - h) / 2;
      for (int i = 0; i <= columns; ++i) {
        const NRect window{(1 - w) * i / columns, y, w, h};
        if (!fits(window, boxes, true)) continue;
        const double d = std::abs(window.x + w / 2 - centreX) + std::abs(window.y + h / 2 - centreY);
        if (!best || d < bestDistance) {
          best = window;
          bestDistance = d;
        }
      }
    }
    if (best) return best;
  }
  return std::nullopt;
}

NRect EditorRenderer::shortWindow(const ProgramBoxes& boxes, double pictureAspect, double centreX, double centreY) {
  if (auto window = programWindow(boxes, pictureAspect, centreX, centreY)) return *window;
  if (auto window = programWindow({{}, boxes.captions}, pictureAspect, centreX, centreY)) return *window;
  return *programWindow({}, pictureAspect, centreX, centreY);
}

bool EditorRenderer::recordsSource(const QString& id) const {
  if (!reader_) return false;
  const auto& sources = reader_->manifest().sources;
  return std::any_of(sources.begin(), sources.end(),
                     [&](const TakeFormat::Manifest::Source& s) { return s.id == id && !s.segments.empty(); });
}

std::optional<QString> EditorRenderer::programFile() const {
  if (!reader_ || !reader_->manifest().program || reader_->manifest().program->file.isEmpty()) return std::nullopt;
  // The manifest comes from disk: a name that leads out of the take's folder is not followed.
  const QString folder = QDir::cleanPath(reader_->folder());
  const QString path = QDir::cleanPath(QDir(folder).filePath(reader_->manifest().program->file));
  if (!path.startsWith(folder + QLatin1Char('/')) || !QFileInfo(path).isFile()) return std::nullopt;
  return path;
}

std::optional<StudioScene> EditorRenderer::shortScene(const std::optional<StudioScene>& scene, double takeTime) {
  shortFill_.reset();
  if (!scene || !snap_->vertical || !reader_) return verticalScene(scene, takeTime);
  const bool recorded = std::any_of(scene->layers.begin(), scene->layers.end(), [&](const Layer& l) {
    return l.sourceID() && recordsSource(*l.sourceID()) && VerticalLayout::isShown(l, *scene);
  });
  const std::optional<QString> program = recorded ? std::nullopt : programFile();

  std::optional<StudioScene> tall;
  if (!program) {
    // The scene as the studio's portrait layout places it: its pictures, its
    // video files, its name tag and labels; the layout leaves out the live
    // captions when the short has its own.
    tall = verticalScene(*scene, takeTime);
  } else {
    const double aspect = double(reader_->manifest().output[0]) / double(std::max<int64_t>(reader_->manifest().output[1], 1));
    const ProgramBoxes boxes = textBoxes(*scene);
    if (boxes != programBoxes_ || !programWindow_) {
      // Towards the largest picture of the scene: where the speaker is, most likely.
      double cx = 0.5, cy = 0.5, area = 0;
      for (const Layer& l : scene->layers)
        if ((l.sourceID() || l.kind.is<LayerKind::Image>()) && VerticalLayout::isShown(l, *scene) &&
            VerticalLayout::visibleShare(l) > area) {
          area = VerticalLayout::visibleShare(l);
          const NRect c = clippedToCanvas(l.frame);
          cx = c.x + c.w / 2;
          cy = c.y + c.h / 2;
        }
      programBoxes_ = boxes;
      programWindow_ = shortWindow(boxes, aspect, cx, cy);
    }
    StudioScene s;
    s.id = scene->id;
    s.name = scene->name;
    Layer layer = Layer::make(scene->name, LayerKind::Source{QString::fromLatin1(kProgramSource)}, kWholeCanvas);
    layer.crop = *programWindow_;
    s.layers = {layer};
    tall = s;
  }

  std::vector<NRect> pictures;
  std::optional<NRect> largest;
  for (const Layer& l : tall->layers) {
    if (!(l.sourceID() || l.kind.is<LayerKind::Image>())) continue;
    // A source the take did not record draws nothing: where it stands the fill shows.
    if (const auto id = l.sourceID(); id && *id != QLatin1String(kProgramSource) && !recordsSource(*id)) continue;
    const NRect r = clippedToCanvas(l.frame);
    pictures.push_back(r);
    if (!largest || r.w * r.h > largest->w * largest->h) largest = r;
  }
  if (largest && largest->w * largest->h > 0) {
    std::vector<NRect> holes = uncovered(pictures);
    if (!holes.empty()) {
      shortFill_ = ShortFill{*largest, std::move(holes)};
      // Drawn clear where no layer is, the fill comes under the overlays the short keeps.
      tall->background = Background{};
      tall->background.color = RGBA{0, 0, 0, 0};
    }
  }
  return tall;
}

Picture EditorRenderer::withShortFill(const Picture& image, const ShortFill& fill, double W, double H) {
  // Pictures have their origin at the bottom left; the layout's rectangles at the top left.
  const auto pixels = [&](const NRect& r) { return RectF(r.x * W, (1 - r.y - r.h) * H, r.w * W, r.h * H); };
  const RectF from = pixels(fill.picture);
  if (from.width() < 2 || from.height() < 2) return image;
  // Blurred small and enlarged: the same look at a fraction of the cost.
  constexpr double k = 0.125;
  const double s = std::max(W / from.width(), H / from.height());
  const RectF small(0, 0, std::ceil(W * k), std::ceil(H * k));
  const Picture covering =
      image.cropped(from)
          .transformed(AffineTransform::translation(-from.minX(), -from.minY())
                           .then(AffineTransform::scale(s * k, s * k))
                           .then(AffineTransform::translation(k * (W - from.width() * s) / 2,
                                                              k * (H - from.height() * s) / 2)))
          .cropped(small)
          .clampedToExtent()
          .gaussianBlurred(std::max(2.0, W * k / 36))
          .cropped(small)
          .clampedToExtent()
          .transformed(AffineTransform::scale(1 / k, 1 / k))
          .colorControls(0.7, -0.1, 1);
  return image.compositedOver(covering).cropped(RectF(0, 0, W, H));
}

PixelBufferRef EditorRenderer::programFrame() {
  const std::optional<QString> path = programFile();
  if (!path) return nullptr;
  const TakeFormat::Manifest::Program& p = *reader_->manifest().program;
  const double time = std::max(0.0, programClock_ - p.encoderClockStart - p.firstPTS.value_or(0));
  if (programShown_ && std::abs(programShown_->first - time) < 1e-6) return programShown_->second;
  if (!programVideo_) {
    auto source = VideoSource::open(*path);
    if (!source) return nullptr;
    programVideo_ = std::make_unique<ExactVideo>(*path, *source);
  }
  const std::optional<Picture> image = programVideo_->frame(time + 0.0005);
  if (!image) return nullptr;
  const RectF e = image->extent();
  const int w = int(std::lround(e.width())), h = int(std::lround(e.height()));
  if (w <= 0 || h <= 0) return nullptr;
  auto pictures = pool(QStringLiteral("program-%1x%2").arg(w).arg(h), w, h);
  PixelBufferRef out = pictures ? pictures->make() : nullptr;
  if (!out || !ctx_->render(image->translated(-e.x(), -e.y()), *out)) return nullptr;
  programShown_ = std::pair{time, out};
  return out;
}

}  // namespace pellavo
