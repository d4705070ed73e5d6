#pragma once
// The sheet that sends one of the user's own kit drafts to the store for
// review, or an update of one the store already lists: the draft as the store
// will show it, its items with their pictures, the release notes, the price
// and the name the user appears under, what blocks the sending, and how a
// submission goes live. Everything but the notes is read from the library,
// the store and the account, and followed while the sheet is open.

#include "kits/library/KitLibrary.h"
#include "platforms/account/AccountCenter.h"
#include "store/client/StoreCenter.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace pellavo {

class HeaderButton;

// The first three parts compared; the published version, an arrow and the one that will be sent.
QString publishVersionLine(const QString& draft, const QString& published, bool storeKnowsIt);
// The picture a draft item shows: a moment or transition sheet's top right frame, else the whole preview.
QImage publishCoverImage(const KitLibrary::Scene& item);

class PublishSheet : public QWidget {
  Q_OBJECT
 public:
  PublishSheet(QString id, std::function<void()> dismiss, KitLibrary& lib, StoreCenter& shop, AccountCenter& account,
               QWidget* parent = nullptr);
  ~PublishSheet() override;

  // The snapshot harness's hooks: another user, update mode against a version.
  std::optional<AccountCenter::User> labUser;
  std::optional<QString> labPublished;

  QString busyKey() const { return StoreCenter::draftKey(id_); }
  bool sendDisabled() const;
  QString versionText() const;
  void refresh();

 private:
  const KitLibrary::Package* package() const;
  std::optional<AccountCenter::User> user() const;
  QString publishedVersion() const;
  void build();
  void send();

  QString id_;
  std::function<void()> dismiss_;
  KitLibrary& lib_;
  StoreCenter& shop_;
  AccountCenter& account_;
  QString notes_;
  QString shownKey_;
  QVBoxLayout* column_ = nullptr;
  QWidget* content_ = nullptr;
  QPlainTextEdit* notesField_ = nullptr;
  HeaderButton* sendButton_ = nullptr;
};

}  // namespace pellavo
