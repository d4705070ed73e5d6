#pragma once
// The content of the floating live window: the header with the stream
// controls, the destination chips, a card per failed destination, the chat
// and, below it, the composer's place. It keeps the window's view state: the
// platform the chat is filtered to, the armed end button and the message
// whose author waits for a ban confirmation.

#include "platforms/account/Platform.h"
#include "platforms/chatmessage/ChatMessage.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QMenu;
class QStackedLayout;
class QVBoxLayout;

namespace pellavo {

class AudioCenter;
class ChatHub;
class DeskLabel;
class DestinationChip;
class EndButton;
class FirstFitting;
class IconFace;
class LiveCenter;
class StartButton;
class Switcher;
class WidgetChatList;

// Clocks and the asynchronous operations of the engine, replaceable in tests.
struct WidgetDriver {
  std::function<QDateTime()> now;                                // the wall clock
  std::function<void(int ms, std::function<void()>)> after;      // one-shot, on the main thread
  std::function<void()> goLive;
  std::function<void()> stop;
  std::function<void(Platform)> addDestination;
  std::function<void()> showStudio;
  std::function<void(const ChatMessage&)> ban;                   // a confirmed permanent ban
};

class ChatModeration;
class ChatSender;

// The chat moderation the window offers when the studio has it: the rows'
// moderation menu, the notice row and the composer.
struct WidgetModeration {
  ChatModeration* mod = nullptr;
  ChatSender* sender = nullptr;
  // The application's, when they have been made.
  // Process-wide: the window only names the chat moderation's and sender's own instances, so it follows them wherever they are made.
  static WidgetModeration shared();
};

class LiveWidgetView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kConfirmMs = 3500;

  LiveWidgetView(QPointer<Switcher> sw, LiveCenter& lc, ChatHub& chat, AudioCenter& audio, WidgetDriver driver = {},
                 WidgetModeration moderation = WidgetModeration::shared(), QWidget* parent = nullptr);
  ~LiveWidgetView() override;

  // Listed platforms: the enabled accounts while idle, else those with a status.
  std::vector<Platform> platforms() const;
  std::vector<Platform> failedPlatforms() const;
  QList<ChatMessage> shownMessages() const;

  std::optional<Platform> only() const { return only_; }
  bool confirmEnd() const { return confirmEnd_; }
  EndButton* endButton() const { return end_; }
  const std::optional<ChatMessage>& banning() const { return banning_; }

  // User actions, as the controls run them.
  void pressChip(Platform platform);
  void pressEnd();
  void pressStart();
  void retry(Platform platform);
  void askBan(const ChatMessage& message);
  void answerBan(bool ban);

  // What is shown now.
  QString statusText() const;      // "Yayında değil", the clock, the step text or "Bitiriliyor…"
  QString clockText() const;
  bool viewerTotalShown() const;
  bool startShown() const;
  bool startEnabled() const;
  bool endShown() const;
  DestinationChip* chip(Platform platform) const;
  QString chipHelp(Platform platform) const;
  QStringList failureTitles() const;
  bool retryOffered(Platform platform) const;
  bool chatEmpty() const;
  WidgetChatList* chatList() const { return chatList_; }
  IconFace* soundButton() const { return sound_; }
  IconFace* cameraButton() const { return camera_; }
  // The scene menu's items (titles and which is on), built as a click builds them.
  QList<QPair<QString, bool>> sceneItems() const;
  void chooseScene(int index);
  void refreshClock();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QWidget* buildHeader();
  void refreshAll();
  void refreshStatus();
  void refreshStrip();
  void refreshFailures();
  void refreshChat();
  void setOnly(std::optional<Platform> only);
  QDateTime now() const;

  QPointer<Switcher> sw_;
  LiveCenter& lc_;
  ChatHub& chat_;
  AudioCenter& audio_;
  WidgetDriver driver_;
  WidgetModeration moderation_;

  std::optional<Platform> only_;
  bool confirmEnd_ = false;
  std::optional<ChatMessage> banning_;
  std::vector<Platform> lastPlatforms_;

  QStackedLayout* status_ = nullptr;
  DeskLabel* idleText_ = nullptr;
  FirstFitting* liveStatus_ = nullptr;
  DeskLabel* clockWide_ = nullptr;
  DeskLabel* clockNarrow_ = nullptr;
  DeskLabel* viewersText_ = nullptr;
  QWidget* viewerTotal_ = nullptr;
  DeskLabel* busyText_ = nullptr;
  QWidget* busyRow_ = nullptr;
  IconFace* scenes_ = nullptr;
  IconFace* sound_ = nullptr;
  IconFace* camera_ = nullptr;
  StartButton* start_ = nullptr;
  EndButton* end_ = nullptr;
  QWidget* strip_ = nullptr;
  QHBoxLayout* chips_ = nullptr;
  std::map<Platform, DestinationChip*> chipViews_;
  QVBoxLayout* failures_ = nullptr;
  QWidget* failureBox_ = nullptr;
  std::map<Platform, QWidget*> failureCards_;
  QStackedLayout* chatStack_ = nullptr;
  QWidget* chatEmpty_ = nullptr;
  WidgetChatList* chatList_ = nullptr;
  QTimer clock_;
};

}  // namespace pellavo
