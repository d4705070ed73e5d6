// One call of a canvas script turned into a picture: a fresh premultiplied
// sRGB bitmap for a rectangle of the script's space at a scale, handed to the
// drawing interface for the length of the call.

#include "kits/overlays/canvas/CanvasDrawing.h"
#include "kits/overlays/canvas/CanvasScript.h"

#include <cmath>

namespace pellavo {

// Runs the routine at once, with cg pointing at a drawing that lives only for the call. The
// members cg, depth, asked and drawnTexts are shared with the rest of the script object and no
// lock is taken here, so two renders of one script must not overlap.
std::optional<CanvasImage> CanvasScript::render(const std::optional<QString>& drawingKey, bool asPicture,
                                                const QRectF& rect, double scale, const Routine& routine) {
  // Written as negated comparisons so that not-a-number fails them too. A refusal here leaves
  // asked and drawnTexts as the last call left them.
  if (!(rect.width() >= 1) || !(rect.height() >= 1) || !(rect.width() * scale <= 8192) ||
      !(rect.height() * scale <= 16384) || !std::isfinite(rect.x()) || !std::isfinite(rect.y()))
    return std::nullopt;
  asked.clear();
  drawnTexts.clear();
  // Rounded up, forgiving the last bit of a product such as 4096 × 2.
  const int width = static_cast<int>(std::ceil(rect.width() * scale - 1e-9));
  // A part pixel gets a whole row: 100.3 × 1.5 = 150.45 gives 151.
  const int height = static_cast<int>(std::ceil(rect.height() * scale - 1e-9));
  std::optional<QImage> picture;
  // A zero or negative scale passes the checks above and is stopped here.
  if (width >= 1 && height >= 1) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull()) {
      image.setDotsPerMeterX(kTextDotsPerMeter);
      image.setDotsPerMeterY(kTextDotsPerMeter);
      // A new QImage holds uninitialised memory.
      image.fill(Qt::transparent);
      {
        CanvasDrawing drawing(image, scale, rect);
        drawing.faintWords = faintWords;
        cg = &drawing;
        depth = 0;
        drawScale = scale;
        routine(*this, scale);
        // Undoes the saves the script left open, one restore for each still counted in depth.
        while (depth > 0) {
          drawing.restore();
          --depth;
        }
        // Cleared before drawing goes out of scope, so that cg never points at a dead object.
        cg = nullptr;
        drawnTexts = pictureTextsOfImage(std::move(drawing.texts), height);
      }
      picture = std::move(image);
    }
  }
  // Recorded even when no bitmap could be made.
  if (drawingKey) askedBy.insert(*drawingKey, asked);
  if (!picture) return std::nullopt;
  if (asPicture) return CanvasImage(Picture::fromImage(*picture));
  return CanvasImage(std::move(*picture));
}

std::optional<CanvasImage> CanvasScript::renderFrame(const std::optional<QString>& drawingKey, bool asPicture,
                                                     const QRectF& rect, double scale, double W, double H,
                                                     const QVariantMap& settings, double t) {
  // A script without a frame function yields a transparent picture, not an empty result.
  return render(drawingKey, asPicture, rect, scale, [&](CanvasScript& s, double) {
    const JSValueRef c = script::property(s.context(), s.vm()->global(), "c");
    s.callIfDefined(QStringLiteral("frame"), {c, QVariant(W), QVariant(H), QVariant(settings), QVariant(t)});
  });
}

std::optional<CanvasImage> CanvasScript::renderEffects(const std::optional<QString>& drawingKey, bool asPicture,
                                                       const QRectF& rect, double scale, double W, double H,
                                                       const QVariantMap& settings, double t,
                                                       const QVariantList& list) {
  return render(drawingKey, asPicture, rect, scale, [&](CanvasScript& s, double) {
    const JSValueRef c = script::property(s.context(), s.vm()->global(), "c");
    s.callIfDefined(QStringLiteral("effects"),
                    {c, QVariant(W), QVariant(H), QVariant(settings), QVariant(t), QVariant(list)});
  });
}

}  // namespace pellavo
