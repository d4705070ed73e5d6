#pragma once
// One card of the studio's camera list, the action-camera catalogue and the
// small helpers of the camera list.

#include <QString>

#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace pellavo {

struct CameraFormatOption {
  int width = 0;
  int height = 0;
  int fps = 0;
  bool operator==(const CameraFormatOption&) const = default;
};

// "4K", "1440p", "<short side>p", followed by the snapped frame rate when it is at least 1.
QString cameraFormatLabel(double width, double height, double fps);

struct CameraInfo {
  struct Status {
    struct Live {
      bool operator==(const Live&) const = default;
    };
    struct Connecting {
      bool operator==(const Connecting&) const = default;
    };
    struct Standby {
      QString text;  // already localized: why it does not capture
      bool operator==(const Standby&) const = default;
    };
    struct Offline {
      bool operator==(const Offline&) const = default;
    };
    std::variant<Live, Connecting, Standby, Offline> value = Offline{};

    static Status live() { return {Live{}}; }
    static Status connecting() { return {Connecting{}}; }
    static Status standby(QString text) { return {Standby{std::move(text)}}; }
    static Status offline() { return {Offline{}}; }
    bool isLive() const { return std::holds_alternative<Live>(value); }
    bool operator==(const Status&) const = default;
  };
  enum class Link { wifi, usb, bluetooth, builtIn, none };
  enum class Heat { normal, hot, cold };

  QString id;
  QString name;
  QString model;
  QString symbol;
  Status status;
  Link link = Link::none;
  QString detail;
  bool needsNetwork = false;
  std::optional<int> battery;
  bool charging = false;
  std::optional<int> temperature;
  bool overheating = false;
  std::optional<int> recordMinutes;
  std::optional<QString> storageNote;
  std::optional<double> freeGB;
  std::optional<int> podBattery;
  bool podCharging = false;
  std::optional<Heat> heat;
  bool isSimulated = false;
  std::vector<CameraFormatOption> formatOptions;

  bool operator==(const CameraInfo&) const = default;

  // The four action-camera kinds, as each shows before its driver reports.
  static const std::vector<CameraInfo>& catalogue();
};

QString toString(CameraInfo::Link link);
std::optional<CameraInfo::Link> cameraLinkFromString(const QString& text);
QString label(CameraInfo::Link link);

// An action-camera driver's report, turned into the camera's card.
struct DriverReport {
  CameraInfo::Status status;
  CameraInfo::Link link = CameraInfo::Link::none;
  QString detail;
  bool needsNetwork = false;
  std::optional<int> battery;
  bool charging = false;
  bool overheating = false;
  std::optional<int> temperature;
  std::optional<int> recordMinutes;
  std::optional<QString> storageNote;
  std::optional<double> freeGB;
  std::optional<int> podBattery;
  bool podCharging = false;
  std::optional<CameraInfo::Heat> heat;
  bool operator==(const DriverReport&) const = default;
};

// Sorts (id, name) pairs by name, plain text order; equal names keep their order.
void sortPairsByName(std::vector<std::pair<QString, QString>>& pairs);

}  // namespace pellavo
