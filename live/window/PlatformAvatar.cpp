/*
 * Draws an account's avatar and fetches the pictures it needs. AvatarFacts, a small copy of the
 * account's state, decides through avatarAddress whether there is a picture to show or only the
 * platform's tile. Painting asks the shared AvatarPictures cache, which starts a download on a
 * miss and returns nothing yet; when the picture comes, its arrived signal makes the widgets with
 * that address repaint and ask again. A gained token can also trigger the profile loader, which
 * may supply the missing address.
 */
#include "live/window/PlatformAvatar.h"

#include "live/golive/PlatformAccount.h"
#include "live/window/PlatformGlyph.h"
#include "net/api/Api.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/PulsingDot.h"

#include <QCoroTask>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace pellavo {
namespace {

// Takes both arguments by value, since they must survive the suspension. `done` is called on each
// return path, with none for a failed request, a status other than 200 or data that does not
// decode, so the cache can take the address off its loading list.
QCoro::Task<void> fetchPicture(QUrl url, std::function<void(std::optional<QImage>)> done) {
  const auto reply = co_await API::exchange(QStringLiteral("GET"), url, {});
  if (!reply || reply->status != 200) {
    done(std::nullopt);
    co_return;
  }
  QImage image;
  if (!image.loadFromData(reply->body)) {
    done(std::nullopt);
    co_return;
  }
  done(image);
}

}  // namespace

AvatarFacts avatarFacts(const PlatformAccount& a) {
  return {a.platform(), a.token().has_value(), a.useAccount(), a.avatar()};
}

std::optional<QUrl> avatarAddress(const AvatarFacts& facts) {
  if (!facts.hasToken || !facts.useAccount || !facts.avatar) return std::nullopt;
  const QUrl url(*facts.avatar, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return std::nullopt;
  return url;
}

AvatarPictures& AvatarPictures::shared() {
  // Allocated and never deleted, so no destructor runs at static teardown while widgets or replies
  // might still refer to it.
  static AvatarPictures* pictures = new AvatarPictures;
  return *pictures;
}

AvatarPictures::AvatarPictures(QObject* parent) : QObject(parent) {
  fetch_ = [](const QUrl& url, std::function<void(std::optional<QImage>)> done) {
    QCoro::connect(fetchPicture(url, std::move(done)), qApp, [] {});
  };
}

std::optional<QImage> AvatarPictures::picture(const QUrl& url) {
  if (const auto it = pictures_.constFind(url); it != pictures_.constEnd()) return *it;
  // A failed address is not tried again until clear(), otherwise each repaint would start another
  // request.
  if (loading_.contains(url) || failed_.contains(url)) return std::nullopt;
  // Marked before fetch_ runs, because a fetch may call back at once and the callback removes the
  // mark.
  loading_.insert(url);
  ++started_;
  // The reply can come after this cache is destroyed; the guarded pointer is then null and the
  // reply is dropped.
  QPointer<AvatarPictures> self(this);
  fetch_(url, [self, url](std::optional<QImage> image) {
    if (!self) return;
    self->loading_.remove(url);
    if (!image || image->isNull()) {
      self->failed_.insert(url);
      return;
    }
    // The cache is emptied whole instead of evicting single entries: with 64 pictures held, the
    // next one leaves just itself. Dropped pictures are fetched again when next asked for.
    if (self->pictures_.size() >= kMostPictures) self->pictures_.clear();
    self->pictures_.insert(url, *image);
    emit self->arrived(url);
  });
  // A second lookup serves a fetch that finished before returning.
  if (const auto it = pictures_.constFind(url); it != pictures_.constEnd()) return *it;
  return std::nullopt;
}

void AvatarPictures::clear() {
  pictures_.clear();
  loading_.clear();
  failed_.clear();
  started_ = 0;
}

PlatformAvatar::PlatformAvatar(AvatarFacts facts, double size, bool badge, bool live, QWidget* parent)
    : QWidget(parent), facts_(std::move(facts)), size_(size), badge_(badge), live_(live) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(sizeHint());
  connect(&AvatarPictures::shared(), &AvatarPictures::arrived, this, [this](const QUrl& url) {
    if (avatarAddress(facts_) == url) update();
  });
  dot_ = new PulsingDot(Palette::live(), liveDotSize(), true, this);
  placeDot();
}

