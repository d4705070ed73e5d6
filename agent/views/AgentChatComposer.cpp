#include "agent/views/AgentChatComposer.h"

#include "agent/views/AgentCards.h"
#include "agent/views/AgentChatPanel.h"
#include "agent/views/AgentMotion.h"
#include "agent/views/AgentParts.h"
#include "platform/gfx/Symbols.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/MotionSteps.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SpinRing.h"
#include "studio/widgets/StudioMotion.h"
#include "support/Localized.h"

#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTextBlock>
#include <QVBoxLayout>

namespace pellavo {

AgentMessageField::AgentMessageField(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName(QStringLiteral("messageField"));
  setFrameShape(QFrame::NoFrame);
  setFont(gfx::uiFont(13));
  setPlaceholderText(localized("Ne üretelim?"));
  setAccessibleName(localized("Yapay zekaya ileti"));
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setTabChangesFocus(true);
  // Files dropped on the field go to the chat screen as references, not into the text.
  setAcceptDrops(false);
  viewport()->setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
  document()->setDocumentMargin(0);
  setContentsMargins(0, 5, 0, 5);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(document(), &QTextDocument::contentsChanged, this, [this] { updateGeometry(); });
}

QSize AgentMessageField::sizeHint() const {
  // One to six lines, growing with the text.
  const int line = fontMetrics().lineSpacing();
  int lines = 0;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
    lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
  lines = std::clamp(lines, 1, 6);
  return {200, lines * line + 10};
}

void AgentMessageField::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
    emit submitted();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

class AgentComposerBox : public QWidget {
 public:
  using QWidget::QWidget;
  bool focused = false;
  double focus = 0;  // the border's way from resting (0) to focused (1)

  void setFocused(bool on) {
    if (on == focused) return;
    focused = on;
    animate(this, "focus", focus, on ? 1.0 : 0.0, Motion{Motion::Kind::easeOut, 0, 0, 0.15}, [this](const QVariant& v) {
      focus = v.toDouble();
      update();
    });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    look::fillRounded(p, box, 17, Palette::window.in(a));
    look::strokeInside(p, box, 17, Palette::primary(a, 0.11 + (0.24 - 0.11) * focus), 1);
  }
};

namespace {

class AddButton : public PressButton {
 public:
  explicit AddButton(QWidget* parent) : PressButton(0.95, parent) {
    setObjectName(QStringLiteral("addAttachment"));
    setFixedSize(28, 28);
    setCursor(Qt::PointingHandCursor);
    setToolTip(localized("Referans görsel ya da video ekle (sürükleyip bırakabilirsin)"));
    setAccessibleName(localized("Referans ekle"));
  }

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override {
    const Appearance a = appearanceOf(this);
    look::fillRounded(painter, box, 14, Palette::primary(a, 0.07));
    const double side = gfx::symbolBoxForText(12);
    gfx::drawSymbol(painter, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side),
                    gfx::symbol("plus"), Palette::primary(a), gfx::UiWeight::semibold);
  }
};

// The remove button on a tray tile.
class RemoveButton : public PressButton {
 public:
  RemoveButton(const QString& name, QWidget* parent) : PressButton(0.95, parent) {
    setObjectName(QStringLiteral("removeAttachment"));
    setFixedSize(17, 17);
    setCursor(Qt::PointingHandCursor);
    setToolTip(localized("Kaldır: %@", name));
    setAccessibleName(toolTip());
  }

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override {
    const Appearance a = appearanceOf(this);
    painter.setPen(QPen(Palette::panel.in(a), 1.5));
    painter.setBrush(Palette::ink.in(a));
    painter.drawEllipse(box.adjusted(0.75, 0.75, -0.75, -0.75));
    gfx::drawSymbol(painter, box.adjusted(5, 5, -5, -5), gfx::symbol("xmark"), Palette::inkInverse.in(a),
                    gfx::UiWeight::bold);
  }
};

class Placeholder : public QWidget {
 public:
  explicit Placeholder(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("preparingPlaceholder"));
    setFixedSize(54, 54);
    auto* centre = new QVBoxLayout(this);
    centre->addWidget(new SpinRing(Palette::ink, this), 0, Qt::AlignCenter);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    look::fillRounded(p, rect(), 10, Palette::primary(appearanceOf(this), 0.05));
  }
};

// A pending attachment with its remove button on the top trailing corner, 5 pt out.
class TrayTile : public QWidget {
 public:
  TrayTile(const AgentChat::Attachment& file, const QString& folder, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("trayTile"));
    setFixedSize(54 + 5, 54 + 5);
    thumb = new AgentAttachmentThumb(file, folder, 54, this);
    thumb->move(0, 5);
    remove = new RemoveButton(file.name, this);
    remove->move(54 + 5 - 17, 0);
  }
  AgentAttachmentThumb* thumb;
  RemoveButton* remove;
};

}  // namespace

