#pragma once
// The link to the Stream Deck desktop program: whether it is there, which
// version of our plug-in it holds, installing that plug-in, and handing the
// plug-in the control API's port and key so that it connects as the client
// "Stream Deck". Main thread only; its progress is `phase`.

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace pellavo {

class ControlServer;
class Defaults;

class StreamDeckLink : public QObject {
  Q_OBJECT

 public:
  struct Phase {
    enum class Kind { failed, idle, installing, connecting, connected };
    Kind kind = Kind::idle;
    QString reason;  // user text, for failed
    bool operator==(const Phase&) const = default;
  };
  static constexpr char kPluginVersion[] = "0.1.1.0";
  static constexpr char kClientName[] = "Stream Deck";

  // A null `defaults` reads the user's defaults.
  StreamDeckLink(ControlServer& server, Defaults& defaults, QObject* parent = nullptr);

  Phase phase() const { return phase_; }

  // Overrides for diagnostic runs and tests: the program's presence, and the
  // installed plug-in's version (empty: not installed).
  std::optional<bool> labApp;
  std::optional<QString> labPlugin;
  // Opens a link or a package with the desktop. The connect link carries the
  // key, so the default goes over D-Bus, never through a child's arguments.
  std::function<void(const QUrl&)> open;
  // The plug-in package shipped with the studio; none when it is not there.
  std::function<std::optional<QString>()> packagePath;

  bool appInstalled() const;
  std::optional<QString> installedPluginVersion() const;
  QString manifestPath() const;
  QString pluginId() const;
  static bool isOlder(const QString& a, const QString& b);
  // Where to get a Stream Deck application for this system: "streamdeck.downloadPage"
  // when a packager sets it (https only). None by default: the vendor's own
  // application is not published for Linux, and its page offers nothing here.
  std::optional<QUrl> downloadPage() const;

  void install();
  void reconnect();

  // Pauses of the polls, shortened by tests.
  int installPollMs = 1000;
  int settleMs = 2000;
  int listenPollMs = 100;
  int clientPollMs = 100;

 signals:
  void phaseChanged();

 private:
  void setPhase(const Phase& p);
  void connectPlugin(int run);
  void waitListening(int run, int pauses);
  void waitForClient(int run, int count);
  void pollInstall(int run, int count);
  void sendConnectInfo();

  ControlServer& server_;
  Defaults* defaults_;
  Phase phase_;
  int run_ = 0;  // a newer task cancels the older one
};

}  // namespace pellavo
