/*
 * Fills a menu for one chat message, choosing and enabling entries by what the model allows at
 * that moment. Actions keep their own copy of the message and a pointer to the model, because they
 * run after fill() has returned; the model must therefore outlive the menu.
 */
#include "chat/moderation/views/ChatModMenu.h"

#include "support/Localized.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

namespace pellavo::ChatModMenu {

QString copiedText(const ChatMessage& m) {
  return m.text.isEmpty() ? m.author : m.author + QStringLiteral(": ") + m.text;
}

void fill(QMenu* menu, const ChatMessage& m, ChatModeration& mod, std::function<void(const ChatMessage&)> ask) {
  ChatModeration* model = &mod;
  // A returned text says why moderation is not possible; it stands as a disabled line in place of
  // the delete, timeout and ban entries.
  if (const auto why = mod.readiness(m.platform)) {
    QAction* line = menu->addAction(*why);
    line->setEnabled(false);
  } else {
    const bool ready = mod.ability(m.platform) == ChatModeration::Ability::ready;
    // Timeout and ban need a known sender who is not the channel's owner.
    const bool person = ready && m.sender && !m.owner;
    QAction* remove = menu->addAction(localized("Mesajı Sil"), menu, [model, m] { model->remove(m); });
    remove->setEnabled(ready && !m.isEvent());
    QMenu* timeouts = menu->addMenu(localized("%@ Adlı Kişiyi Uzaklaştır", m.author));
    for (int64_t minutes : kTimeouts)
      timeouts->addAction(ChatModeration::durationText(minutes), menu,
                          [model, m, minutes] { model->sanction(m, minutes); });
    timeouts->setEnabled(person);
    QAction* ban = menu->addAction(localized("Kalıcı Olarak Yasakla…"), menu, [model, m, ask] {
      // An empty function means no caller took over the question, so the message is left with the
      // model as waiting for confirmation.
      if (ask)
        ask(m);
      else
        model->setAsking(m);
    });
    ban->setEnabled(person);
  }
  if (mod.canSetModerator(m)) {
    menu->addSeparator();
    menu->addAction(m.mod ? localized("Moderatörlükten Çıkar") : localized("Moderatör Yap"), menu,
                    [model, m] { model->setModerator(m, !m.mod); });
  }
  if (m.platform == Platform::twitch && mod.ability(Platform::twitch) == ChatModeration::Ability::ready &&
      !m.isEvent()) {
    // Fixed when the menu is built, so the action does what its label said even if the pin changes
    // while the menu is open.
    const bool pinnedHere = mod.pinned() == m.id;
    menu->addAction(pinnedHere ? localized("Sabitlemeyi Kaldır") : localized("Mesajı Sabitle"), menu,
                    [model, m, pinnedHere] { model->pin(m, !pinnedHere); });
  }
  menu->addSeparator();
  menu->addAction(localized("Mesajı Kopyala"), menu, [m] {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(copiedText(m));
  });
}

QMenu* make(const ChatMessage& m, ChatModeration& mod, QWidget* parent, std::function<void(const ChatMessage&)> ask) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("chatModMenu"));
  fill(menu, m, mod, std::move(ask));
  QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
  return menu;
}

}  // namespace pellavo::ChatModMenu
