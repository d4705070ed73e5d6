#pragma once
// Pictures that scripts own: `PVPixels`, RGBA bytes (premultiplied or not),
// and `PVCanvas`, a premultiplied RGBA canvas that the Canvas 2D functions
// draw into. Both reach scripts only inside "NativeHandle" objects.

#include "kits/scripthost/gl/GlBindings.h"

#include <QImage>
#include <QPainter>

#include <memory>
#include <optional>
#include <vector>

namespace pellavo::scripthost {

struct PVPixels : NativeObject {
  int width = 0;
  int height = 0;
  bool premul = false;
  std::vector<uint8_t> data;  // RGBA, rows of width x 4 bytes

  bool hasPicture() const;
  // The picture over a copy of the bytes, made on first use and kept (it does
  // not follow later changes); null without enough bytes.
  const QImage* image() const;

 private:
  mutable std::optional<QImage> cached_;
};

class PVCanvas : public NativeObject {
 public:
  static constexpr int kMaxSide = 4096;
  PVCanvas(int width, int height);
  ~PVCanvas() override;

  // Clears the picture and every saved state (the clip among them).
  void resize(int width, int height);
  int width() const { return image_.width(); }
  int height() const { return image_.height(); }
  uint8_t* bytes() { return image_.bits(); }
  const uint8_t* bytes() const { return image_.constBits(); }
  int64_t bytesPerRow() const { return image_.bytesPerLine(); }
  QImage copyImage() const { return image_.copy(); }
  QPainter& painter() { return *painter_; }
  void save();
  void restore();  // a restore without a save pops the state the canvas starts with

 private:
  void endPainting();
  QImage image_;  // RGBA8888, premultiplied; row 0 is the top
  std::unique_ptr<QPainter> painter_;
  int saved_ = 0;
};

// A premultiplied `PVPixels` of the picture; the picture's bottom row first
// unless `keepRows`. None for an empty picture.
std::shared_ptr<PVPixels> pixelsFromImage(const QImage& image, bool keepRows);

// The pixels of a handle's picture for a texture upload, as Part of the
// pixel functions reads them: RGBA, tightly packed or with `stride`.
struct SourcePixels {
  const uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  int64_t stride = 0;
  bool premultiplied = false;
  std::shared_ptr<NativeObject> keep;  // holds the picture during the upload
};
std::optional<SourcePixels> sourcePixels(JSContextRef ctx, JSValueRef value);

// A canvas handle's canvas, or null.
PVCanvas* canvasFromHandle(JSContextRef ctx, JSValueRef value, std::shared_ptr<NativeObject>* keep);
// The picture of a PVPixels or PVCanvas handle, or a null image.
QImage pictureFromHandle(JSContextRef ctx, JSValueRef value);

}  // namespace pellavo::scripthost

namespace pellavo::scripthost {
JSValueRef utf8DecodeNative(GLHost* host, const GlArgs& a);
JSValueRef utf8EncodeNative(GLHost* host, const GlArgs& a);
}  // namespace pellavo::scripthost
