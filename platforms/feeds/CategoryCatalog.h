#pragma once
// The YouTube and X broadcast categories shown in the category pickers:
// fetched from the platforms through the account, kept for a week in the
// settings per interface language, one fetch per platform at a time. Main thread.

#include "platforms/account/AccountClock.h"
#include "platforms/account/Platform.h"
#include "platforms/webapi/CategoryItem.h"
#include "support/Result.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace pellavo {

class Defaults;

class CategoryCatalog : public QObject {
  Q_OBJECT

 public:
  using Item = CategoryItem;

  // What a platform's catalogue needs of its account and the platform layer.
  struct Source {
    std::function<bool()> hasToken;
    std::function<bool()> usesAccount;
    std::function<QCoro::Task<Result<QString>>()> token;
    std::function<QCoro::Task<Result<QList<Item>>>(QString token)> fetch;
  };

  // The lists are kept in `defaults` between runs.
  explicit CategoryCatalog(Defaults& defaults, AccountClock& clock = AccountClock::real(), QObject* parent = nullptr);

  Source youtubeSource;
  Source xSource;

  const QList<Item>& youtube() const { return youtube_; }
  const QList<Item>& x() const { return x_; }
  // Refreshes the platform's list when it is empty or a week old; anything but YouTube counts as X.
  QCoro::Task<void> load(Platform platform);

  // The category list's id among the keys: the platform and the interface language.
  static QString cacheID(const QString& platform);
  std::optional<QList<Item>> cached(const QString& platform) const;

 signals:
  void youtubeChanged();
  void xChanged();

 private:
  bool wanted(bool isYouTube) const;
  void store(bool isYouTube, const QList<Item>& items);

  Defaults& defaults_;
  AccountClock& clock_;
  QList<Item> youtube_;
  QList<Item> x_;
  QSet<QString> loading_;
};

}  // namespace pellavo
