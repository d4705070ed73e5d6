#include "sources/cameras/CameraMicrophone.h"

#include <QRegularExpression>

namespace pellavo {

namespace {

// udev names sysfs paths from /devices, the sound server sometimes with /sys.
QString withoutSys(const QString& path) {
  return path.startsWith(QLatin1String("/sys/")) ? path.mid(4) : path;
}

}  // namespace

QString usbPortOf(const QString& busPath) {
  static const QRegularExpression port(QStringLiteral("^(.*-usb-[0-9]+:[0-9.]+):[0-9]+\\.[0-9]+$"));
  const auto m = port.match(busPath);
  return m.hasMatch() ? m.captured(1) : QString();
}

std::optional<AudioDevice> cameraMicrophone(const CaptureDeviceInfo& camera, const std::vector<AudioDevice>& devices) {
  const QString usb = withoutSys(camera.usbPath);
  const QString port = usbPortOf(camera.busPath);
  if (usb.isEmpty() && port.isEmpty()) return std::nullopt;
  auto candidates = [&](auto&& matches) -> std::optional<AudioDevice> {
    for (const AudioDevice& d : devices)
      if (d.inputs > 0 && !isVirtualMic(d) && matches(d)) return d;
    return std::nullopt;
  };
  // The sysfs tree is exact; the bus path is the fallback for servers that only give that.
  if (!usb.isEmpty())
    if (auto found = candidates([&](const AudioDevice& d) {
          return !d.sysfsPath.isEmpty() && withoutSys(d.sysfsPath).startsWith(usb + QLatin1Char('/'));
        }))
      return found;
  if (!port.isEmpty())
    return candidates([&](const AudioDevice& d) { return usbPortOf(d.busPath) == port; });
  return std::nullopt;
}

}  // namespace pellavo
