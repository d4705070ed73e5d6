#pragma once
// The remote-control model both outside controllers share: the catalogue of
// what can be pressed or turned, the snapshot of what is on, and the executor
// of actions, knob turns, platform switches and stream settings. The
// transports (phone remote, local control API) are thin layers over it.
// Main thread only.

#include "control/remote/RemoteRecords.h"
#include "control/remote/RemoteServices.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace pellavo {

class RemoteServer {
 public:
  explicit RemoteServer(RemoteServices* services = nullptr) : services_(services) {}

  // The single instance of the running studio; the application gives it its services.
  static RemoteServer& shared();
  void setServices(RemoteServices* services) { services_ = services; }
  RemoteServices* services() const { return services_; }

  // Called after every action, knob turn and platform switch that reaches the end.
  std::function<void()> pushHook;

  RemoteCatalog buildCatalog() const;
  RemoteState snapshotState() const;
  // (scene index, layer index) of the program scene's camera layer.
  std::optional<std::pair<int, int>> programCameraLayer() const;

  void perform(const RemoteAction& action);
  void turnDial(const QString& kind, const std::optional<QString>& target, double delta);
  void setPlatform(const QString& platformID, bool on);
  void applyLiveSetting(const QString& id, const std::optional<QString>& text, const std::optional<bool>& flag);

  static QString percentText(double fraction);
  static QString decibelText(double db);
  // The host's name for the catalogue and the welcome; "Mac" when there is none.
  static QString hostName();
  // The first `count` user-perceived characters of the text.
  static QString graphemePrefix(const QString& text, int count);

 private:
  void push() const;
  void performChat(const RemoteAction& action);
  bool changeCameraLayer(const RemoteAction& action);

  RemoteServices* services_ = nullptr;
};

}  // namespace pellavo
