/*
 * Turns a picture graph into pixels in four forms: a caller's buffer, a new buffer, a QImage or
 * floats. Each entry point first rounds its area to a whole-pixel region and gives up if there is
 * none, then runs a cpu::Session over the graph. A renderer with a queue lets it try first in
 * render(), and renderBuffer() and renderImage() reach the queue through that call; renderFloats()
 * goes straight to the session. CPU drawing leaves its filter count in a thread-local, so the
 * count must be read on the thread that rendered.
 */
#include "platform/picture/PictureRenderer.h"

#include "platform/picture/BandWorkers.h"
#include "platform/picture/GpuQueue.h"
#include "platform/picture/PixelConversion.h"
#include "platform/picture/cpu/GraphPlan.h"
#include "platform/picture/cpu/Kernels.h"
#include "platform/picture/cpu/Session.h"

#include <QImage>

#include <cmath>
#include <cstring>

namespace pellavo {

namespace {

// Node caches keep one result per working format.
const char kSrgbCache = 1;
// Only the addresses of these two constants are used, as cache tags. They must stay separate
// objects: with a shared tag, an 8-bit result kept on a node could be taken for a float one.
const char kLinearCache = 2;

// Process-wide: the running thread's own context, which no other thread reads.
thread_local int lastFilters = 0;

// The raster format and node cache of a working space.
cpu::SessionConfig sessionConfig(bool linear, BandWorkers& pool) {
  cpu::SessionConfig config;
  config.workers = &pool;
  config.format = linear ? cpu::RasterFormat::rgbaF : cpu::RasterFormat::bgra8;
  config.cacheTag = linear ? &kLinearCache : &kSrgbCache;
  return config;
}

// Draws the graph into BGRA rows over view.rect on the CPU; returns the
// filters computed.
int drawOnCpu(const Picture& picture, const cpu::RasterView& view, bool linear, BandWorkers& pool) {
  cpu::Session session(sessionConfig(linear, pool));
  // The sRGB session already works in the target's byte format, so it draws straight into the
  // view. The linear session works in floats, so each finished band is encoded into the view's
  // rows at the same plane y.
  if (!linear) {
    session.render(picture.node(), view);
  } else {
    session.renderBands(picture.node(), view.rect, [&](const cpu::RasterView& band) {
      for (int y = band.rect.y0; y < band.rect.y1; ++y) {
        cpu::linearToSrgbBytes(reinterpret_cast<const float*>(band.rowAt(y)), band.rect.width(), view.rowAt(y));
      }
    });
  }
  return session.filtersComputed();
}

}  // namespace

PictureRenderer::PictureRenderer(WorkingSpace space, int threads, std::shared_ptr<GpuQueue> queue)
    : space_(space), threads_(threads), queue_(std::move(queue)) {}

BandWorkers& PictureRenderer::workers() const { return BandWorkers::forThreads(threads_); }

int PictureRenderer::threads() const { return workers().threads(); }

int PictureRenderer::lastFiltersComputed() { return lastFilters; }

bool PictureRenderer::render(const Picture& picture, PixelBuffer& target, PointF origin) const {
  if (!std::isfinite(origin.x) || !std::isfinite(origin.y)) return false;
  const auto region = cpu::pixelRegion(RectF(origin.x, origin.y, target.width(), target.height()));
  if (!region) return false;
  // A picture drawn by the queue computes no filters here, so the count is reset rather than left
  // over from an earlier CPU render.
  if (queue_ && queue_->renderPicture(picture, target, origin, space_)) {
    lastFilters = 0;
    return true;
  }

  BandWorkers& pool = workers();
  const bool linear = space_ == WorkingSpace::linear;

  // The session draws BGRA only, so any other format is drawn into a temporary BGRA buffer of the
  // same size and then converted.
  if (target.format() != PixelFormat::bgra) {
    auto bgra = PixelBuffer::make(target.width(), target.height(), PixelFormat::bgra);
    if (!bgra) return false;
    // Made without a queue, because by this point the queue, if any, has already declined this
    // picture. Its target is BGRA, so the nested call goes no deeper, and it sets the filter count
    // itself.
    const PictureRenderer inner(space_, threads_);
    if (!inner.render(picture, *bgra, origin)) return false;
    return convertBgraToNv12(*bgra, target, pool);
  }

  cpu::RasterView view;
  view.data = target.plane(0);
  view.stride = target.bytesPerRow(0);
  view.rect = *region;
  view.format = cpu::RasterFormat::bgra8;
  lastFilters = drawOnCpu(picture, view, linear, pool);
  return true;
}

PixelBufferRef PictureRenderer::renderBuffer(const Picture& picture, const RectF& bounds) const {
  const auto region = cpu::pixelRegion(bounds);
  if (!region) return nullptr;
  auto buffer = PixelBuffer::make(region->width(), region->height(), PixelFormat::bgra);
  if (!buffer) return nullptr;
  // The origin is the rounded region's lower-left corner, not that of `bounds`, so that render()
  // arrives at the same region the buffer was sized for.
  if (!render(picture, *buffer, {static_cast<double>(region->x0), static_cast<double>(region->y0)})) return nullptr;
  return buffer;
}

QImage PictureRenderer::renderImage(const Picture& picture, const RectF& bounds) const {
  if (!queue_) {
    // Drawn straight into the image's rows (the same byte order as a BGRA
    // buffer), with no whole-frame copy after.
    const auto region = cpu::pixelRegion(bounds);
    // No PixelBuffer is made on this path to refuse a size, so the same limit is asked for
    // explicitly.
    if (!region || !PixelBuffer::sizeAllowed(region->width(), region->height())) return {};
    QImage image(region->width(), region->height(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    cpu::RasterView view;
    view.data = image.bits();
    view.stride = image.bytesPerLine();
    view.rect = *region;
    view.format = cpu::RasterFormat::bgra8;
    lastFilters = drawOnCpu(picture, view, space_ == WorkingSpace::linear, workers());
    return image;
  }
  auto buffer = renderBuffer(picture, bounds);
  if (!buffer) return {};
  QImage image(buffer->width(), buffer->height(), QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};
  // Rows are copied one at a time, pixels only, since the image and the buffer may pad their rows
  // differently.
  const size_t rowBytes = static_cast<size_t>(buffer->width()) * 4;
  for (int y = 0; y < buffer->height(); ++y) std::memcpy(image.scanLine(y), buffer->row(y), rowBytes);
  return image;
}

std::vector<float> PictureRenderer::renderFloats(const Picture& picture, const RectF& bounds) const {
  const auto region = cpu::pixelRegion(bounds);
  if (!region) return {};
  std::vector<float> out(static_cast<size_t>(region->area()) * 4);
  const bool linear = space_ == WorkingSpace::linear;
  cpu::Session session(sessionConfig(linear, workers()));
  const int width = region->width();
  session.renderBands(picture.node(), *region, [&](const cpu::RasterView& band) {
    for (int y = band.rect.y0; y < band.rect.y1; ++y) {
      // Plane y runs upwards and the output rows run downwards. For a region with y from 10 up to
      // 14, y = 13 goes to row 0 and y = 10 to row 3. Each band writes only its own rows.
      float* row = out.data() + static_cast<size_t>(region->y1 - 1 - y) * width * 4;
      if (linear) {
        cpu::linearToSrgbFloats(reinterpret_cast<const float*>(band.rowAt(y)), width, row);
      } else {
        cpu::bytesToFloats(band.rowAt(y), width, row);
      }
    }
  });
  lastFilters = session.filtersComputed();
  return out;
}

}  // namespace pellavo
