#include "agent/views/AgentChatHistory.h"

#include "agent/views/AgentCards.h"
#include "agent/views/AgentChatPanel.h"
#include "agent/views/AgentMotion.h"
#include "agent/views/AgentParts.h"
#include "platform/gfx/Symbols.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/TextLink.h"
#include "support/Localized.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pellavo {
namespace {

QScrollArea* scrollArea(QWidget* parent, bool indicators) {
  auto* scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(indicators ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  return scroll;
}

class Bubble : public QWidget {
 public:
  Bubble(const QString& text, QWidget* parent) : QWidget(parent) {
    auto* pad = new QVBoxLayout(this);
    pad->setContentsMargins(12, 8, 12, 8);
    auto* label = new AgentLabel(text, 13, gfx::UiWeight::regular, AgentLabel::Tone::primary, this);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setObjectName(QStringLiteral("bubbleText"));
    pad->addWidget(label);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    look::fillRounded(p, rect(), 14, Palette::primary(appearanceOf(this), 0.08));
  }
};

class ErrorNote : public QWidget {
 public:
  ErrorNote(const QString& text, bool retry, std::function<void()> onRetry, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);
    auto* mark = new AgentSymbol(gfx::symbol("exclamationmark.triangle.fill"), 11, AgentLabel::Tone::warning, this);
    mark->setContentsMargins(0, 2, 0, 0);
    row->addWidget(mark, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    auto* label = new AgentLabel(text, 12, gfx::UiWeight::regular, AgentLabel::Tone::secondary, this);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(label);
    if (retry) {
      auto* button = new AgentSmallButton(localized("Yeniden Dene"), this);
      button->setObjectName(QStringLiteral("retry"));
      connect(button, &QAbstractButton::clicked, this, [onRetry] { onRetry(); });
      column->addWidget(button, 0, Qt::AlignLeft);
    }
    row->addLayout(column, 1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    look::fillRounded(p, rect(), 10, Palette::warning.of(this, 0.07));
  }
};

QString structureOf(const AgentChatBlock& block, bool retry) {
  QString key = block.id.toString() + QString::number(static_cast<int>(block.kind)) + QLatin1Char(':') +
                QString::number(block.items.size());
  if (block.kind == AgentChat::Entry::Kind::step)
    for (const AgentChat::Entry& step : block.items)
      key += QString::number(static_cast<int>(step.state.value_or(AgentChat::StepState::done))) +
             QString::number(step.images.size());
  if (block.kind == AgentChat::Entry::Kind::error) key += retry ? QStringLiteral("r") : QString();
  if (block.kind == AgentChat::Entry::Kind::user) key += block.items.front().text;
  return key;
}

}  // namespace

AgentChatHistory::AgentChatHistory(AgentChatPanel& panel, QWidget* parent) : QWidget(parent), panel_(panel) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  stack_ = new QStackedWidget(this);
  layout->addWidget(stack_);
  emptyScroll_ = scrollArea(stack_, false);
  emptyScroll_->setObjectName(QStringLiteral("emptyState"));
  stack_->addWidget(emptyScroll_);
  listScroll_ = scrollArea(stack_, true);
  listScroll_->setObjectName(QStringLiteral("historyList"));
  list_ = new QWidget;
  auto* outer = new QVBoxLayout(list_);
  outer->setContentsMargins(14, 14, 14, 10);
  outer->setSpacing(14);
  column_ = new QVBoxLayout;
  column_->setSpacing(14);
  outer->addLayout(column_);
  thinking_ = new QWidget(list_);
  thinking_->setObjectName(QStringLiteral("thinkingRow"));
  auto* thinkingRow = new QHBoxLayout(thinking_);
  thinkingRow->setContentsMargins(2, 0, 0, 0);
  thinkingRow->setSpacing(8);
  thinkingRow->addWidget(new TypingDots(thinking_));
  thinkingText_ = new AgentLabel(localized("Düşünüyor"), 12, gfx::UiWeight::regular, AgentLabel::Tone::secondary,
                                 thinking_);
  thinkingRow->addWidget(thinkingText_);
  thinkingRow->addStretch(1);
  outer->addWidget(thinking_);
  outer->addStretch(1);
  listScroll_->setWidget(list_);
  list_->setAutoFillBackground(false);  // setWidget turns it on; the panel shows through
  stack_->addWidget(listScroll_);
  // Anchored to the bottom: the newest entry shows and growing replies stay in view.
  QScrollBar* bar = listScroll_->verticalScrollBar();
  connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int max) {
    if (followBottom_) bar->setValue(max);
  });
  connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) { followBottom_ = value >= bar->maximum() - 4; });
}

