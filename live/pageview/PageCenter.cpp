// The page view's controller: settings, open, switch, close, the refresh
// ticker, actions, and the assembly of the page's data and chat.
#include "live/pageview/PageCenter.h"

#include "chat/hub/ChatHub.h"
#include "kits/overlays/pagekit/PageKit.h"
#include "live/golive/LiveCenter.h"
#include "live/golive/PlatformAccount.h"
#include "live/pageview/PageViewScene.h"
#include "platform/MediaClock.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/ProcessSwitches.h"
#include "support/SettingsKeys.h"

#include <QJsonObject>

#include <algorithm>
#include <set>

namespace pellavo {

namespace {


// Drops whitespace and the characters of extra from both ends and keeps those inside: with "@" as
// extra, " @a@b " becomes "a@b". Text made up entirely of such characters gives an empty string,
// since the first loop then runs up to b.
QString trimmedOf(const QString& text, const QString& extra) {
  qsizetype a = 0, b = text.size();
  auto drop = [&](QChar c) { return c.isSpace() || extra.contains(c); };
  while (a < b && drop(text[a])) ++a;
  while (b > a && drop(text[b - 1])) --b;
  return text.mid(a, b - a);
}

// Treats an empty string like a missing one, so that value_or() at the callers falls through to
// the default name.
std::optional<QString> nonEmpty(const std::optional<QString>& text) {
  if (text && !text->isEmpty()) return text;
  return std::nullopt;
}

}  // namespace

// Connects the page view to the real application. The functions keep the pointers and the
// reference to settings, so center, chat and settings must outlive the returned Services. Without
// a center, inputs and token stay unset, and pageData() then works from empty inputs.
PageCenter::Services PageCenter::studioLinks(const Defaults& settings, LiveCenter* center, const ChatFeed* chat) {
  Services links;
  links.now = [] { return MediaClock::now(); };
  if (center) links.inputs = [center, chat] {
    PageInputs in;
    LiveCenter& live = *center;
    in.title = live.title();
    in.details = live.details();
    in.startedAt = live.broadcast().startedAt();
    in.kickCategory = live.kickCategory();
    in.youtubeSubscribers = live.broadcast().youtubeSubscribers();
    in.status = live.broadcast().status();
    for (Platform p : {Platform::youtube, Platform::twitch, Platform::kick, Platform::x}) {
      const PlatformAccount& a = live.destinations().account(p);
      in.accounts[p] = {a.displayName(), a.channelSlug(), a.connected()};
    }
    // This chat is the hub and hides the captured feed within this statement only; the next line
    // reads the feed again.
    if (const ChatHub* chat = live.services().chat) in.kickFollowers = chat->kickFollowers();
    if (chat) in.chat = chat->snapshot().entries;
    return in;
  };
  if (center) links.token = [center](Platform p) -> QCoro::Task<Result<QString>> {
    co_return co_await center->destinations().validToken(center->destinations().account(p));
  };
  // The endpoints are read from the settings at each call, here and in the fetches below, so a
  // changed address applies to the next request.
  links.youtubeChannel = [&settings](QString token) {
    return YouTubeAPI::channelDetails(PlatformEndpoints::fromDefaults(settings), std::move(token));
  };
  links.youtubeUploads = [&settings](QString token, QString playlist) {
    return YouTubeAPI::recentUploads(PlatformEndpoints::fromDefaults(settings), std::move(token), std::move(playlist));
  };
  links.xProfile = [&settings](QString token) {
    return XAPI::myProfile(PlatformEndpoints::fromDefaults(settings), std::move(token));
  };
  links.kickPage = [&settings](QString slug) {
    return KickAPI::channelProfile(PlatformEndpoints::fromDefaults(settings), std::move(slug));
  };
  links.wallClock = [] { return QDateTime::currentDateTime(); };
  links.preload = [](const std::vector<std::optional<QString>>& addresses) { (void)PageKit::readyPictureCount(addresses); };
  links.log = [](const QString& line) { logLine(line); };
  return links;
}

// Holds references to the scene and the defaults, which must both outlive this object. Loading the
// settings does not touch the scene yet.
PageCenter::PageCenter(Services links, PageScene& scene, Defaults& defaults, QObject* parent)
    : QObject(parent), links_(std::move(links)), scene_(scene), defaults_(defaults) {
  loadSettings();
}

// Each value falls back on its own when it is missing or has the wrong type, so one bad entry does
// not lose the others.
void PageCenter::loadSettings() {
  const QJsonObject page = readSetting(defaults_, keys::page);
  const QJsonValue closeUp = page.value(QStringLiteral("closeUp"));
  closeUp_ = closeUp.isBool() ? closeUp.toBool() : true;
  const QJsonValue comment = page.value(QStringLiteral("comment"));
  comment_ = comment.isString() ? comment.toString() : localized("Harika yayın! 🔥");
  const QJsonValue viewer = page.value(QStringLiteral("viewer"));
  viewer_ = viewer.isString() ? viewer.toString() : localized("izleyici");
  const QJsonValue chosen = page.value(QStringLiteral("page"));
  // Older settings name a platform instead of a page. A stored "kick" is taken over as it is, and
  // currentPage() then finds a page by its source; the next save writes it under "page".
  const QJsonValue older = page.value(QStringLiteral("platform"));
  current_ = chosen.isString() ? chosen.toString() : older.isString() ? older.toString() : QStringLiteral("youtube");
}

// When saves are suppressed the setters still change the members, so the new values last for this
// run only.
void PageCenter::saveSettings() {
  if (suppressSaves()) return;
  (void)writeSetting(defaults_, keys::page, QJsonObject{{QStringLiteral("closeUp"), closeUp_},
                                            {QStringLiteral("comment"), comment_},
                                            {QStringLiteral("viewer"), viewer_},
                                            {QStringLiteral("page"), current_}});
}

void PageCenter::setCloseUp(bool on) {
  closeUp_ = on;
  saveSettings();
  {
    // The scene's fields are written under its lock. The block ends before changed() is emitted,
    // so listeners do not run while the lock is held.
    std::lock_guard guard(scene_.lock);
    scene_.closeUp = on;
  }
  emit changed();
}

void PageCenter::setComment(const QString& text) {
  comment_ = text;
  saveSettings();
  // Passes the new text to the scene right away instead of waiting up to half a second for the
  // ticker, and also while no page is open.
  pageData();
  emit changed();
}

void PageCenter::setViewer(const QString& text) {
  // Stored as typed; assemble() strips spaces and "@" from a copy for the page.
  viewer_ = text;
  saveSettings();
  pageData();
  emit changed();
}

// Looks for the remembered id first, then for a page with that source, and finally takes the first
// page. The result is empty only when there are no pages. current_ is not changed, so a page that
// is gone for a while is found again when it returns.
std::optional<PageItem> PageCenter::currentPage() const {
  const std::vector<PageItem> all = pages();
  for (const PageItem& p : all)
    if (p.id == current_) return p;
  for (const PageItem& p : all)
    if (p.source == current_) return p;
  if (!all.empty()) return all.front();
  return std::nullopt;
}

// Opening the page already shown does nothing. If another page is open, it is closed and this
// method runs again 850 ms later, by then with open_ false, so it goes on to present the new page.
void PageCenter::open(const PageItem& page) {
  if (open_) {
    if (const auto now = currentPage(); now && now->id == page.id) return;
    // Must come before the timer is made, because close() cancels whatever switching_ holds.
    close();
    switching_ = new QTimer(this);
    switching_->setSingleShot(true);
    switching_->setTimerType(Qt::PreciseTimer);
    // The page is captured by value, since the caller's object may be gone when the timer fires.
    connect(switching_, &QTimer::timeout, this, [this, page] {
      // The timer is still delivering its signal here, so it may not be deleted directly. Clearing
      // the pointer first keeps the nested open() from handling the same timer again.
      switching_->deleteLater();
      switching_ = nullptr;
      open(page);
    });
    switching_->start(850);
    return;
  }
  // A call during the wait replaces the pending switch. If B is due and C is asked for after 400
  // ms, B is dropped and C opens at once.
  if (switching_) {
    switching_->stop();
    switching_->deleteLater();
    switching_ = nullptr;
  }
  // current_ has to be set before pageData(), which assembles whatever currentPage() returns, and
  // the data has to be in place before the scene presents the page.
  current_ = page.id;
  saveSettings();
  pageData();
  scene_.present(page, links_.now());
  open_ = true;
  if (links_.log) links_.log(QStringLiteral("[sayfa] açıldı: ") + page.title);
  delete ticker_;
  ticker_ = new QTimer(this);
  ticker_->setTimerType(Qt::PreciseTimer);
  connect(ticker_, &QTimer::timeout, this, &PageCenter::pageData);
  ticker_->start(500);
  emit changed();
  // The lambda captures nothing: its arguments are copied into the coroutine, which may outlive
  // this call. The QPointer becomes null if the center is destroyed.
  [](QPointer<PageCenter> self, QString source) -> QCoro::Task<> {
    if (self) co_await self->fetchChannel(source);
  }(this, page.source);
}

// Cancels a waiting switch even when no page is open, so closing during the 850 ms gap also keeps
// the next page from appearing. In that case the method stops at the open_ test, and the scene is
// not dismissed a second time.
void PageCenter::close() {
  if (switching_) {
    switching_->stop();
    switching_->deleteLater();
    switching_ = nullptr;
  }
  if (!open_) return;
  scene_.dismiss(links_.now());
  open_ = false;
  delete ticker_;
  ticker_ = nullptr;
  if (links_.log) links_.log(QStringLiteral("[sayfa] kapandı"));
  emit changed();
}

// The target may be a page id or a source. All ids are tried before any source, so an exact page
// wins over an earlier page that merely shares the name as its source. An unknown target is
// ignored.
void PageCenter::toggle(const QString& target) {
  const std::vector<PageItem> all = pages();
  const PageItem* found = nullptr;
  for (const PageItem& p : all)
    if (p.id == target) {
      found = &p;
      break;
    }
  if (!found)
    for (const PageItem& p : all)
      if (p.source == target) {
        found = &p;
        break;
      }
  if (!found) return;
  // currentPage() also returns the remembered page while nothing is shown, so open_ has to be
  // tested as well.
  if (const auto now = currentPage(); open_ && now && now->id == found->id) close();
  else open(*found);
}

// With a page open the actions run at once. Otherwise the current page is opened first and the
// actions follow 1100 ms later, from a copy of the list; without any page they are dropped.
void PageCenter::act(const std::vector<PageSceneAction>& actions) {
  if (open_) {
    for (PageSceneAction a : actions) scene_.perform(a, links_.now());
    return;
  }
  const auto page = currentPage();
  if (!page) return;
  open(*page);
  // Not kept: a close meanwhile does not stop it, the scene then ignores the actions.
  QTimer::singleShot(1100, this, [this, actions] {
    for (PageSceneAction a : actions) scene_.perform(a, links_.now());
  });
}

void PageCenter::prefetchChannels() {
  QTimer::singleShot(3000, this, [this]() {
    // The set removes duplicates: two pages with the same source cause one fetch. The fetches run
    // one after another, not at the same time.
    std::set<QString> sources;
    for (const PageItem& p : pages()) sources.insert(p.source);
    [](QPointer<PageCenter> self, std::set<QString> keys) -> QCoro::Task<> {
      for (const QString& key : keys) {
        // Checked again before each fetch, because the center may have been destroyed while the
        // previous one was awaited.
        if (!self) co_return;
        co_await self->fetchChannel(key);
      }
    }(this, std::move(sources));
  });
}

void PageCenter::pageData() {
  // Everything is gathered before the scene's lock is taken, so the lock is held just for the
  // moves. With no page the scene keeps its earlier data and chat.
  auto made = assemble(currentPage(), links_.inputs ? links_.inputs() : PageInputs{});
  if (!made) return;
  {
    std::lock_guard guard(scene_.lock);
    scene_.data = std::move(made->data);
  }
  std::lock_guard guard(scene_.lock);
  scene_.feed = std::move(made->feed);
}

// Builds the page from the given inputs, the stored viewer and comment, and the profiles fetched
// so far. It changes no member and takes no lock. Fields that a source does not set keep the
// values from PageData::init() or the common part at the top.
std::optional<PageCenter::Assembly> PageCenter::assemble(const std::optional<PageItem>& page, const PageInputs& in) const {
  Assembly out;
  PageData& d = out.data;
  d = PageData::init();
  d.title = in.title.trimmed();
  if (d.title.isEmpty()) d.title = localized("Canlı yayın");
  d.started = in.startedAt;
  d.details = in.details;
  d.viewer = trimmedOf(viewer_, QStringLiteral("@"));
  if (d.viewer.isEmpty()) d.viewer = localized("izleyici");
  d.comment = comment_;
  if (!page) return std::nullopt;

  // Returns a pointer into the inputs, or null when the platform has no status; the viewer counts
  // are then left unset.
  auto status = [&](Platform p) -> const LiveStatus* {
    const auto it = in.status.find(p);
    return it == in.status.end() ? nullptr : &it->second;
  };
  auto account = [&](Platform p) {
    const auto it = in.accounts.find(p);
    return it == in.accounts.end() ? PageInputs::Account{} : it->second;
  };
  // Stays empty for a page that belongs to no single platform, which lets the chat of all
  // platforms through below.
  std::optional<Platform> filter;
  const QString& source = page->source;
  if (source == QLatin1String("youtube")) {
    filter = Platform::youtube;
    // The fetched channel title comes first, then the account's name, then a general one, so the
    // page has a name before any fetch has finished.
    d.channel = channel ? channel->title : nonEmpty(account(Platform::youtube).displayName).value_or(localized("Kanalım"));
    d.avatar = channel ? channel->avatar : std::nullopt;
    // The broadcast's own figure is preferred to the one fetched with the channel.
    d.subscribers = in.youtubeSubscribers ? in.youtubeSubscribers : channel ? channel->subscribers : std::nullopt;
    if (const auto* s = status(Platform::youtube)) {
      d.viewers = s->viewers;
      d.likes = s->likes;
    }
    d.related = related;
  } else if (source == QLatin1String("x")) {
    filter = Platform::x;
    // Until the profile is there, the account's name serves twice: "@ayse" gives the channel name
    // "ayse", while the handle keeps "@ayse". A name of nothing but "@" and spaces falls back to
    // the general one.
    const auto name = account(Platform::x).displayName;
    if (xProfile) d.channel = xProfile->name;
    else if (const auto bare = name ? std::optional<QString>(trimmedOf(*name, QStringLiteral("@"))) : std::nullopt;
             bare && !bare->isEmpty())
      d.channel = *bare;
    else
      d.channel = localized("Hesabım");
    d.avatar = xProfile ? xProfile->avatar : std::nullopt;
    // For this source a view count takes the place of the viewer count when there is one.
    if (const auto* s = status(Platform::x)) d.viewers = s->views ? s->views : s->viewers;
    d.handle = xProfile ? std::optional<QString>(QStringLiteral("@") + xProfile->handle) : name;
    d.verified = xProfile && xProfile->verified;
  } else if (source == QLatin1String("kick")) {
    filter = Platform::kick;
    const auto a = account(Platform::kick);
    // The slug is preferred to the display name while the channel page has not been fetched.
    d.channel = kickPage              ? kickPage->name
                : !a.channelSlug.isEmpty() ? a.channelSlug
                                           : nonEmpty(a.displayName).value_or(localized("Kanalım"));
    d.avatar = kickPage ? kickPage->avatar : std::nullopt;
    d.subscribers = in.kickFollowers ? in.kickFollowers : kickPage ? kickPage->followers : std::nullopt;
    if (const auto* s = status(Platform::kick)) d.viewers = s->viewers;
    d.verified = kickPage && kickPage->verified;
    if (!in.kickCategory.isEmpty()) d.category = in.kickCategory;
    // Replaces the broadcast's details set above with the channel's bio, or with nothing until the
    // page has been fetched.
    d.details = kickPage ? kickPage->bio : QString();
  } else if (source == QLatin1String("twitch")) {
    filter = Platform::twitch;
    d.channel = nonEmpty(account(Platform::twitch).displayName).value_or(localized("Kanalım"));
    if (const auto* s = status(Platform::twitch)) d.viewers = s->viewers;
  } else {
    std::optional<QString> name;
    std::optional<int64_t> viewers;
    // The order matters: the first connected account with a name gives the channel its name. The
    // viewers are summed over connected accounts that report a number, so 120 and 30 show as 150;
    // if none reports one, the count stays empty rather than zero.
    for (Platform p : {Platform::youtube, Platform::twitch, Platform::kick, Platform::x}) {
      const auto a = account(p);
      if (!a.connected) continue;
      if (!name) name = nonEmpty(a.displayName);
      if (const auto* s = status(p); s && s->viewers) viewers = viewers.value_or(0) + *s->viewers;
    }
    d.channel = name.value_or(localized("Kanalım"));
    d.viewers = viewers;
    d.avatar = channel ? channel->avatar : kickPage ? kickPage->avatar : xProfile ? xProfile->avatar : std::nullopt;
    d.subscribers = in.youtubeSubscribers ? in.youtubeSubscribers : channel ? channel->subscribers : std::nullopt;
  }

  // Pointers into in.chat avoid copying messages that are dropped later; they hold because the
  // inputs do not change here.
  std::vector<const ChatFeed::Entry*> kept;
  for (const ChatFeed::Entry& e : in.chat) {
    if (e.demo) continue;
    if (filter && e.msg.platform != *filter) continue;
    if (e.msg.isEvent() || e.msg.text.isEmpty()) continue;
    kept.push_back(&e);
  }
  // Cut after filtering, so other platforms' messages and events use up none of the 60 places. Of
  // 75 matching messages the first 15 go and the end of the list stays.
  if (kept.size() > 60) kept.erase(kept.begin(), kept.end() - 60);
  for (const ChatFeed::Entry* e : kept) {
    PageMessage m;
    m.id = e->msg.id;
    m.author = e->msg.author;
    m.text = e->msg.text;
    if (e->msg.avatar) m.avatar = e->msg.avatar->toString();
    m.owner = e->msg.owner;
    m.time = e->msg.time;
    m.handle = e->msg.handle.value_or(QString());
    m.color = e->msg.color;
    m.at = e->at;
    out.feed.push_back(std::move(m));
  }
  return out;
}

}  // namespace pellavo
