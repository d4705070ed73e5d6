#pragma once
// A lens kit as a kit package carries it: a JSON document of type "lens" with
// its shader, four free numbers, up to two images, settings, up to two blurred
// copies of the camera and the tracking it asks for. `parse` is the one reader
// (library, tool server, validation): every problem becomes an issue of the
// report. `apply` runs the lens over one camera picture; `qualityCheck`
// renders it under controlled conditions for kit authors.

#include "kits/lens/KitLensShader.h"
#include "kits/lens/LensTrack.h"
#include "kits/library/KitSetting.h"
#include "kits/validation/KitReport.h"
#include "platform/picture/Picture.h"

#include <QJsonValue>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace pellavo {

// A lens as pickers show it.
struct Lens {
  QString id;
  QString title;
  QString symbol;
  uint32_t tint = 0x9AA0A6;
  QString note;
  QString slider;
  bool operator==(const Lens&) const = default;
};

struct KitLensItem {
  struct Blur {
    double size = 0;          // radius as a share of the picture's height
    bool lens = false;        // blurred in linear light
    bool background = false;  // the person taken out first (needs a mask)
    bool operator==(const Blur&) const = default;
  };
  // A readable file for an asset name, or none.
  using Resolve = std::function<std::optional<QString>(const QString& name)>;

  static constexpr qsizetype kMaxImages = 2;

  Lens lens;
  std::shared_ptr<const KitLensShader> shader;
  std::array<float, 4> p{0, 0, 0, 0};
  std::vector<Picture> images;
  std::vector<KitSetting> settings;
  std::set<QString> assets;
  std::vector<Blur> blurs;
  LensTrack::Wants track;

  static std::optional<KitLensItem> parse(const QJsonValue& document, const QString& id, const Resolve& resolve,
                                          const std::shared_ptr<KitReport>& report);
  static KitLensShader::Compiled compileShader(const QString& source) { return KitLensShader::compile(source); }

  // What lens tracking is asked for: the shader's needs or the document's "track".
  LensTrack::Wants wants() const;
  std::set<QString> features() const;

  // The lensed picture, cropped to the camera picture's extent (which starts
  // at the origin); the camera picture itself when the kernel gives nothing.
  Picture apply(const Picture& picture, const LensTrack::Result& tracked, const std::optional<Picture>& mask,
                const std::vector<float>& settings, double time, double amount) const;
  static Picture blurredCopy(const Picture& picture, const Blur& blur, const std::optional<Picture>& mask,
                             const RectF& extent);
  // The working scale of a blur of radius r pixels: 1, 0.5 or 0.25.
  static double blurScale(double radius);

  // Renders the lens over the placeholder camera and reports its design
  // faults; returns the cost of one 1080p frame in milliseconds, timed here
  // unless the caller hands one it measured.
  double qualityCheck(const Picture& camera, const LensTrack::Result& tracked, const std::optional<Picture>& mask,
                      KitReport& report, std::optional<double> measuredCost = std::nullopt) const;

  // Work done, for tests and diagnostics.
  static int64_t softMasksMade();
  static int64_t blurredCopiesMade();
};

// A person mask of one camera frame (1 on the person), fitted to `rect`;
// none when the segmentation model is missing or finds nothing.
std::optional<Picture> lensPersonMask(const PixelBuffer& buffer, const RectF& rect);

// The quality check's verdicts, visible for tests. Each adds its issue (path
// "shader") when the figures call for one.
void lensCheckUntouched(double d0, KitReport& report);
void lensCheckVisible(double d1, KitReport& report);
void lensCheckMoving(double early, double late, KitReport& report);
void lensCheckDark(double darkShare, double d1, KitReport& report);
void lensCheckCost(double cost, KitReport& report);
// Mean of (|ΔR| + |ΔG| + |ΔB|) / (3 × 255) over two RGBA buffers of one size.
double meanColorDifference(const QByteArray& a, const QByteArray& b);

// The resting tracking result: nothing tracked.
LensTrack::Result restingLensTrack();

}  // namespace pellavo
