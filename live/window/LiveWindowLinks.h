#pragma once
// What the go-live window's views call outside themselves. The engine's
// running operations default to the shared LiveCenter's; the neighbours
// whose subsystems are not in the program yet stay empty and do nothing.
// Tests replace any of them.

#include "support/UnsetNames.h"
#include "platforms/account/Platform.h"
#include "platforms/chatmessage/ChatMessage.h"
#include "platforms/webapi/CategoryItem.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

namespace pellavo {

class ChatHub;
class FrameStore;
class LiveCenter;
class SwitcherTimers;

// An alert look: its stored id and its shown name.
struct AlertLook {
  QString id;
  QString title;
};

struct LiveWindowServices {
  // The engine's operations.
  std::function<QCoro::Task<>()> goLive;
  std::function<QCoro::Task<>()> stop;
  std::function<QCoro::Task<>(Platform)> addDestination;
  std::function<QCoro::Task<>(Platform)> removeDestination;
  std::function<void()> connectAccountChats;
  std::function<void(Platform)> stopChat;
  std::function<void(Platform)> disconnect;
  std::function<void(Platform)> loadProfile;
  std::function<QCoro::Task<QList<CategoryItem>>(Platform, QString)> searchCategories;
  std::function<QCoro::Task<void>(Platform)> loadCatalog;
  std::function<void()> grabCover;
  // The on-air overlay: the chat card (none takes it down) and alerts.
  std::function<void(const std::optional<ChatMessage>&)> pushChat;
  std::function<void(const ChatMessage&)> pushAlert;
  // The alert looks the settings popover offers.
  std::function<QList<AlertLook>()> alertLooks;
  // The desktop: links (https only), the file manager, the choosers.
  std::function<void(const QUrl&)> openLink;
  std::function<void(const QString&)> reveal;
  std::function<std::optional<QString>(QWidget* parent)> chooseCover;
  std::function<std::optional<QString>(QWidget* parent, const QString& start)> chooseFolder;
  // Timers of the countdown, the delays and the clocks.
  SwitcherTimers* timers = nullptr;
  // Where the stage reads the program picture; required.
  FrameStore* frames = nullptr;

  // The studio's own: the engine of `lc`, the system opener and dialogs, Qt timers.
  static LiveWindowServices standard(LiveCenter& lc, ChatHub* chat);
  // The members still empty, for the start-up wiring check.
  QStringList unset() const {
    return unsetNames({{"goLive", bool(goLive)},
                       {"stop", bool(stop)},
                       {"addDestination", bool(addDestination)},
                       {"removeDestination", bool(removeDestination)},
                       {"connectAccountChats", bool(connectAccountChats)},
                       {"stopChat", bool(stopChat)},
                       {"disconnect", bool(disconnect)},
                       {"loadProfile", bool(loadProfile)},
                       {"searchCategories", bool(searchCategories)},
                       {"loadCatalog", bool(loadCatalog)},
                       {"grabCover", bool(grabCover)},
                       {"pushChat", bool(pushChat)},
                       {"pushAlert", bool(pushAlert)},
                       {"alertLooks", bool(alertLooks)},
                       {"openLink", bool(openLink)},
                       {"reveal", bool(reveal)},
                       {"chooseCover", bool(chooseCover)},
                       {"chooseFolder", bool(chooseFolder)},
                       {"timers", bool(timers)},
                       {"frames", bool(frames)}});
  }
};

// The system opener for web pages; any address but https is refused.
bool openWebLink(const QUrl& url);

}  // namespace pellavo
