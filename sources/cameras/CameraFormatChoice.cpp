// The parts of the format service that touch the world: setting a format on
// a device, and the user's stored choice with its notice.

#include "sources/cameras/CameraFormat.h"

#include "support/Defaults.h"
#include "support/LogLine.h"
#include "support/SettingsKeys.h"

#include <linux/videodev2.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace pellavo::CameraFormat {

namespace {

// A signal can interrupt an ioctl with EINTR before it has done its work. The call is repeated
// with the same argument until it succeeds or fails for another reason, so callers find only a
// real error in errno.
int xioctl(int fd, unsigned long request, void* arg) {
  int r;
  do r = ::ioctl(fd, request, arg);
  while (r == -1 && errno == EINTR);
  return r;
}

// One frame at `rate` as a V4L2 interval (seconds a frame).
v4l2_fract interval(double rate) {
  if (rate == std::floor(rate)) return {1, static_cast<uint32_t>(rate)};
  // Fractional rates keep three decimals: 29.97 becomes 1000/29970.
  return {1000, static_cast<uint32_t>(std::lround(rate * 1000))};
}

}  // namespace

bool apply(int fd, const QString& name, const std::vector<Spec>& specs, int index, std::optional<double> rate) {
  if (index < 0 || index >= static_cast<int>(specs.size())) return false;
  const Spec& spec = specs[index];
  v4l2_format format{};
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  format.fmt.pix.width = static_cast<uint32_t>(spec.width);
  format.fmt.pix.height = static_cast<uint32_t>(spec.height);
  format.fmt.pix.pixelformat = swapV4L2(spec.subtype);
  format.fmt.pix.field = V4L2_FIELD_ANY;
  if (xioctl(fd, VIDIOC_S_FMT, &format) != 0) {
    logLine(QStringLiteral("[kamera biçimi] %1: biçim reddedildi: %2").arg(name, QString::fromLocal8Bit(std::strerror(errno))));
    return false;
  }
  // The size is set by now, so a missing or non-finite rate still counts as success and leaves the
  // device at its own rate.
  if (!rate || !std::isfinite(*rate)) return true;
  const auto range = nearestRange(spec.rates, *rate);
  if (!range) return true;
  // A whole rate, clamped into the range: the shortest interval is the upper rate's.
  const double whole = std::trunc(*rate);
  v4l2_fract frame;
  // With a range of 5 to 30, 29.97 is cut to 29 and set as 1/29, while 60 becomes 1/30. With a
  // range of just 29.97, the cut 29 lies below it, so the exact 1000/29970 is set. A rate under 1
  // takes the upper end.
  if (whole > range->second || whole < 1) frame = interval(range->second);
  else if (whole < range->first) frame = interval(range->first);
  else frame = interval(whole);
  // A range end of 0 would give an interval of 1/0, which must not reach the driver.
  if (frame.denominator == 0) return true;
  v4l2_streamparm parm{};
  parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  parm.parm.capture.timeperframe = frame;
  // A refused rate is only logged: the picture format is already in place, so the result stays
  // true.
  if (xioctl(fd, VIDIOC_S_PARM, &parm) != 0)
    logLine(QStringLiteral("[kamera biçimi] %1: kare hızı reddedildi: %2").arg(name, QString::fromLocal8Bit(std::strerror(errno))));
  return true;
}

std::optional<Option> preference(const QString& cameraID, const Defaults& defaults) {
  const auto text = findSetting(defaults, keys::cameraFormat.at(cameraID));
  return text ? parseOption(*text) : std::nullopt;
}

void setPreference(const std::optional<Option>& option, const QString& cameraID, Defaults& defaults,
                   CameraFormatNotices& notices) {
  // The choice is stored before the signal goes out, so a listener that reads it back finds the
  // new one. No option removes the key, which stands for the automatic choice.
  if (option) (void)writeSetting(defaults, keys::cameraFormat.at(cameraID), optionID(*option));
  else removeSetting(defaults, keys::cameraFormat.at(cameraID));
  logLine(QStringLiteral("[kamera biçimi] %1: kullanıcı seçti: %2")
              .arg(cameraID, option ? label(option->width, option->height, option->fps) : QStringLiteral("otomatik")));
  emit notices.preferenceChanged(cameraID);
}

}  // namespace pellavo::CameraFormat

