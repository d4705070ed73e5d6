#pragma once
// The user code of a running device-code sign-in, with the page to open again
// and the way to give up. It shows what it is given and keeps no state.

#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;

namespace pellavo {

class PlatformAccount;
class SmallButton;

class DeviceCodeCard : public QWidget {
  Q_OBJECT
 public:
  DeviceCodeCard(PlatformAccount& a, const QString& code, std::function<void(const QUrl&)> openLink,
                 QWidget* parent = nullptr);
  // Opens the verification page again; nothing without one.
  void reopen();
  // Abandons the sign-in.
  void cancel();
  QLabel* codeLabel() const { return code_; }
  SmallButton* reopenButton() const { return reopen_; }
  SmallButton* cancelButton() const { return cancel_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PlatformAccount& a_;
  std::function<void(const QUrl&)> openLink_;
  QLabel* code_;
  SmallButton* reopen_;
  SmallButton* cancel_;
};

}  // namespace pellavo