class AgentSendButton : public PressButton {
 public:
  explicit AgentSendButton(QWidget* parent) : PressButton(0.95, parent) {
    setObjectName(QStringLiteral("sendStop"));
    setFixedSize(28, 28);
    setCursor(Qt::PointingHandCursor);
  }
  bool busy = false;
  bool lit = false;
  double light = 0;  // the fill's way from unlit (0) to lit (1)
  double swap = 1;   // the symbol's way from the one before (0) to the one now (1)

  // Send turns into stop and back: the old symbol shrinks away as the new one grows in.
  void setBusy(bool on) {
    if (on == busy) return;
    busy = on;
    animate(this, "busy", 0.0, 1.0, Motion{Motion::Kind::spring, 0.2, 1.0, 0}, [this](const QVariant& v) {
      swap = v.toDouble();
      update();
    });
  }

  void setLit(bool on) {
    if (on == lit) return;
    lit = on;
    animate(this, "lit", light, on ? 1.0 : 0.0, Motion{Motion::Kind::easeOut, 0, 0, 0.15}, [this](const QVariant& v) {
      light = v.toDouble();
      update();
    });
  }

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override {
    const Appearance a = appearanceOf(this);
    look::fillRounded(painter, box, 14, mixed(Palette::primary(a, 0.10), Palette::ink.in(a), light));
    const QColor ink = mixed(Palette::secondary(a), Palette::inkInverse.in(a), light);
    if (swap < 1) drawSymbolOf(painter, box, !busy, 1 - swap, ink);
    drawSymbolOf(painter, box, busy, swap, ink);
  }

 private:
  static void drawSymbolOf(QPainter& painter, const QRectF& box, bool stop, double amount, const QColor& ink) {
    if (amount <= 0) return;
    const double side = gfx::symbolBoxForText(stop ? 9.5 : 12) * (0.5 + 0.5 * amount);
    painter.save();
    painter.setOpacity(painter.opacity() * amount);
    gfx::drawSymbol(painter, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side),
                    stop ? gfx::symbol("stop.fill") : gfx::symbol("arrow.up"), ink, gfx::UiWeight::bold);
    painter.restore();
  }
};

AgentChatComposer::AgentChatComposer(AgentChatPanel& panel, QWidget* parent) : QWidget(parent), panel_(panel) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 8, 12, 12);
  column->setSpacing(7);
  notice_ = new AgentLabel(QString(), 11, gfx::UiWeight::regular, AgentLabel::Tone::warning, this);
  notice_->setObjectName(QStringLiteral("notice"));
  notice_->setWordWrap(true);
  notice_->setContentsMargins(4, 0, 0, 0);
  notice_->setMaximumHeight(notice_->fontMetrics().lineSpacing() * 2 + 2);
  column->addWidget(notice_);

  trayScroll_ = new QScrollArea(this);
  trayScroll_->setObjectName(QStringLiteral("tray"));
  trayScroll_->setFrameShape(QFrame::NoFrame);
  trayScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  trayScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  trayScroll_->setWidgetResizable(true);
  trayScroll_->setFixedHeight(54 + 6 + 4);
  trayScroll_->viewport()->setAutoFillBackground(false);
  tray_ = new QWidget;
  trayRow_ = new QHBoxLayout(tray_);
  trayRow_->setContentsMargins(2, 1, 1, 0);
  trayRow_->setSpacing(8);
  trayScroll_->setWidget(tray_);
  tray_->setAutoFillBackground(false);  // setWidget turns it on; the panel shows through
  column->addWidget(trayScroll_);

  box_ = new AgentComposerBox(this);
  box_->setObjectName(QStringLiteral("composerBox"));
  box_->installEventFilter(this);
  auto* row = new QHBoxLayout(box_);
  row->setContentsMargins(6, 6, 6, 6);
  row->setSpacing(6);
  add_ = new AddButton(box_);
  connect(add_, &QAbstractButton::clicked, this, [this] { panel_.pickFiles(); });
  row->addWidget(add_, 0, Qt::AlignBottom);
  field_ = new AgentMessageField(box_);
  field_->installEventFilter(this);
  connect(field_, &QPlainTextEdit::textChanged, this, [this] { panel_.setDraft(field_->toPlainText()); });
  connect(field_, &AgentMessageField::submitted, this, [this] { panel_.send(); });
  row->addWidget(field_, 1, Qt::AlignVCenter);
  send_ = new AgentSendButton(box_);
  connect(send_, &QAbstractButton::clicked, this, [this] {
    if (panel_.chat().phase() != AgentChat::Phase::idle) {
      panel_.chat().stop();
    } else {
      panel_.send();
    }
  });
  row->addWidget(send_, 0, Qt::AlignBottom);
  column->addWidget(box_);

  model_ = new AgentLabel(QString(), 10.5, gfx::UiWeight::regular, AgentLabel::Tone::tertiary, this);
  model_->setObjectName(QStringLiteral("modelLine"));
  model_->setContentsMargins(4, 0, 0, 0);
  model_->setToolTip(localized("Yapay zeka bu bilgisayardaki komutun kendi oturumuyla çalışır. Yalnız Pellavo'nun taslak "
                               "araçlarını kullanabilir: kabuk, dosya ve öteki bağlantılar kapalıdır."));
  column->addWidget(model_);
  refresh();
}

