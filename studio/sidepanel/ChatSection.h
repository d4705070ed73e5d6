#pragma once
// The chat block of the stage's side panel: the merged chat of every platform
// (the newest 60 lines), why a platform's chat is not connected, and from each
// line the button that puts it on the program as the chat card.

#include "studio/sidepanel/StageChatLine.h"

#include <QScrollArea>
#include <QWidget>

#include <optional>

class QMenu;
class QVBoxLayout;
class QVariantAnimation;

namespace pellavo {

class ChatColumn;
class StageChat;
class SectionLink;
class Switcher;
struct SidePanelServices;

// The messages a chat section lists: the last 60, oldest first.
QList<StageChatLine> shownStageChatLines(const QList<StageChatLine>& messages);

class ChatSection : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kShownMessages = 60;
  static constexpr double kScrollSeconds = 0.2;

  // `services` give the moderation's notice, composer and line menu; they outlive the section.
  ChatSection(Switcher& sw, StageChat& chat, const SidePanelServices& services, QWidget* parent = nullptr);

  ChatColumn* column() const { return column_; }
  QScrollArea* list() const { return list_; }
  SectionLink* liveLink() const { return link_; }
  QWidget* emptyState() const { return empty_; }
  QStringList problemRows() const { return problems_; }
  // The moderation notice and the composer, when the chat layer supplies them.
  QWidget* notice() const { return notice_; }
  QWidget* composer() const { return composer_; }
  // A line's context menu as it would open now, deleted when it closes; none
  // while moderation gives it no entries.
  QMenu* lineMenu(const StageChatLine& message);
  // Puts the message on air, or takes it off when it is on air.
  void toggleOnAir(const StageChatLine& message);

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refreshMessages();
  void refreshProblems();
  void fitColumn();
  void scrollToBottom(bool animated);

  Switcher& sw_;
  StageChat& chat_;
  const SidePanelServices& services_;
  SectionLink* link_ = nullptr;
  QWidget* problemsView_ = nullptr;
  QVBoxLayout* problemsColumn_ = nullptr;
  QStringList problems_;
  QWidget* empty_ = nullptr;
  QWidget* notice_ = nullptr;
  QWidget* composer_ = nullptr;
  QScrollArea* list_ = nullptr;
  ChatColumn* column_ = nullptr;
  std::optional<QString> lastID_;
  bool shownOnce_ = false;
  QVariantAnimation* scroll_ = nullptr;
};

}  // namespace pellavo
