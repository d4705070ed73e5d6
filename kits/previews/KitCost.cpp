#include "kits/previews/KitCost.h"

#include "kits/previews/KitPreview.h"
#include "kits/shader/KitShader.h"
#include "platform/picture/Picture.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <optional>

namespace pellavo {

namespace {

// Process-wide: a lock over process-wide state named on its own line of this list.
std::mutex& referenceLock() {
  static std::mutex lock;
  return lock;
}

// Process-wide: the machine's speed, measured or read once and then only read.
std::optional<double>& heldReference() {
  static std::optional<double> value;
  return value;
}

}  // namespace

// What the benchmark effect adds to drawing a 1920 × 1080 gradient.
double measureMacSpeed() {
  const KitShader::Compiled compiled = KitShader::compile(kitCostBenchmarkSource());
  const auto* shader = std::get_if<std::shared_ptr<const KitShader>>(&compiled);
  if (!shader) return 1;
  const Picture gradient = Picture::linearGradient(PointF{0, 0}, PictureColor{0.2, 0.3, 0.5, 1}, PointF{1920, 1080},
                                                   PictureColor{0.9, 0.7, 0.4, 1})
                               .cropped(RectF{0, 0, 1920, 1080});
  std::lock_guard guard(previewLock());
  return std::max(0.05, (*shader)->measureCost(gradient, *KitPreview::srgb()));
}

const QString& kitCostBenchmarkSource() {
  static const QString source = QStringLiteral(
      "float4 effect(sampler src, float2 size, float2 uv, float time, float amount, float4 p, float sound) {\n"
      "    float3 c = float3(0.0);\n"
      "    for (int i = 0; i < 6; i++) {\n"
      "        float2 o = float2(kitFbm(uv * 3.0 + float(i)), kitFbm(uv * 5.0 - float(i))) - 0.5;\n"
      "        c += PIC(uv + o * 0.02).rgb;\n"
      "    }\n"
      "    return float4(c / 6.0, 1.0);\n"
      "}");
  return source;
}

MadeKey<double> macSpeedKey() {
  const QString version = QCoreApplication::applicationVersion();
  return keys::macSpeedReference.at(version.isEmpty() ? QStringLiteral("0.1.0") : version);
}

double macSpeedReference(Defaults& defaults, const std::function<double()>& measure) {
  {
    std::lock_guard guard(referenceLock());
    if (heldReference()) return *heldReference();
  }
  // The lock is not held while measuring: two first callers may both measure.
  double reference = 0;
  if (const auto stored = findSetting(defaults, macSpeedKey()); stored && *stored > 0) {
    reference = *stored;
  } else {
    reference = measure();
    (void)writeSetting(defaults, macSpeedKey(), reference);
  }
  std::lock_guard guard(referenceLock());
  heldReference() = reference;
  return reference;
}

void forgetMacSpeedReference() {
  std::lock_guard guard(referenceLock());
  heldReference().reset();
}

QString kitLoadTag(double milliseconds, double reference) {
  const double tenths = reference > 0 ? milliseconds / reference * 10 : 9999;
  const long long n = std::clamp<long long>(std::llround(std::min(tenths, 1e9)), 1, 9999);
  return QStringLiteral("load-") + QString::number(n);
}

QString kitLoadTag(double milliseconds, Defaults& defaults) {
  return kitLoadTag(milliseconds, macSpeedReference(defaults));
}

std::optional<double> kitFrameMilliseconds(const QStringList& features, double reference) {
  static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
  std::optional<double> largest;
  for (const QString& feature : features) {
    if (!feature.startsWith(QLatin1String("load-"))) continue;
    const QString rest = feature.mid(5);
    if (!whole.match(rest).hasMatch()) continue;
    // Read as a double: a store can send more digits than any integer holds.
    const double n = rest.toDouble();
    largest = std::max(largest.value_or(n), n);
  }
  if (!largest) return std::nullopt;
  return *largest / 10 * reference;
}

std::optional<double> kitFrameMilliseconds(const QStringList& features, Defaults& defaults) {
  // No tag, no measurement: the reference is measured only for an estimate.
  if (features.filter(QRegularExpression(QStringLiteral("^load-"))).isEmpty()) return std::nullopt;
  return kitFrameMilliseconds(features, macSpeedReference(defaults));
}

namespace {

std::optional<QString> warningFor(const std::optional<double>& ms) {
  // An estimate past any whole number comes only from a store's own tag, and
  // it is heavy all the same; the number shown is held within range.
  if (!ms || std::isnan(*ms) || *ms <= 14) return std::nullopt;
  const auto n = static_cast<int64_t>(std::llround(std::min(*ms, 9.0e15)));
  if (*ms > 28)
    return localized("Bu bilgisayar için ağır: kare başına yaklaşık %lld ms tutar, yayın büyük olasılıkla takılır.", n);
  return localized("Bu bilgisayarda takılabilir: kare başına yaklaşık %lld ms tutar.", n);
}

}  // namespace

std::optional<QString> kitCostWarning(const QStringList& features, double reference) {
  return warningFor(kitFrameMilliseconds(features, reference));
}

std::optional<QString> kitCostWarning(const QStringList& features, Defaults& defaults) {
  return warningFor(kitFrameMilliseconds(features, defaults));
}

QStringList kitFeatureLabels(const QStringList& features) {
  QStringList labels;
  if (features.contains(QLatin1String("tracking"))) labels << localized("Yüz ve el takibi");
  if (features.contains(QLatin1String("history"))) labels << localized("Geçmiş görüntü");
  if (features.contains(QLatin1String("voice"))) labels << localized("Ses efekti");
  return labels;
}

}  // namespace pellavo
