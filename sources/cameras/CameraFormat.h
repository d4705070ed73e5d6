#pragma once
// A camera's capture formats as plain values: what a device offers, the menu
// the user chooses from, the chooser's answer for each fallback stage, the
// capture-card rule, the short texts of the menus and the log, and the user's
// stored choice per camera. Codes are four characters with the first in the
// most significant byte ('NV12' is 0x4E563132); V4L2's own little-endian
// codes are turned around where the device is read.

#include "engine/switcher/CameraFormatLabel.h"
#include "engine/switcher/CameraInfo.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo {
struct CaptureDeviceInfo;
class CameraFormatNotices;
class Defaults;
}  // namespace pellavo

namespace pellavo::CameraFormat {

using Range = std::pair<double, double>;  // lower, upper frames a second

struct Spec {
  int32_t width = 0;
  int32_t height = 0;
  uint32_t subtype = 0;
  std::vector<Range> rates;  // in the device's order
  bool operator==(const Spec&) const = default;
};

// One entry of a camera's format menu; also the stored form of the user's choice.
using Option = CameraFormatOption;
// "1920x1080@30".
QString optionID(const Option& option);
// The stored form back: exactly three positive integers split at "x" and "@".
std::optional<Option> parseOption(const QString& text);

struct Pick {
  int index = 0;
  std::optional<double> rate;  // none: the rate is not touched
  QString reason;
  bool operator==(const Pick&) const = default;
};

enum class Stage { preferred = 0, safe = 1, system = 2 };
// "tercih", "güvenli", "sistem".
QString stageName(Stage stage);
Stage nextStage(Stage stage);

enum class RateFit { fits = 0, slower = 1, fasterOnly = 2 };  // best first

constexpr uint32_t fourcc(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 | uint32_t(uint8_t(d));
}
// V4L2 keeps the first character in the least significant byte; the same
// swap turns a code either way.
constexpr uint32_t swapV4L2(uint32_t code) {
  return (code >> 24) | ((code >> 8) & 0xFF00u) | ((code << 8) & 0xFF0000u) | (code << 24);
}
uint32_t fourCC(const QString& text);
// The four characters when all are printable ASCII, else the decimal number.
QString fourCCText(uint32_t code);
QString rateText(double rate);
// "1920×1080 NV12 5-30,60".
QString describe(const Spec& spec);

bool isTenBit(uint32_t code);
int pixelRank(uint32_t code);

RateFit rateFit(const std::vector<Range>& rates, double wanted);
double rateFallback(const std::vector<Range>& rates, double wanted);
int64_t sizeKey(int width, int height);

// The menu: each size at its top rate, 60 and 30 where it can, largest first.
std::vector<Option> options(const std::vector<Spec>& specs);

// An external device whose name, maker or bus names a capture card.
bool isCaptureCard(const CaptureDeviceInfo& device);
bool looksLikeCaptureCard(const QString& name, const QString& maker, const QString& model);

std::optional<Pick> pick(const std::vector<Spec>& specs, bool captureCard, int fps, Stage stage);
std::optional<Pick> pickChoice(const std::vector<Spec>& specs, const Option& option);
std::optional<Range> nearestRange(const std::vector<Range>& ranges, double rate);

// Sets the format `index` of `specs` on the V4L2 device `fd`, then the frame
// interval nearest 1/rate that the format allows. False (and a log line) when
// the format is refused; a refused interval keeps the format and true.
bool apply(int fd, const QString& name, const std::vector<Spec>& specs, int index, std::optional<double> rate);

// The user's choice for a camera ("camera.format.<id>"), none when unset or unreadable.
std::optional<Option> preference(const QString& cameraID, const Defaults& defaults);
// Stores (or with none clears) the choice, logs it and announces it through `notices`.
void setPreference(const std::optional<Option>& option, const QString& cameraID, Defaults& defaults,
                   CameraFormatNotices& notices);

}  // namespace pellavo::CameraFormat

namespace pellavo {

class USBCameraSource;

// Announces a changed format choice to the camera sources, on the thread that
// changed it: the studio's one, which its cameras page announces into and
// every source it opens listens to. The open sources are listed here too, by
// output id, for their live format; any thread may ask.
class CameraFormatNotices : public QObject {
  Q_OBJECT
 public:
  // A newer source under the same id replaces the older one's entry.
  void addLive(const QString& outputID, std::weak_ptr<USBCameraSource> source);
  // Removes the id's entry only while it is `source`'s.
  void removeLive(const QString& outputID, const USBCameraSource* source);
  std::shared_ptr<USBCameraSource> live(const QString& outputID) const;

 signals:
  void preferenceChanged(const QString& cameraID);

 private:
  mutable std::mutex liveLock_;
  QHash<QString, std::weak_ptr<USBCameraSource>> live_;
};

}  // namespace pellavo
