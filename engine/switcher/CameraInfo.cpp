/*
 * Builds the fixed catalogue of action cameras and turns formats and links into text. The
 * double-based label function makes its sizes whole and leaves the wording to CameraFormat::label.
 * Link names go both ways through one table, while the label shown to the user comes from a
 * separate switch.
 */
#include "engine/switcher/CameraInfo.h"
#include "engine/switcher/CameraFormatLabel.h"

#include "support/Localized.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

QString CameraFormat::label(int width, int height, double fps) {
  // The short side counts, so an upright 1080 by 1920 picture reads 1080p too.
  const int lines = std::min(width, height);
  QString label = lines >= 2160                  ? QStringLiteral("4K")
                  : lines >= 1440 && lines <= 1599 ? QStringLiteral("1440p")
                                                   : QString::number(lines) + QLatin1Char('p');
  double nearest = 24;
  for (double common : {25.0, 30.0, 50.0, 60.0, 120.0})
    if (std::abs(common - fps) < std::abs(nearest - fps)) nearest = common;  // a tie keeps the lower
  // Rates within 2 of a common one snap to it: 59.94 becomes 60, while 15 stays 15 because 24 is 9
  // away.
  const double rate = std::abs(nearest - fps) <= 2 ? nearest : fps;
  // NaN, infinite or huge rates must leave before the cast below, which is undefined for values an
  // int64_t cannot hold.
  if (!std::isfinite(rate) || rate >= 1e9) return label;
  const auto rounded = static_cast<int64_t>(std::round(rate));  // half away from zero
  if (rounded >= 1) label += QString::number(rounded);
  return label;
}

QString cameraFormatLabel(double width, double height, double fps) {
  // Clamping to a billion keeps the cast within int; NaN and infinity become 0.
  auto whole = [](double v) { return std::isfinite(v) ? static_cast<int>(std::clamp(std::floor(v), -1e9, 1e9)) : 0; };
  return CameraFormat::label(whole(width), whole(height), fps);
}

const std::vector<CameraInfo>& CameraInfo::catalogue() {
  // Built on the first call and shared afterwards, so the localized texts stay as they were at
  // that moment.
  static const std::vector<CameraInfo> cards = [] {
    auto card = [](const char* id, const char* name, QString model, const char* symbol) {
      CameraInfo info;
      info.id = QString::fromUtf8(id);
      info.name = QString::fromUtf8(name);
      info.model = std::move(model);
      info.symbol = QString::fromUtf8(symbol);
      info.status = Status::offline();
      info.link = Link::none;
      return info;
    };
    return std::vector<CameraInfo>{
        card("gopro", "GoPro", localized("GoPro (USB webcam modu)"), "camera.fill"),
        card("pocket", "DJI Osmo", localized("Osmo Pocket ve Osmo Action"), "camera.aperture"),
        card("insta", "Insta360 GO", QStringLiteral("Insta360 GO Ultra"), "camera.circle.fill"),
        card("sony", "Sony", localized("Sony Alpha ve FX"), "camera.shutter.button.fill"),
    };
  }();
  return cards;
}

namespace {
// The order must match the Link enum, because the position is cast to and from its value.
constexpr std::array<const char*, 5> kLinkNames = {"wifi", "usb", "bluetooth", "builtIn", "none"};
}

QString toString(CameraInfo::Link link) { return QString::fromLatin1(kLinkNames[size_t(link)]); }

std::optional<CameraInfo::Link> cameraLinkFromString(const QString& text) {
  for (size_t i = 0; i < kLinkNames.size(); ++i)
    if (text == QLatin1String(kLinkNames[i])) return CameraInfo::Link(i);
  // Text outside the table, differing case included, yields no link.
  return std::nullopt;
}

QString label(CameraInfo::Link link) {
  switch (link) {
    case CameraInfo::Link::wifi: return QStringLiteral("Wi-Fi");
    case CameraInfo::Link::usb: return QStringLiteral("USB");
    case CameraInfo::Link::bluetooth: return QStringLiteral("Bluetooth");
    case CameraInfo::Link::builtIn: return localized("Dahili");
    case CameraInfo::Link::none: break;
  }
  return localized("Bağlantı yok");
}

void sortPairsByName(std::vector<std::pair<QString, QString>>& pairs) {
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
}

}  // namespace pellavo
