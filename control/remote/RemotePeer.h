#pragma once
// One phone connection of the remote server, and what it was sent last.
// Internal to the server's own files.

#include "control/remote/RemoteServer.h"

#include <QPointer>
#include <QSslSocket>

namespace pellavo {

struct RemoteServer::Peer {
  QPointer<QSslSocket> conn;
  QHostAddress address;
  RemoteLines lines;
  QString name;
  bool ready = false;
  std::optional<RemoteState> state;
  std::optional<RemoteCatalog> catalog;
  std::optional<QStringList> chat;
  QString chatFlags;
  std::map<QString, double> levels;
  // Names this phone as the holder of the moments it keeps pressed.
  QString holder;
  double accepted = 0;  // media clock
};

}  // namespace pellavo
