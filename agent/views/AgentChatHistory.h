#pragma once
// The upper part of the chat screen: the conversation as blocks of messages,
// replies, step cards and error notes, the thinking row, or the empty state.

#include "agent/views/AgentPanelRules.h"

#include <QSet>
#include <QUuid>
#include <QWidget>

class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace pellavo {

class AgentChatPanel;
class AgentLabel;

class AgentChatHistory : public QWidget {
  Q_OBJECT
 public:
  explicit AgentChatHistory(AgentChatPanel& panel, QWidget* parent = nullptr);
  void refresh();
  bool showsEmptyState() const;
  bool thinkingShown() const;
  // The block views in order (for tests and the panel).
  QList<QWidget*> blockViews() const;
  // The retry buttons present now.
  int retryButtons() const;

 private:
  void rebuildBlocks(const std::vector<AgentChatBlock>& blocks);
  void rebuildEmpty();
  AgentChatPanel& panel_;
  QStackedWidget* stack_ = nullptr;
  QScrollArea* emptyScroll_ = nullptr;
  QWidget* empty_ = nullptr;
  QString emptyFor_;
  QScrollArea* listScroll_ = nullptr;
  QWidget* list_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QWidget* thinking_ = nullptr;
  AgentLabel* thinkingText_ = nullptr;
  QStringList structure_;
  QSet<QUuid> blockIds_;  // the blocks shown now
  bool followBottom_ = true;
};

}  // namespace pellavo
