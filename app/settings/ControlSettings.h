#pragma once
// The control API pane: the Stream Deck card, allowing local tools, the
// connection's state with its address and hidden key (copy and renew), and
// whether tools may manage the broadcast and the chat. Every change goes
// through the control server and the Stream Deck link.

#include "control/api/StreamDeckLink.h"

#include <QLocale>
#include <QStringList>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace pellavo {

class ControlServer;

struct ControlStatus {
  std::optional<QString> error;
  bool listening = false;
  QStringList clients;
};
QString controlStatusText(const ControlStatus& s);
QString controlDetailText(const ControlStatus& s);
// The names joined as the app language joins a list ("a, b ve c").
QString joinedList(const QStringList& names, const QLocale& language);

struct StreamDeckState {
  bool appInstalled = false;
  StreamDeckLink::Phase phase;
  std::optional<QString> installedPlugin;
  bool linked = false;  // a client named "Stream Deck" is connected
  bool downloadable = false;  // a download page is configured for this system
};
bool pluginOutdated(const StreamDeckState& s);
QString streamDeckDetail(const StreamDeckState& s);
// "download", "progress", "update", "none", "reconnect" or "add".
QString streamDeckButton(const StreamDeckState& s);

class ControlSettings : public QWidget {
  Q_OBJECT
 public:
  ControlSettings(ControlServer& server, StreamDeckLink& deck, QWidget* parent = nullptr);
  // Which value was copied last ("address" or "token"), for 1.6 s.
  std::optional<QString> copied() const { return copied_; }
  void copy(const QString& key);

 private:
  void rebuild();
  StreamDeckState deckState() const;
  void confirmRenewal();

  ControlServer& server_;
  StreamDeckLink& deck_;
  std::optional<QString> copied_;
  QVBoxLayout* column_;
};

}  // namespace pellavo
