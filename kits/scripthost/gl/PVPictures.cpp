// Native pictures and the picture functions of `__gl`: decoding files,
// pictures from script bytes, copies, and the UTF-8 text codecs.

#include "kits/scripthost/gl/PVPictures.h"

#include <QBuffer>
#include <QImageReader>
#include <QStringDecoder>

#include <libheif/heif.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pellavo::scripthost {

namespace {

// Zero, one and negative sides give 1 and 5000 gives 4096, so a requested side of zero does not
// make a null QImage, which a painter cannot draw on.
int clampCanvasSide(int v) { return v < 2 ? 1 : std::min(v, PVCanvas::kMaxSide); }

// HEIF pictures, which Qt's readers do not know; the primary picture only.
QImage decodeHeif(const uint8_t* bytes, size_t size) {
  // The context reads from `bytes` in place, so the caller's buffer must stay alive until
  // heif_context_free below.
  heif_context* context = heif_context_alloc();
  if (!context) return {};
  QImage result;
  heif_image_handle* handle = nullptr;
  heif_image* image = nullptr;
  // The chain stops at the first failure and leaves the later pointers null, which is why the
  // releases below test them and one exit path serves success and failure alike.
  if (heif_context_read_from_memory_without_copy(context, bytes, size, nullptr).code == heif_error_Ok &&
      heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok &&
      heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code ==
          heif_error_Ok) {
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(image, heif_channel_interleaved);
    const int h = heif_image_get_height(image, heif_channel_interleaved);
    // The QImage borrows libheif's plane, with its stride because rows may be padded; copy() takes
    // the pixels over before heif_image_release frees them.
    if (plane && w > 0 && h > 0) result = QImage(plane, w, h, stride, QImage::Format_RGBA8888).copy();
  }
  if (image) heif_image_release(image);
  if (handle) heif_image_handle_release(handle);
  heif_context_free(context);
  return result;
}

QImage decodePicture(const uint8_t* bytes, size_t size) {
  QByteArray data(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(false);
  reader.setDecideFormatFromContent(true);
  const QSize full = reader.size();
  // The limit is set before read(), so the reader delivers the smaller picture: 8192 x 2048 comes
  // out as 4096 x 1024.
  if (full.isValid() && std::max(full.width(), full.height()) > PVCanvas::kMaxSide)
    reader.setScaledSize(full.scaled(PVCanvas::kMaxSide, PVCanvas::kMaxSide, Qt::KeepAspectRatio));
  QImage image = reader.read();
  if (image.isNull()) {
    image = decodeHeif(bytes, size);
    if (!image.isNull() && std::max(image.width(), image.height()) > PVCanvas::kMaxSide)
      image = image.scaled(PVCanvas::kMaxSide, PVCanvas::kMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  return image;
}

JSValueRef nDecodeImage(GLHost*, const GlArgs& a) {
  const script::BytesView v = a.bytes(0);
  if (!v || v.size == 0) return jsNull(a.ctx);
  const QImage image = decodePicture(v.data, v.size);
  if (image.isNull()) return jsNull(a.ctx);
  auto pixels = pixelsFromImage(image, a.boolean(1));
  if (!pixels) return jsNull(a.ctx);
  // The sides are read first because `pixels` is moved in the argument list below, where the order
  // of evaluation is not fixed.
  const int w = pixels->width, h = pixels->height;
  return jsImageResult(a.ctx, std::move(pixels), w, h);
}

JSValueRef nImageFromPixels(GLHost*, const GlArgs& a) {
  const script::BytesView v = a.bytes(0);
  const int64_t w = a.i64(1), h = a.i64(2);
  // This check must precede the product: at most 4096 x 4096 x 4 = 67,108,864 bytes, so `need`
  // cannot overflow and the casts to int lose nothing.
  if (!v || w <= 0 || w > PVCanvas::kMaxSide || h <= 0 || h > PVCanvas::kMaxSide) return jsNull(a.ctx);
  const auto need = static_cast<size_t>(w * h * 4);
  if (v.size < need) return jsNull(a.ctx);
  auto pixels = std::make_shared<PVPixels>();
  pixels->width = static_cast<int>(w);
  pixels->height = static_cast<int>(h);
  pixels->premul = a.boolean(3);
  // The bytes are copied, so the picture does not depend on the script's buffer afterwards; bytes
  // past `need` are left out.
  pixels->data.assign(v.data, v.data + need);
  return jsImageResult(a.ctx, std::move(pixels), static_cast<int>(w), static_cast<int>(h));
}

// The copy goes through a QImage, so the result is premultiplied even when the source held
// straight alpha, and a false second argument reverses the row order.
JSValueRef nImageCopy(GLHost*, const GlArgs& a) {
  const QImage image = pictureFromHandle(a.ctx, a.at(0));
  if (image.isNull()) return jsNull(a.ctx);
  auto pixels = pixelsFromImage(image, a.boolean(1));
  if (!pixels) return jsNull(a.ctx);
  const int w = pixels->width, h = pixels->height;
  return jsImageResult(a.ctx, std::move(pixels), w, h);
}

}  // namespace

bool PVPixels::hasPicture() const {
  return width > 0 && height > 0 && data.size() >= static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
}

const QImage* PVPixels::image() const {
  if (cached_) return &*cached_;
  if (!hasPicture()) return nullptr;
  // `over` borrows the vector's bytes, and copy() detaches the cached picture from them. The
  // returned pointer points into this object and lives no longer than it.
  const QImage over(data.data(), width, height, width * 4,
                    premul ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBA8888);
  cached_ = over.copy();
  return &*cached_;
}

PVCanvas::PVCanvas(int width, int height) { resize(width, height); }

PVCanvas::~PVCanvas() { endPainting(); }

// Saved states are unwound first because QPainter warns when it ends with some left. The painter
// object remains but is inactive, so the caller must replace or destroy it.
void PVCanvas::endPainting() {
  if (!painter_) return;
  for (; saved_ > 0; --saved_) painter_->restore();
  painter_->end();
}

void PVCanvas::resize(int width, int height) {
  // The painter is active on image_, so it has to end before that image is replaced.
  endPainting();
  painter_.reset();
  image_ = QImage(clampCanvasSide(width), clampCanvasSide(height), QImage::Format_RGBA8888_Premultiplied);
  image_.fill(Qt::transparent);
  // One point per pixel, so that a font's size reads as pixels.
  image_.setDotsPerMeterX(2835);
  // 2835 dots per metre x 0.0254 is about 72 per inch, and a point is 1/72 inch.
  image_.setDotsPerMeterY(2835);
  painter_ = std::make_unique<QPainter>(&image_);
  painter_->setRenderHint(QPainter::Antialiasing, true);
  painter_->setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter_->save();
  // The starting state counts as one save: after one save(), two restores bring the count from 2
  // to 0 and a third is ignored.
  saved_ = 1;
}

void PVCanvas::save() {
  painter_->save();
  ++saved_;
}

void PVCanvas::restore() {
  if (saved_ <= 0) return;
  painter_->restore();
  --saved_;
}

std::shared_ptr<PVPixels> pixelsFromImage(const QImage& image, bool keepRows) {
  if (image.width() <= 0 || image.height() <= 0) return nullptr;
  QImage converted = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  if (converted.isNull()) return nullptr;
  auto pixels = std::make_shared<PVPixels>();
  pixels->width = converted.width();
  pixels->height = converted.height();
  pixels->premul = true;
  const size_t row = static_cast<size_t>(pixels->width) * 4;
  pixels->data.resize(row * static_cast<size_t>(pixels->height));
  for (int y = 0; y < pixels->height; ++y) {
    // With three rows and `keepRows` false, target rows 0, 1, 2 take source rows 2, 1, 0. Copying
    // by scan line also drops padding the source may have.
    const int from = keepRows ? y : pixels->height - 1 - y;
    std::memcpy(pixels->data.data() + row * static_cast<size_t>(y), converted.constScanLine(from), row);
  }
  return pixels;
}

std::optional<SourcePixels> sourcePixels(JSContextRef ctx, JSValueRef value) {
  auto object = jsUnwrapNative(ctx, value);
  if (!object) return std::nullopt;
  SourcePixels s;
  if (auto* pixels = dynamic_cast<PVPixels*>(object.get())) {
    if (!pixels->hasPicture()) return std::nullopt;
    s.data = pixels->data.data();
    s.width = pixels->width;
    s.height = pixels->height;
    s.stride = static_cast<int64_t>(pixels->width) * 4;
    s.premultiplied = pixels->premul;
  } else if (auto* canvas = dynamic_cast<PVCanvas*>(object.get())) {
    // The const overload reads constBits(); the other one calls bits(), which would make a deep
    // copy if the image data were shared.
    s.data = static_cast<const PVCanvas*>(canvas)->bytes();
    s.width = canvas->width();
    s.height = canvas->height();
    s.stride = canvas->bytesPerRow();
    s.premultiplied = true;
  } else {
    return std::nullopt;
  }
  // `data` points into the object, so whoever holds the result must hold `keep` for as long as it
  // reads the pixels.
  s.keep = std::move(object);
  return s;
}

// The returned pointer does not own the canvas; pass `keep` to hold it alive while using it. On
// failure `keep` is left untouched.
PVCanvas* canvasFromHandle(JSContextRef ctx, JSValueRef value, std::shared_ptr<NativeObject>* keep) {
  auto object = jsUnwrapNative(ctx, value);
  auto* canvas = dynamic_cast<PVCanvas*>(object.get());
  if (canvas && keep) *keep = std::move(object);
  return canvas;
}

QImage pictureFromHandle(JSContextRef ctx, JSValueRef value) {
  auto object = jsUnwrapNative(ctx, value);
  if (auto* pixels = dynamic_cast<PVPixels*>(object.get())) {
    const QImage* image = pixels->image();
    // This shares the cached picture without copying pixels, while a canvas below gives a deep
    // copy that later drawing does not change.
    return image ? *image : QImage();
  }
  if (auto* canvas = dynamic_cast<PVCanvas*>(object.get())) return canvas->copyImage();
  return {};
}

JSValueRef utf8DecodeNative(GLHost*, const GlArgs& a) {
  const script::BytesView v = a.bytes(0);
  if (!v || v.size == 0) return jsStringFromUTF8(a.ctx, "");
  // Stateless makes a sequence cut off at the end count as an error. One bad sequence then has the
  // whole input read again as Latin-1, so a lone byte 0xE9 becomes "é".
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QByteArrayView bytes(reinterpret_cast<const char*>(v.data), static_cast<qsizetype>(v.size));
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) text = QString::fromLatin1(bytes);
  return jsStringFromText(a.ctx, text);
}

JSValueRef utf8EncodeNative(GLHost*, const GlArgs& a) {
  const QByteArray bytes = a.text(0).value_or(QString()).toUtf8();
  JSObjectRef buffer = script::arrayBufferCopy(a.ctx, bytes.constData(), static_cast<size_t>(bytes.size()));
  return buffer ? buffer : jsNull(a.ctx);
}

void imageFunctions(std::vector<GlFunction>& out) {
  out.push_back({"decodeImage", nDecodeImage, GlDefault::noHostNeeded});
  out.push_back({"imageFromPixels", nImageFromPixels, GlDefault::noHostNeeded});
  out.push_back({"imageCopy", nImageCopy, GlDefault::noHostNeeded});
}

}  // namespace pellavo::scripthost
