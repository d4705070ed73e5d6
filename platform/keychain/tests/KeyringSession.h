#pragma once
// A private D-Bus session with a real gnome-keyring (Secret Service) for the
// keychain tests: its own bus daemon on a socket in a temporary folder, the
// keyring unlocked with an empty password, both stopped by PID.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace pellavo::testing {

class KeyringSession {
 public:
  KeyringSession() = default;
  ~KeyringSession();
  KeyringSession(const KeyringSession&) = delete;
  KeyringSession& operator=(const KeyringSession&) = delete;

  // False with the reason when the session cannot be set up here. Without
  // the keyring the bus offers no Secret Service at all.
  bool start(QString* why, bool withKeyring = true);

  QString busAddress() const { return address_; }
  // Points a child process at this session.
  void applyTo(QProcessEnvironment& env) const;

 private:
  bool startBus(QString* why);
  bool startKeyring(QString* why);

  QTemporaryDir dir_;
  QString runtimeDir_;
  QString address_;
  QProcess bus_;
  QProcess keyring_;
};

}  // namespace pellavo::testing
