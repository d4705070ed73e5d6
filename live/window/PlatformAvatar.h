#pragma once
// An account's round picture with a platform badge or a live dot at its
// corner, or the platform's tile when there is no picture. Pictures come from
// a small process-wide memory cache fed through the web client.

#include "platforms/account/Platform.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

namespace pellavo {

class PlatformAccount;
class PulsingDot;

// What the avatar reads of an account.
struct AvatarFacts {
  Platform platform = Platform::custom;
  bool hasToken = false;
  bool useAccount = false;
  std::optional<QString> avatar;  // the picture's address as the platform gave it
  bool operator==(const AvatarFacts&) const = default;
};

AvatarFacts avatarFacts(const PlatformAccount& account);

// The picture address, only for a connected account that publishes through it.
// Only https addresses are fetched: a file:, qrc: or data: address from a
// platform's reply must not make the studio read local files.
std::optional<QUrl> avatarAddress(const AvatarFacts& facts);

class AvatarPictures : public QObject {
  Q_OBJECT
 public:
  using Fetch = std::function<void(const QUrl& url, std::function<void(std::optional<QImage>)> done)>;
  // Process-wide: one cache of avatar pictures for every chat row and window, since an avatar is fetched once whoever shows it.
  static AvatarPictures& shared();
  explicit AvatarPictures(QObject* parent = nullptr);

  // The cached picture, or none while it loads or after it failed; the first
  // ask starts the one fetch of that address.
  std::optional<QImage> picture(const QUrl& url);
  // Replaces the fetch (tests); the default GETs through the shared web client.
  void setFetch(Fetch fetch) { fetch_ = std::move(fetch); }
  int fetchesStarted() const { return started_; }
  void clear();

 signals:
  void arrived(const QUrl& url);

 private:
  static constexpr int kMostPictures = 64;
  Fetch fetch_;
  QHash<QUrl, QImage> pictures_;
  QSet<QUrl> loading_;
  QSet<QUrl> failed_;
  int started_ = 0;
};

class PlatformAvatar : public QWidget {
  Q_OBJECT
 public:
  PlatformAvatar(AvatarFacts facts, double size, bool badge, bool live, QWidget* parent = nullptr);

  void setFacts(const AvatarFacts& facts);
  void setLive(bool live);
  // Asked once each time the account gains its token while it has no picture address.
  void setLoadProfile(std::function<void()> load);

  // What is drawn, for tests.
  enum class Shows { tile, placeholder, picture };
  Shows shows() const;
  bool showsBadge() const;
  bool showsLiveDot() const;
  double liveDotSize() const;
  double badgeSize() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void maybeLoadProfile(bool hadToken);
  void placeDot();
  const QImage& scaledPicture(const QImage& image);
  AvatarFacts facts_;
  double size_;
  bool badge_;
  bool live_;
  std::function<void()> loadProfile_;
  PulsingDot* dot_ = nullptr;
  QImage scaled_;
  qint64 scaledFrom_ = 0;
};

}  // namespace pellavo
