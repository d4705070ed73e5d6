#pragma once
// What the camera sources need of the format service: a device's formats as
// plain values, the three stages of choosing one, and the labels of the log
// and the camera list.

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo {
struct CaptureDeviceInfo;
}

namespace pellavo::CameraFormat {

struct Spec {
  int width = 0;
  int height = 0;
  uint32_t subtype = 0;                          // four-character code ('MJPG', 'YUYV', …)
  std::vector<std::pair<double, double>> rates;  // (lower, upper) frames a second
  bool operator==(const Spec&) const = default;
};

struct Option {
  int width = 0;
  int height = 0;
  int fps = 0;
  bool operator==(const Option&) const = default;
};

struct Pick {
  int index = 0;
  std::optional<double> rate;
  QString reason;
};

enum class Stage { preferred, safe, system };
// "tercih", "güvenli", "sistem".
QString stageName(Stage stage);
Stage nextStage(Stage stage);

constexpr uint32_t fourcc(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// preferred: the largest format up to 1080 lines that reaches the output
// rate; safe: the largest up to 720 lines at 30 or less, in an uncompressed
// or MJPEG subtype; system: none, the device keeps its own.
std::optional<Pick> pick(const std::vector<Spec>& specs, bool captureCard, int outputFps, Stage stage);
// An external device whose name, maker and model (lower-cased, punctuation
// as spaces) name a capture card and no webcam.
bool isCaptureCard(const CaptureDeviceInfo& device);
std::vector<Option> options(const std::vector<Spec>& specs);
QString subtypeText(uint32_t subtype);
QString rateText(double rate);
QString label(int width, int height, double rate);
QString describe(const Spec& spec);

}  // namespace pellavo::CameraFormat
