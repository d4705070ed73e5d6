#pragma once
// The go-live window's chat: the merged chat of every connected platform,
// narrowed to events or to one platform, the platforms' connection marks, the
// message on air with its take-down button, and the chat input row.

#include "platforms/account/Platform.h"
#include "platforms/chatmessage/ChatMessage.h"

#include <QWidget>

#include <functional>
#include <optional>

class QListView;
class QMenu;
class QShortcut;
class QStackedWidget;

namespace pellavo {

class ChatListModel;
class ChatRowDelegate;
class SegmentedTabs;
class WindowChat;
struct LiveWindowServices;

// Which messages the filters keep, oldest first.
QList<ChatMessage> visibleMessages(const QList<ChatMessage>& messages, bool onlyEvents, std::optional<Platform> only);

class ChatPanel : public QWidget {
  Q_OBJECT
 public:
  // The moderation pieces another subsystem provides; each may be empty.
  struct Moderation {
    std::function<void(QMenu& menu, const ChatMessage& message)> fillMenu;
    std::function<QWidget*(QWidget* parent)> notice;
    std::function<QWidget*(QWidget* parent)> composer;
  };
  ChatPanel(bool compact, WindowChat& chat, const LiveWindowServices& links, Moderation moderation = {},
            QWidget* parent = nullptr);

  void setOnlyEvents(bool on);
  // A mark pressed: selects its platform, or clears the selection.
  void pressMark(Platform platform);
  // Puts a message on air, or takes it off when it is the one on air.
  void toggleOnAir(const ChatMessage& message);
  void takeOffAir();

  // What is shown, for tests.
  QList<ChatMessage> shown() const;
  QList<Platform> marks() const;
  std::optional<Platform> only() const { return only_; }
  bool onlyEvents() const { return onlyEvents_; }
  bool showsEmptyState() const;
  std::optional<QString> onAirText() const;
  QString onlyText() const;
  QListView* list() const { return list_; }
  int scrolls() const { return scrolls_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh();
  void rebuildMarks();

  bool compact_;
  WindowChat& chat_;
  const LiveWindowServices& links_;
  Moderation moderation_;
  bool onlyEvents_ = false;
  std::optional<Platform> only_;
  QWidget* marksBox_;
  QWidget* onlyLabel_;
  SegmentedTabs* tabs_;
  QWidget* strip_;
  QStackedWidget* stack_;
  QListView* list_;
  ChatListModel* model_;
  ChatRowDelegate* delegate_;
  QShortcut* escape_;
  QString lastID_;
  QList<Platform> markPlatforms_;
  int scrolls_ = 0;
};

}  // namespace pellavo