bool AgentChatHistory::showsEmptyState() const { return stack_->currentWidget() == emptyScroll_; }
bool AgentChatHistory::thinkingShown() const { return !thinking_->isHidden(); }

QList<QWidget*> AgentChatHistory::blockViews() const {
  QList<QWidget*> views;
  for (int i = 0; i < column_->count(); ++i)
    if (QWidget* w = column_->itemAt(i)->widget()) views << w;
  return views;
}

int AgentChatHistory::retryButtons() const {
  int count = 0;
  for (QWidget* view : blockViews()) count += static_cast<int>(view->findChildren<QAbstractButton*>(QStringLiteral("retry")).size());
  return count;
}

void AgentChatHistory::refresh() {
  const AgentChat& chat = panel_.chat();
  const auto showPage = [this](QWidget* page) {
    if (stack_->currentWidget() != page)
      motionCrossFade(stack_, AgentMotions::screen, [this, page] { stack_->setCurrentWidget(page); });
  };
  if (chat.entries().empty()) {
    rebuildEmpty();
    showPage(emptyScroll_);
    structure_.clear();
    rebuildBlocks({});
    return;
  }
  showPage(listScroll_);
  const std::vector<AgentChatBlock> blocks = chatBlocks(chat.entries());
  const bool hasInstall = panel_.agentInstall().has_value();
  QStringList structure;
  for (size_t i = 0; i < blocks.size(); ++i)
    structure << structureOf(blocks[i], retryOffered(static_cast<int>(i), static_cast<int>(blocks.size()), chat.phase(),
                                                     hasInstall));
  if (structure != structure_) {
    structure_ = structure;
    rebuildBlocks(blocks);
  } else {
    // Only reply texts grew: they change in place, so selection and scrolling stay.
    const QList<QWidget*> views = blockViews();
    for (size_t i = 0; i < blocks.size() && i < static_cast<size_t>(views.size()); ++i)
      if (auto* text = qobject_cast<AgentText*>(views[static_cast<qsizetype>(i)]))
        text->setReply(blocks[i].items.front().text);
  }
  motionShow(thinking_, chatThinking(chat.phase(), chat.entries()), {}, AgentMotions::thinking, list_);
}

void AgentChatHistory::rebuildBlocks(const std::vector<AgentChatBlock>& blocks) {
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* old = item->widget()) {
      old->hide();
      old->deleteLater();
    }
    delete item;
  }
  const AgentChat& chat = panel_.chat();
  const bool hasInstall = panel_.agentInstall().has_value();
  // Only blocks that were not there before come in; a rebuilt one stands still.
  QSet<QUuid> ids;
  for (const AgentChatBlock& block : blocks) ids.insert(block.id);
  QList<QWidget*> arriving;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const AgentChatBlock& block = blocks[i];
    const AgentChat::Entry& first = block.items.front();
    QWidget* view = nullptr;
    switch (block.kind) {
      case AgentChat::Entry::Kind::user: {
        view = new QWidget(list_);
        auto* column = new QVBoxLayout(view);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        if (first.attachments && !first.attachments->empty()) {
          auto* row = new QHBoxLayout;
          row->setSpacing(6);
          row->addStretch(1);
          row->addSpacing(36);
          for (const AgentChat::Attachment& file : *first.attachments)
            row->addWidget(new AgentAttachmentThumb(file, chat.attachmentsFolder(), 62, view));
          column->addLayout(row);
        }
        if (!first.text.isEmpty()) {
          auto* row = new QHBoxLayout;
          row->addSpacing(36);
          row->addStretch(1);
          auto* bubble = new Bubble(first.text, view);
          bubble->setObjectName(QStringLiteral("bubble"));
          bubble->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
          row->addWidget(bubble);
          column->addLayout(row);
        }
        break;
      }
      case AgentChat::Entry::Kind::text: view = new AgentText(first.text, list_); break;
      case AgentChat::Entry::Kind::step: view = new AgentStepsCard(block.items, chat.imagesFolder(), list_); break;
      case AgentChat::Entry::Kind::error:
        view = new ErrorNote(first.text,
                             retryOffered(static_cast<int>(i), static_cast<int>(blocks.size()), chat.phase(), hasInstall),
                             [this] { panel_.retry(); }, list_);
        break;
    }
    view->setProperty("blockKind", static_cast<int>(block.kind));
    column_->addWidget(view);
    if (!blockIds_.contains(block.id)) arriving << view;
  }
  blockIds_ = ids;
  for (QWidget* view : arriving) {
    view->show();
    motionEnter(view, {1, 12}, AgentMotions::entries, list_);
  }
}