void PlatformAvatar::setFacts(const AvatarFacts& facts) {
  if (facts_ == facts) return;
  // Read before facts_ is replaced, since the loader runs only on the change from no token to a
  // token.
  const bool hadToken = facts_.hasToken;
  facts_ = facts;
  update();
  maybeLoadProfile(hadToken);
}

void PlatformAvatar::setLive(bool live) {
  if (live_ == live) return;
  live_ = live;
  placeDot();
  update();
}

void PlatformAvatar::setLoadProfile(std::function<void()> load) {
  loadProfile_ = std::move(load);
  // Passing false treats a token already present as newly gained, so a loader set late still runs.
  maybeLoadProfile(false);
}

void PlatformAvatar::maybeLoadProfile(bool hadToken) {
  if (hadToken || !facts_.hasToken || !loadProfile_) return;
  if (facts_.useAccount && !facts_.avatar) loadProfile_();
}

PlatformAvatar::Shows PlatformAvatar::shows() const {
  const auto url = avatarAddress(facts_);
  if (!url) return Shows::tile;
  // Asking goes through the cache, so even this query can start a download.
  return AvatarPictures::shared().picture(*url) ? Shows::picture : Shows::placeholder;
}

// The live dot takes the badge's corner, and the plain tile needs no badge because it is the
// platform's mark itself.
bool PlatformAvatar::showsBadge() const { return !live_ && badge_ && avatarAddress(facts_).has_value(); }
bool PlatformAvatar::showsLiveDot() const { return live_; }
double PlatformAvatar::liveDotSize() const { return std::max(0.22 * size_, 7.0); }
double PlatformAvatar::badgeSize() const { return std::max(0.36 * size_, 13.0); }

// The corner marks reach past the picture's square; the widget keeps room for them.
QSize PlatformAvatar::sizeHint() const {
  // For a size of 40 the dot is 8.8 wide, and 40 + 2 + 7.04 rounds up to a side of 50.
  const int side = int(std::ceil(size_ + 2 + 0.8 * liveDotSize()));
  return {side, side};
}

void PlatformAvatar::placeDot() {
  if (!dot_) return;
  dot_->setVisible(live_);
  const double d = liveDotSize();
  // The centre is set so that the dot's right and bottom edges lie 2 units beyond the picture's
  // square.
  dot_->centerOn(QPointF(size_ + 2 - d / 2, size_ + 2 - d / 2));
}

const QImage& PlatformAvatar::scaledPicture(const QImage& image) {
  // The live dot's pulse repaints the corner many times a second: the picture is scaled once.
  if (scaled_.isNull() || scaledFrom_ != image.cacheKey()) {
    // Scaled to twice the drawn size, with the shorter side filling the square and the longer one
    // running over. At size 32 a 200 × 100 picture becomes 128 × 64, and paintEvent takes the
    // middle 64 columns, starting at 32.
    scaled_ = image.scaled(QSize(int(std::ceil(size_ * 2)), int(std::ceil(size_ * 2))), Qt::KeepAspectRatioByExpanding,
                           Qt::SmoothTransformation);
    scaledFrom_ = image.cacheKey();
  }
  return scaled_;
}

void PlatformAvatar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const Appearance a = appearanceOf(this);
  const QRectF box(0, 0, size_, size_);
  const auto url = avatarAddress(facts_);
  if (!url) {
    drawPlatformGlyph(p, box, facts_.platform);
  } else {
    QPainterPath circle;
    circle.addEllipse(box);
    p.save();
    p.setClipPath(circle);
    if (const auto image = AvatarPictures::shared().picture(*url)) {
      const QImage& scaled = scaledPicture(*image);
      const QRectF source((scaled.width() - size_ * 2) / 2, (scaled.height() - size_ * 2) / 2, size_ * 2, size_ * 2);
      p.drawImage(box, scaled, source);
    } else {
      p.fillRect(box, Palette::primary(a, 0.08));
    }
    p.restore();
    look::strokeInside(p, box, size_ / 2, Palette::primary(a, 0.1), 0.75);
  }
  if (showsBadge()) {
    const double b = badgeSize();
    const QRectF badgeBox(size_ - b + 0.06 * size_, size_ - b + 0.06 * size_, b, b);
    p.setClipping(false);
    drawPlatformGlyph(p, badgeBox, facts_.platform);
    // A rim in the window's colour separates the badge from the picture beneath it.
    look::strokeInside(p, badgeBox, 0.26 * b, Palette::window.in(a), 1.5);
  }
}

}  // namespace pellavo