bool AgentChatComposer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    box_->setFocused(event->type() == QEvent::FocusIn);
  }
  if (watched == box_ && event->type() == QEvent::MouseButtonRelease) field_->setFocus();
  return QWidget::eventFilter(watched, event);
}

QAbstractButton* AgentChatComposer::sendButton() const { return send_; }
bool AgentChatComposer::sendLit() const { return send_->lit; }
bool AgentChatComposer::trayShown() const { return !trayScroll_->isHidden(); }
QString AgentChatComposer::noticeText() const { return notice_->isHidden() ? QString() : notice_->text(); }
QString AgentChatComposer::modelLine() const { return model_->text(); }

int AgentChatComposer::tiles() const {
  return static_cast<int>(tray_->findChildren<QWidget*>(QStringLiteral("trayTile"), Qt::FindDirectChildrenOnly).size());
}

int AgentChatComposer::placeholders() const {
  return static_cast<int>(tray_->findChildren<QWidget*>(QStringLiteral("preparingPlaceholder"), Qt::FindDirectChildrenOnly).size());
}

void AgentChatComposer::rebuildTray() {
  const AgentChat& chat = panel_.chat();
  QStringList key;
  for (const AgentChat::Attachment& file : chat.pending()) key << file.id.toString();
  key << QString::number(chat.preparing());
  if (key == trayKey_) return;
  trayKey_ = key;
  // Tiles of attachments that went, and placeholders of files done, leave;
  // the tiles that stay are kept as they are, pictures loaded.
  int placeholdersBefore = 0;
  QHash<QString, QWidget*> staying;
  while (QLayoutItem* item = trayRow_->takeAt(0)) {
    if (QWidget* old = item->widget()) {
      const QString id = old->property("attachmentId").toString();
      const bool placeholder = id.isEmpty();
      if (!placeholder && key.contains(id)) {
        staying.insert(id, old);
        delete item;
        continue;
      }
      if (placeholder) ++placeholdersBefore;
      if (!placeholder || placeholdersBefore > chat.preparing())
        motionLeave(old, placeholder ? MotionShape{} : MotionShape{0.85, 0}, AgentMotions::tray, tray_);
      old->hide();
      old->setParent(nullptr);
      old->deleteLater();
    }
    delete item;
  }
  for (const AgentChat::Attachment& file : chat.pending()) {
    if (QWidget* kept = staying.value(file.id.toString())) {
      trayRow_->addWidget(kept);
      continue;
    }
    auto* tile = new TrayTile(file, chat.attachmentsFolder(), tray_);
    tile->setProperty("attachmentId", file.id.toString());
    connect(tile->remove, &QAbstractButton::clicked, this, [this, id = file.id] { panel_.chat().removeAttachment(id); });
    trayRow_->addWidget(tile);
    tile->show();
    motionEnter(tile, {0.85, 0}, AgentMotions::tray, tray_);
  }
  for (int i = 0; i < chat.preparing(); ++i) {
    auto* placeholder = new Placeholder(tray_);
    trayRow_->addWidget(placeholder);
    if (i >= placeholdersBefore) {
      placeholder->show();
      motionEnter(placeholder, {}, AgentMotions::tray, tray_);
    }
  }
  trayRow_->addStretch(1);
}

void AgentChatComposer::refresh() {
  const AgentChat& chat = panel_.chat();
  const bool busy = chat.phase() != AgentChat::Phase::idle;
  const bool canSend = panel_.canSend();
  send_->setBusy(busy);
  send_->setLit(canSend || busy);
  send_->setEnabled(busy || canSend);
  send_->setToolTip(busy ? localized("Durdur (Ctrl+.)") : localized("Gönder (↩)"));
  send_->setAccessibleName(busy ? localized("Durdur") : localized("Gönder"));
  send_->update();
  if (field_->toPlainText() != panel_.draft()) field_->setPlainText(panel_.draft());
  const bool hasNotice = chat.notice().has_value() && !chat.notice()->isEmpty();
  if (hasNotice) notice_->setText(*chat.notice());
  motionShow(notice_, hasNotice, {}, AgentMotions::notice, this);
  const bool tray = !chat.pending().empty() || chat.preparing() > 0;
  // The tray moves in from below and back down; its picture leaves over the chat screen.
  motionShow(trayScroll_, tray, {1, static_cast<double>(trayScroll_->height())}, AgentMotions::tray,
             parentWidget() ? parentWidget() : this);
  rebuildTray();
  const std::optional<AgentKind> agent = panel_.agent();
  model_->setText(localized("%@ · kendi aboneliğinle · yalnız Pellavo araçları",
                            agentDisplayName(agent.value_or(AgentKind::claude))));
}

void AgentChatComposer::paintEvent(QPaintEvent*) {}

}  // namespace pellavo
