#include "sources/cameras/CameraFormat.h"

#include "sources/cameras/CameraBackend.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace pellavo::CameraFormat {

QString stageName(Stage stage) {
  switch (stage) {
    case Stage::preferred: return QStringLiteral("tercih");
    case Stage::safe: return QStringLiteral("güvenli");
    case Stage::system: return QStringLiteral("sistem");
  }
  return {};
}

Stage nextStage(Stage stage) { return stage == Stage::preferred ? Stage::safe : Stage::system; }

namespace {

double topRate(const Spec& s) {
  double top = 0;
  for (auto [lower, upper] : s.rates) top = std::max(top, upper);
  return top;
}

// The rate of `s` nearest to `want` from below, or its top rate when it cannot reach it.
double rateFor(const Spec& s, double want) {
  double best = 0;
  for (auto [lower, upper] : s.rates) {
    if (want >= lower && want <= upper) return want;
    if (upper <= want) best = std::max(best, upper);
  }
  return best > 0 ? best : topRate(s);
}

}  // namespace

std::optional<Pick> pick(const std::vector<Spec>& specs, bool captureCard, int outputFps, Stage stage) {
  if (stage == Stage::system) return std::nullopt;
  const int maxLines = stage == Stage::preferred ? 1080 : 720;
  const double want = stage == Stage::preferred ? outputFps : std::min(outputFps, 30);
  std::optional<int> best;
  auto score = [&](const Spec& s) {
    const double rate = rateFor(s, want);
    // Reaching the rate counts first, then the picture size.
    return std::make_tuple(rate >= want - 0.5, int64_t(s.width) * s.height, rate);
  };
  for (int i = 0; i < static_cast<int>(specs.size()); ++i) {
    const Spec& s = specs[i];
    if (s.height > maxLines || s.rates.empty()) continue;
    if (stage == Stage::safe && s.subtype != fourcc('Y', 'U', 'Y', 'V') && s.subtype != fourcc('M', 'J', 'P', 'G') &&
        s.subtype != fourcc('N', 'V', '1', '2'))
      continue;
    if (!best || score(s) > score(specs[*best])) best = i;
  }
  if (!best) return std::nullopt;
  const Spec& s = specs[*best];
  Pick p{*best, rateFor(s, want), {}};
  p.reason = QStringLiteral("%1 %2×%3 @ %4 (%5)")
                 .arg(captureCard ? QStringLiteral("yakalama kartı") : QStringLiteral("kamera"))
                 .arg(s.width)
                 .arg(s.height)
                 .arg(rateText(*p.rate), stage == Stage::preferred ? QStringLiteral("en büyük, yayın hızında")
                                                                     : QStringLiteral("720p'ye kadar, güvenli"));
  return p;
}

bool isCaptureCard(const CaptureDeviceInfo& device) {
  if (device.builtIn) return false;
  // Cheap HDMI grabbers call themselves "USB Video"; a webcam says camera.
  static const char* const cardWords[] = {"capture", "grabber", "hdmi", "sdi", "cam link", "camlink", "usb video"};
  static const char* const webcamWords[] = {"webcam", "web cam", "camera", "facetime", "integrated"};
  QString text = (device.name + ' ' + device.maker + ' ' + device.model).toLower();
  for (QChar& c : text)
    if (c.isPunct() || c.isSymbol()) c = ' ';
  text = text.simplified();
  auto containsAny = [&](const auto& words) {
    return std::any_of(std::begin(words), std::end(words), [&](const char* w) { return text.contains(QLatin1String(w)); });
  };
  return containsAny(cardWords) && !containsAny(webcamWords);
}

std::vector<Option> options(const std::vector<Spec>& specs) {
  std::vector<Option> out;
  for (const Spec& s : specs) {
    const Option o{s.width, s.height, static_cast<int>(std::lround(topRate(s)))};
    if (std::find(out.begin(), out.end(), o) == out.end()) out.push_back(o);
  }
  return out;
}

QString subtypeText(uint32_t subtype) {
  QString text;
  for (int i = 0; i < 4; ++i) {
    const auto c = static_cast<uint8_t>(subtype >> (8 * i));
    if (c < 0x20 || c > 0x7E) return QString::number(subtype);
    text += QChar(c);
  }
  return text;
}

QString rateText(double rate) {
  return rate == std::floor(rate) ? QString::number(static_cast<int64_t>(rate)) : QString::number(rate, 'f', 2);
}

QString label(int width, int height, double rate) {
  (void)width;
  QString text = height >= 2160 ? QStringLiteral("4K")
                 : height >= 1440 && height <= 1599 ? QStringLiteral("1440p")
                                                    : QStringLiteral("%1p").arg(height);
  if (rate >= 1) {
    double shown = std::round(rate);
    for (double snap : {24.0, 25.0, 30.0, 50.0, 60.0, 120.0})
      if (std::abs(rate - snap) <= 2) {
        shown = snap;
        break;
      }
    text += QString::number(static_cast<int>(shown));
  }
  return text;
}

QString describe(const Spec& spec) {
  QStringList rates;
  for (auto [lower, upper] : spec.rates)
    rates << (lower == upper ? rateText(upper) : rateText(lower) + "-" + rateText(upper));
  return QStringLiteral("%1×%2 %3 [%4]").arg(spec.width).arg(spec.height).arg(subtypeText(spec.subtype), rates.join(","));
}

}  // namespace pellavo::CameraFormat
