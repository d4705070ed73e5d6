/*
 * Asks the user to confirm a permanent ban and passes a yes on to the moderation model. The
 * model's pending question drives everything: each change of it runs follow(), which closes a
 * dialog that no longer matches and opens one for the line now waiting. The dialog only reports
 * accept or reject; its finished signal leads to the ban and clears the question.
 */
#include "chat/moderation/views/ChatBanConfirmation.h"

#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioStyle.h"
#include "support/Localized.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace pellavo {

ChatBanDialog::ChatBanDialog(const ChatMessage& asked, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("chatBanDialog"));
  setWindowTitle(localized("Kalıcı Olarak Yasakla…"));
  setFixedWidth(300);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 16);
  column->setSpacing(8);
  title_ = new QLabel(localized("%@ kalıcı olarak yasaklansın mı?", asked.author), this);
  title_->setFont(gfx::uiFont(13, gfx::UiWeight::bold));
  title_->setWordWrap(true);
  title_->setAlignment(Qt::AlignHCenter);
  message_ = new QLabel(
      localized("%@ sohbetine bir daha yazamaz ve mesajları kalkar. Yasağı hemen ardından geri alabilirsin.",
                displayName(asked.platform)),
      this);
  message_->setFont(gfx::uiFont(11));
  message_->setWordWrap(true);
  message_->setAlignment(Qt::AlignHCenter);
  column->addWidget(title_);
  column->addWidget(message_);
  column->addSpacing(8);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  cancel_ = new QPushButton(localized("Vazgeç"), this);
  ban_ = new QPushButton(localized("Yasakla"), this);
  markDestructive(ban_);
  // Enter cancels by default, so a stray key press does not ban anyone.
  cancel_->setDefault(true);
  buttons->addWidget(cancel_);
  buttons->addWidget(ban_);
  column->addLayout(buttons);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(ban_, &QPushButton::clicked, this, &QDialog::accept);
}

QString ChatBanDialog::title() const { return title_->text(); }
QString ChatBanDialog::message() const { return message_->text(); }

void ChatBanDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Palette::elevated.of(this));
}

ChatBanConfirmation::ChatBanConfirmation(ChatModeration& mod, QWidget* host)
    : QObject(host), mod_(mod), host_(host) {
  connect(&mod_, &ChatModeration::askingChanged, this, &ChatBanConfirmation::follow);
  // Picks up a question that was already waiting before the connection existed.
  follow();
}

void ChatBanConfirmation::follow() {
  const auto asked = mod_.asking();
  if (dialog_ && asked != shown_) {
    // A different line (or none) now waits: the open question no longer applies.
    ChatBanDialog* old = dialog_;
    // Forgotten before reject(), which emits finished at once, so the check below can open a
    // dialog for the new question.
    dialog_ = nullptr;
    shown_.reset();
    old->reject();
  }
  if (!asked || dialog_) return;
  shown_ = asked;
  dialog_ = new ChatBanDialog(*asked, host_);
  dialog_->setAttribute(Qt::WA_DeleteOnClose);
  // Copied into the handler, so the ban hits the line the dialog named even if the question has
  // changed since.
  const ChatMessage message = *asked;
  connect(dialog_, &QDialog::finished, this, [this, message](int result) {
    if (result == QDialog::Accepted) mod_.sanction(message, std::nullopt);
    // However it closed, the question about this line is over.
    if (mod_.asking() == message) {
      // Reset first: a follow() triggered by clearing the question then compares none with none
      // and leaves the closing dialog alone.
      shown_.reset();
      mod_.setAsking(std::nullopt);
    }
  });
  // Returns without waiting; the answer arrives through finished.
  dialog_->open();
}

}  // namespace pellavo