void AgentChatHistory::rebuildEmpty() {
  const std::optional<AgentKind> agent = panel_.agent();
  const QString name = agentDisplayName(agent.value_or(AgentKind::claude));
  if (empty_ && emptyFor_ == name) return;
  emptyFor_ = name;
  // setWidget deletes the empty state it replaces.
  empty_ = new QWidget;
  auto* column = new QVBoxLayout(empty_);
  column->setContentsMargins(16, 34, 16, 16);
  column->setSpacing(0);
  column->addWidget(new AgentBadge(gfx::symbol("sparkles"), empty_), 0, Qt::AlignHCenter);
  column->addSpacing(14);
  auto* title = new AgentLabel(localized("Yapay zekanla üret"), 17, gfx::UiWeight::semibold, AgentLabel::Tone::primary,
                               empty_);
  title->setAlignment(Qt::AlignHCenter);
  column->addWidget(title);
  column->addSpacing(6);
  auto* explain = new AgentLabel(
      localized("%@ Pellavo'nun araçlarıyla an, sahne, geçiş, filtre, mercek ve daha fazlasını hazırlar; kaydettikleri "
                "soldaki Ürettiklerim'de hemen belirir.",
                name),
      12, gfx::UiWeight::regular, AgentLabel::Tone::secondary, empty_);
  explain->setObjectName(QStringLiteral("emptyExplanation"));
  explain->setAlignment(Qt::AlignHCenter);
  explain->setWordWrap(true);
  column->addWidget(explain);
  column->addSpacing(20);
  column->addWidget(new AgentStarters([this](const QString& prompt) { panel_.send(prompt); }, empty_));
  column->addSpacing(14);
  auto* hintBox = new QWidget(empty_);
  hintBox->setMaximumWidth(380);
  auto* hint = new QHBoxLayout(hintBox);
  hint->setContentsMargins(0, 0, 0, 0);
  hint->setSpacing(6);
  hint->addWidget(new AgentSymbol(gfx::symbol("photo.on.rectangle.angled"), 11.5, AgentLabel::Tone::secondary, hintBox),
                  0, Qt::AlignTop);
  auto* hintText = new AgentLabel(localized("Referans görsel ya da video da ekleyebilirsin: sürükleyip bırak ya da + "
                                            "düğmesine bas."),
                                  11.5, gfx::UiWeight::regular, AgentLabel::Tone::secondary, hintBox);
  hintText->setWordWrap(true);
  hint->addWidget(hintText, 1);
  column->addWidget(hintBox, 0, Qt::AlignHCenter);
  column->addSpacing(18);
  auto* link = new TextLink(localized("Başka bir uygulamadan bağlan"), 11.5, empty_);
  link->setObjectName(QStringLiteral("connectLink"));
  connect(link, &QAbstractButton::clicked, this, [this] { panel_.setConnect(true); });
  column->addWidget(link, 0, Qt::AlignHCenter);
  column->addStretch(1);
  emptyScroll_->setWidget(empty_);
  empty_->setAutoFillBackground(false);
}

}  // namespace pellavo
