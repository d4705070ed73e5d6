#include "live/golive/LiveCenter.h"

#include "live/golive/LiveFormatting.h"
#include "platforms/webapi/KeyGuide.h"
#include "support/Localized.h"

#include <QFileInfo>
#include <QTextBoundaryFinder>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace pellavo {

bool LiveCenter::readyAccounts() const {
  if (!phase_.isIdle()) return false;
  bool any = false;
  for (const PlatformAccount* a : accounts_) {
    if (!a->enabled()) continue;
    any = true;
    if (!a->isReady()) return false;
  }
  return any;
}

std::optional<int64_t> LiveCenter::totalViewers() const {
  std::optional<int64_t> total;
  for (const auto& [platform, s] : status_)
    if (s.viewers) total = total.value_or(0) + *s.viewers;
  return total;
}

bool LiveCenter::isStreaming(Platform platform) const {
  return publishers.count(platform) > 0 || changing_.count(platform) > 0;
}

bool LiveCenter::destinationStatus(Platform platform) const {
  if (!account(platform).enabled() || isStreaming(platform)) return false;
  const auto it = status_.find(platform);
  if (it == status_.end() || !it->second.failed) return false;
  return phase_.isLive() || lastError_.has_value();
}

namespace {
qsizetype graphemes(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype n = 0;
  while (finder.toNextBoundary() >= 0) ++n;
  return n;
}
}  // namespace

QStringList LiveCenter::checkTitle(const QString& text, bool isTitle) const {
  QStringList warnings;
  const PlatformAccount& youtube = account(Platform::youtube);
  if (youtube.enabled() && youtube.useAccount()) {
    if (text.contains(u'<') || text.contains(u'>'))
      warnings << localized("YouTube < ve > kabul etmez. Orada \"<3\" yerine ❤️, ötekilerin yerine ‹ › yazılacak.");
    if (!isTitle) {
      if (text.toUtf8().size() > 5000) warnings << localized("YouTube açıklamanın yalnız başını alır (5000 bayt).");
      return warnings;
    }
    if (graphemes(text) > 100) warnings << localized("YouTube başlığın ilk 100 karakterini alır.");
  } else if (!isTitle) {
    return warnings;
  }
  const PlatformAccount& twitch = account(Platform::twitch);
  if (twitch.enabled() && twitch.useAccount() && graphemes(text) > 140)
    warnings << localized("Twitch başlığın ilk 140 karakterini alır.");
  return warnings;
}

QStringList LiveCenter::destinationNote() const {
  QStringList notes;
  for (const PlatformAccount* a : accounts_) {
    if (!a->enabled() || !isKeyOnly(a->platform())) continue;
    const Platform p = a->platform();
    const auto guide = keyGuide(p);
    if (!a->useAccount() && a->keySpent() && a->hasServerAndKey() && guide && guide->perStream)
      notes << localized("%@ her yayında yeni anahtar verir. Hedef kartından anahtarı yenile.", displayName(p));
    if (p == Platform::tiktok || p == Platform::instagram) {
      if (format_ == OutputFormat::wide || (format_ == OutputFormat::both && !a->vertical()))
        notes << localized("%@ dikey izlenir, şu an yatay gidecek. Biçimi Dikey ya da İkisi yap.", displayName(p));
    } else if (p == Platform::linkedin && format_ == OutputFormat::tall) {
      notes << localized("LinkedIn yalnız yatay görüntü alır. Biçimi Yatay ya da İkisi yap.");
    }
  }
  return notes;
}

QStringList LiveCenter::endReminders() const {
  std::vector<Platform> sent;
  for (const auto& [platform, publisher] : publishers) sent.push_back(platform);
  std::sort(sent.begin(), sent.end(), platformComesBefore);
  QStringList reminders;
  for (Platform p : sent)
    if (const auto guide = keyGuide(p); guide && guide->beforeEnd) reminders << *guide->beforeEnd;
  return reminders;
}

StreamSetup LiveCenter::currentSetup() const {
  StreamSetup s;
  s.title = title_;
  s.details = details_;
  for (const PlatformAccount* a : accounts_)
    if (a->enabled()) s.platforms << toString(a->platform());
  s.privacy = privacy_;
  s.tags = tags_;
  s.language = language_;
  s.youtubeCategory = youtubeCategory_;
  s.xCategory = xCategory_;
  s.xChat = xChat_;
  s.twitchChat = twitchChat_;
  s.twitchCategory = twitchCategory_;
  s.twitchCategoryID = twitchCategoryID_;
  s.kickCategory = kickCategory_;
  s.kickCategoryID = kickCategoryID_;
  s.announceOnX = announceOnX_;
  s.thumbnail = thumbnailPath_;
  s.format = toString(format_);
  return s;
}

void LiveCenter::applySetup(const StreamSetup& s) {
  if (!phase_.isIdle()) return;
  setTitle(s.title);
  setDetails(s.details);
  setPrivacy(s.privacy);
  setTags(s.tags);
  setLanguage(s.language);
  setYoutubeCategory(s.youtubeCategory);
  setXCategory(s.xCategory);
  setXChat(s.xChat);
  setTwitchChat(s.twitchChat);
  setTwitchCategory(s.twitchCategory);
  setTwitchCategoryID(s.twitchCategoryID);
  setKickCategory(s.kickCategory);
  setKickCategoryID(s.kickCategoryID);
  setAnnounceOnX(s.announceOnX);
  if (s.thumbnail && QFileInfo::exists(*s.thumbnail)) {
    setThumbnailPath(s.thumbnail);
  } else {
    setThumbnailPath(std::nullopt);
  }
  if (const auto format = outputFormatFromString(s.format)) setFormat(*format);
  for (PlatformAccount* a : accounts_) a->setEnabled(s.platforms.contains(toString(a->platform())));
  chats_.connectAccountChats();
}

QString LiveCenter::startedAgoText(const QDateTime& date) const {
  const qint64 seconds = date.secsTo(environment_.now());
  return localized("%lld sn önce başlamış", static_cast<int64_t>(seconds));
}

}  // namespace pellavo
