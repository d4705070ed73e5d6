#pragma once
// The side panel in which the user talks to an outside coding agent: which
// agent talks, the set-up screens until one can, then the history and the
// composer; the agent switch, a new chat, and the connection menu in its header.

#include "agent/chat/AgentChat.h"
#include "agent/core/AIModels.h"
#include "agent/core/AgentSetup.h"
#include "agent/views/AIPicker.h"
#include "agent/views/AgentPanelRules.h"
#include "studio/widgets/InWindowSheet.h"
#include "studio/widgets/Popover.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QMenu;
class QStackedWidget;
class QVBoxLayout;

namespace pellavo {

class AgentChatComposer;
class AgentChatHistory;
class ChatIconButton;

class Defaults;

class AgentChatPanel : public QWidget {
  Q_OBJECT
 public:
  // `defaults` holds the chosen agent and the folders shared with the tool server.
  AgentChatPanel(AgentChat& chat, AgentSetup& setup, AIChoiceStore& store, Defaults& defaults, QWidget* parent = nullptr);
  ~AgentChatPanel() override;

  AgentChat& chat() const { return chat_; }
  AgentSetup& setup() const { return setup_; }
  AIChoiceStore& store() const { return store_; }

  std::optional<AgentKind> agent() const;
  std::optional<AgentInstall> agentInstall() const;
  AgentPanelScreen screen() const;
  std::vector<AIPickerEngine> engines() const;

  QString chosenRaw() const;
  void setChosenRaw(const QString& raw);
  const QString& draft() const { return draft_; }
  void setDraft(const QString& draft);
  std::optional<AgentKind> switchTo() const { return switchTo_; }
  bool dropping() const { return dropping_; }
  void setDropping(bool dropping);

  void selectAgent(AgentKind kind);
  void send(const std::optional<QString>& text = std::nullopt);
  bool canSend() const;
  void retry();
  void pickFiles();
  // Local files of a drop; true when at least one came.
  bool dropFiles(const QList<QUrl>& urls);

  bool connectOpen() const { return connect_ && connect_->isVisible(); }
  void setConnect(bool open);
  // The connection menu as it would open now (the caller owns it).
  QMenu* makeConnectionMenu(QWidget* parent);
  // Lets add_asset take files from `folder` (the menu's "share a folder").
  void shareFolder(const QString& folder);
  // The use-other-agent action of the sign-in screen.
  void useOther(AgentKind kind) { setChosenRaw(toString(kind)); }

  // The confirmation or alert showing now, if any.
  InWindowSheet* sheet() const { return sheet_; }
  // Confirms or cancels the pending agent switch, as its buttons do.
  void confirmSwitch();
  void cancelSwitch();

  AgentChatHistory* history() const { return history_; }
  AgentChatComposer* composer() const { return composer_; }
  AIPickerButton* pickerButton() const { return picker_; }
  QWidget* newChatButton() const;
  QWidget* banner() const { return banner_; }
  QWidget* screenWidget() const;

  // The application became active again: a rescan unless the chat is usable as it stands.
  void applicationActivated();

 signals:
  void refreshed();

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh();
  void buildHeader(QVBoxLayout* column);
  void showRegistrationAlert();
  // No terminal could open a sign-in or install: the command, to copy.
  void showTerminalAlert();
  void rebuildSignIn();

  AgentChat& chat_;
  AgentSetup& setup_;
  AIChoiceStore& store_;
  Defaults& defaults_;
  QString draft_;
  std::optional<AgentKind> switchTo_;
  bool dropping_ = false;
  QPointer<Popover> connect_;
  QPointer<InWindowSheet> sheet_;
  bool alertShown_ = false;

  AIPickerButton* picker_ = nullptr;
  QWidget* menuButton_ = nullptr;
  ChatIconButton* newChat_ = nullptr;
  QStackedWidget* screens_ = nullptr;
  QWidget* signInPage_ = nullptr;
  QString signInKey_;
  QWidget* chatPage_ = nullptr;
  AgentChatHistory* history_ = nullptr;
  AgentChatComposer* composer_ = nullptr;
  QWidget* banner_ = nullptr;
  class AgentLabel* bannerText_ = nullptr;
  QWidget* overlay_ = nullptr;
};

}  // namespace pellavo
