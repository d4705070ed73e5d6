#pragma once
// The page view's controller: which page kit the live program is shown in,
// putting the program into it and taking it out again, the page's data and
// chat while it is on air (rebuilt on open, every 0.5 s and after each
// channel fetch), the scripted actions, and the three settings under "page".
// Main thread only; its timers hold it by their context, so a destroyed
// controller ends them.

#include "support/UnsetNames.h"
#include "kits/page/PageItem.h"
#include "chat/hub/ChatFeed.h"
#include "platforms/account/Platform.h"
#include "live/golive/LiveTypes.h"
#include "platforms/webapi/KickAPI.h"
#include "platforms/webapi/XAPI.h"
#include "platforms/webapi/YouTubeAPI.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace pellavo {

class Defaults;
class LiveCenter;
class PageScene;

// The live state the page shows, read in one go from the studio's services.
struct PageInputs {
  struct Account {
    std::optional<QString> displayName;
    QString channelSlug;
    bool connected = false;
  };
  QString title;
  QString details;
  std::optional<QDateTime> startedAt;
  QString kickCategory;
  std::optional<int64_t> youtubeSubscribers;
  std::map<Platform, LiveStatus> status;
  std::map<Platform, Account> accounts;
  std::optional<int64_t> kickFollowers;
  QList<ChatFeed::Entry> chat;
};

class PageCenter : public QObject {
  Q_OBJECT

 public:
  struct Channel {
    QString title;
    std::optional<QString> avatar;
    std::optional<int64_t> subscribers;
  };
  struct XProfile {
    QString name, handle;
    std::optional<QString> avatar;
    bool verified = false;
  };
  struct KickPage {
    QString name;
    std::optional<QString> avatar;
    std::optional<int64_t> followers;
    bool verified = false;
    QString bio;
  };

  // What the controller reaches of the studio; the studio's own by default.
  struct Services {
    std::function<std::vector<PageItem>()> pages;  // installed, in library order
    std::function<double()> now;                   // media clock
    std::function<PageInputs()> inputs;
    // A valid token of a connected account; a failure stops the fetch silently.
    std::function<QCoro::Task<Result<QString>>(Platform)> token;
    std::function<QCoro::Task<Result<YouTubeAPI::ChannelDetails>>(QString token)> youtubeChannel;
    std::function<QCoro::Task<Result<QList<YouTubeAPI::Upload>>>(QString token, QString playlist)> youtubeUploads;
    std::function<QCoro::Task<Result<XAPI::Profile>>(QString token)> xProfile;
    std::function<QCoro::Task<Result<KickAPI::ChannelProfile>>(QString slug)> kickPage;
    std::function<QDateTime()> wallClock;
    // Starts loading pictures ahead of drawing (the page kit's picture count).
    std::function<void(const std::vector<std::optional<QString>>&)> preload;
    std::function<void(const QString&)> log;
    // The members still empty, for the start-up wiring check.
    QStringList unset() const {
      return unsetNames({{"pages", bool(pages)},
                         {"now", bool(now)},
                         {"inputs", bool(inputs)},
                         {"token", bool(token)},
                         {"youtubeChannel", bool(youtubeChannel)},
                         {"youtubeUploads", bool(youtubeUploads)},
                         {"xProfile", bool(xProfile)},
                         {"kickPage", bool(kickPage)},
                         {"wallClock", bool(wallClock)},
                         {"preload", bool(preload)},
                         {"log", bool(log)}});
    }
  };
  // The studio's links but the installed pages, which the wiring adds from the
  // studio's page kits; the platforms' addresses come from `settings`, read
  // again for every request, the stream's inputs and the platform tokens from
  // `live` (left empty without one), the recent chat among them from `chat`
  // (none without it).
  static Services studioLinks(const Defaults& settings, LiveCenter* live = nullptr, const ChatFeed* chat = nullptr);

  // The studio's is made by its wiring with studioLinks over the go-live model.
  PageCenter(Services links, PageScene& scene, Defaults& defaults, QObject* parent = nullptr);
  const Services& services() const { return links_; }

  bool isOpen() const { return open_; }
  const QString& current() const { return current_; }
  bool closeUp() const { return closeUp_; }
  const QString& comment() const { return comment_; }
  const QString& viewer() const { return viewer_; }
  void setCloseUp(bool on);
  void setComment(const QString& text);
  void setViewer(const QString& text);

  std::optional<PageItem> currentPage() const;
  std::vector<PageItem> pages() const { return links_.pages ? links_.pages() : std::vector<PageItem>{}; }
  void open(const PageItem& page);
  void close();
  void toggle(const QString& target);
  void act(const std::vector<PageSceneAction>& actions);
  // The start-up work: 3 s after the start, one fetch per distinct page source.
  void prefetchChannels();
  bool switching() const { return switching_ != nullptr; }

  // Builds the page data and chat lines and hands them to the scene.
  void pageData();
  struct Assembly {
    PageData data;
    std::vector<PageMessage> feed;
  };
  // The assembly itself: none without a page.
  std::optional<Assembly> assemble(const std::optional<PageItem>& page, const PageInputs& in) const;
  QCoro::Task<> fetchChannel(QString platform);

  static QString compactCount(int64_t count) { return compactCount(count, appLanguageCode()); }
  static QString compactCount(int64_t count, const QString& language);
  static QString appLanguageCode();
  static QString relativeAge(const std::optional<QDateTime>& date, const QDateTime& now);

  // Fetched channel information (memory only).
  std::optional<Channel> channel;
  std::vector<PageData::Related> related;
  std::optional<XProfile> xProfile;
  std::optional<KickPage> kickPage;
  std::map<QString, QDateTime> fetchedAt;

 signals:
  void changed();  // open, current, closeUp, comment or viewer

 private:
  void saveSettings();
  void loadSettings();
  bool fresh(const QString& key) const;
  QCoro::Task<> fetchYouTube();
  QCoro::Task<> fetchX();
  QCoro::Task<> fetchKick();

  Services links_;
  PageScene& scene_;
  Defaults& defaults_;
  bool open_ = false;
  QString current_;
  bool closeUp_ = true;
  QString comment_;
  QString viewer_;
  QTimer* ticker_ = nullptr;
  QTimer* switching_ = nullptr;
};

}  // namespace pellavo
