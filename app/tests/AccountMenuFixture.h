#pragma once
// The account button's menu as a signed-in user of one role sees it, and
// its review queue item, which only reviewers are offered.

#include "platforms/account/AccountRecords.h"
#include "platforms/account/views/AccountButton.h"
#include "support/Localized.h"

#include <QAction>
#include <QMenu>

#include <memory>

namespace pellavo::test {

struct AccountMenu {
  std::unique_ptr<QMenu> menu;
  QAction* reviewQueue = nullptr;  // none: not offered
};

inline AccountMenu accountMenuAs(AccountButton& button, const QString& role, QWidget* parent) {
  AccountUser user;
  user.email = QStringLiteral("ada@example.com");
  user.name = QStringLiteral("Ada");
  user.role = role;
  AccountMenu shown{std::unique_ptr<QMenu>(button.buildMenu(user, parent))};
  const QString queue = localized("İnceleme Kuyruğu…");
  for (QAction* action : shown.menu->actions())
    if (action->text() == queue) shown.reviewQueue = action;
  return shown;
}

}  // namespace pellavo::test
