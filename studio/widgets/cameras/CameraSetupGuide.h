#pragma once
// The camera set-up guide: one or two numbered steps for a camera and, for the
// two cameras that push their picture to the studio, the address to give the
// camera with a button that copies it.

#include "engine/switcher/CameraInfo.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace pellavo {

class CameraSetupInlineGuide : public QWidget {
  Q_OBJECT
 public:
  // The ingest key of a source name (the RTMP server's streamKey).
  using StreamKey = std::function<QString(const QString& name)>;
  // Runs `action` on the main thread `ms` later; replaceable for tests.
  using Schedule = std::function<void(int ms, std::function<void()> action)>;

  CameraSetupInlineGuide(const CameraInfo& camera, const QString& ip, StreamKey streamKey, QWidget* parent = nullptr);

  // The Turkish source texts of the steps of a camera id (exact, case-sensitive match).
  static std::vector<const char*> stepKeys(const QString& cameraId);
  // The address the camera must be given, for the cameras that push to the studio.
  static std::optional<QString> address(const QString& cameraId, const QString& ip, const StreamKey& streamKey);
  // The address as the card passes it: the local one, else the placeholder.
  static QString shownIP(const std::optional<QString>& localAddress);

  void setScheduleForTesting(Schedule schedule) { schedule_ = std::move(schedule); }
  bool copied() const { return copied_; }
  QString copyLabel() const;
  std::optional<QString> shownAddress() const { return address_; }
  int stepCount() const { return static_cast<int>(steps_.size()); }
  // Puts the address on the clipboard and shows "copied" for 1.8 s; a later
  // copy does not extend the first one's time.
  void copyAddress();

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void recolour();
  void setCopied(bool copied);

  std::vector<std::pair<QLabel*, QLabel*>> steps_;
  std::optional<QString> address_;
  QWidget* addressRow_ = nullptr;
  QLabel* addressLabel_ = nullptr;
  QPushButton* copyButton_ = nullptr;
  bool copied_ = false;
  Schedule schedule_;
};

}  // namespace pellavo
