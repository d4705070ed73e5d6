#pragma once
// The small sheet in which the user gives a Wi-Fi camera the network to join:
// name (typed, or read from this computer) and password, prefilled from what
// was handed to cameras before. It saves nothing itself; `onSend` does.

#include <QDialog>

#include <functional>
#include <optional>
#include <utility>

class QLabel;
class QLineEdit;
class QPushButton;
class QAbstractButton;

namespace pellavo {

class WiFiNetworks;

class WiFiSendSheet : public QDialog {
  Q_OBJECT
 public:
  using Send = std::function<void(const QString& name, const QString& password)>;
  using FindName = std::function<std::optional<QString>()>;

  WiFiSendSheet(const QString& cameraName, Send onSend, std::optional<std::pair<QString, QString>> preset,
                WiFiNetworks& networks, FindName findName, QWidget* parent = nullptr);

  QLineEdit* ssidField() const { return ssid_; }
  QLineEdit* passwordField() const { return password_; }
  QPushButton* findButton() const { return find_; }
  QAbstractButton* eyeButton() const { return eye_; }
  QPushButton* sendButton() const { return send_; }
  QLabel* note() const { return note_; }
  // The field that has, or is to get, the keyboard focus.
  QWidget* focusTarget() const { return focusTarget_; }

  // The find button's work: reads the network name, or shows the note.
  void findNetworkName();
  void sendNow();

 private:
  void prefill(const std::optional<std::pair<QString, QString>>& preset);
  void ssidEdited();
  void updateSend();
  void setFocusTarget(QWidget* field);

  Send onSend_;
  WiFiNetworks& networks_;
  FindName findName_;
  QLineEdit* ssid_ = nullptr;
  QLineEdit* password_ = nullptr;
  QPushButton* find_ = nullptr;
  QAbstractButton* eye_ = nullptr;
  QPushButton* send_ = nullptr;
  QLabel* note_ = nullptr;
  QWidget* focusTarget_ = nullptr;
};

}  // namespace pellavo
