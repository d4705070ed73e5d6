/*
 * Fills the table of callbacks through which the window's views reach the running program, mostly
 * by binding small lambdas to the one LiveCenter passed in. Those lambdas look up the broadcast,
 * account or chat when called, so the table holds pointers rather than copies of state. Category
 * search runs as a coroutine that turns the answers of two platform APIs into one list type, while
 * links and file choosers go to the desktop through Qt. The center must outlive the table and its
 * copies.
 */
#include "live/window/LiveWindowLinks.h"

#include "platforms/feeds/CategoryCatalog.h"
#include "platforms/feeds/TwitchAPI.h"
#include "live/golive/LiveCenter.h"
#include "live/golive/PlatformAccount.h"
#include "platforms/webapi/KickAPI.h"
#include "live/window/DestinationCard.h"
#include "studio/recordcontrols/RecordControls.h"
#include "engine/switcher/SwitcherTimers.h"
#include "support/LogLine.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QImageReader>

namespace pellavo {
namespace {

// A failed step yields an empty list, so a caller cannot tell a missing token from a search
// without matches. Any platform other than Twitch takes the Kick branch. The query is taken by
// value because the coroutine may still be suspended after its caller's argument is gone.
QCoro::Task<QList<CategoryItem>> searchWith(LiveCenter* lc, Platform platform, QString query) {
  PlatformAccount& account = lc->destinations().account(platform);
  const Result<QString> token = co_await lc->destinations().validToken(account);
  if (!token) co_return QList<CategoryItem>();
  QList<CategoryItem> items;
  if (platform == Platform::twitch) {
    const auto found = co_await TwitchAPI::searchCategories(lc->environment().feeds(), token.value(),
                                                            account.clientIDInUse(), query);
    if (!found) co_return items;
    for (const auto& pair : found.value()) items.append({pair.first, pair.second});
  } else {
    const auto found = co_await KickAPI::searchCategories(lc->environment().platforms(), token.value(), query);
    if (!found) co_return items;
    // Kick's numeric ids become decimal text to fit CategoryItem, 42 becoming "42"; kickCategoryID
    // in PaneRules.cpp turns such text back into a number.
    for (const KickAPI::Category& c : found.value()) items.append({QString::number(c.id), c.name});
  }
  co_return items;
}

// PNG and JPEG, and HEIC where an image plugin of this Qt reads it.
QString coverFilter() {
  QStringList patterns{QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")};
  const auto formats = QImageReader::supportedImageFormats();
  if (formats.contains("heic")) patterns << QStringLiteral("*.heic");
  if (formats.contains("heif")) patterns << QStringLiteral("*.heif");
  // Qt's file dialog reads its patterns from between parentheses, as in "(*.png *.jpg *.jpeg
  // *.heic)".
  return QStringLiteral("(") + patterns.join(QLatin1Char(' ')) + QStringLiteral(")");
}

}  // namespace

bool openWebLink(const QUrl& url) {
  if (url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
    logLine(QStringLiteral("[yayın] https olmayan bağlantı açılmadı"));
    return false;
  }
  return QDesktopServices::openUrl(url);
}

LiveWindowServices LiveWindowServices::standard(LiveCenter& lc, ChatHub*) {
  // Static because the table carries only a bare pointer to the timers, which has to stay valid
  // for each copy; all tables share this one object.
  static QtSwitcherTimers timers;
  LiveWindowServices links;
  LiveCenter* center = &lc;
  links.goLive = [center] { return center->broadcast().goLive(); };
  links.stop = [center] { return center->broadcast().stop(); };
  links.addDestination = [center](Platform p) { return center->broadcast().addDestination(p); };
  links.removeDestination = [center](Platform p) { return center->broadcast().removeDestination(p); };
  links.connectAccountChats = [center] { center->chats().connectAccountChats(); };
  // Only Twitch and X have a stop function here, and each is tested first because calling an empty
  // std::function throws.
  links.stopChat = [center](Platform p) {
    const LiveServices& n = center->services();
    if (p == Platform::twitch && n.stopTwitch) n.stopTwitch();
    if (p == Platform::x && n.stopX) n.stopX();
  };
  links.disconnect = [center](Platform p) { center->destinations().account(p).disconnect(); };
  links.loadProfile = [center](Platform p) { startTask(center->destinations().account(p).refreshProfile(), center); };
  links.searchCategories = [center](Platform p, QString query) { return searchWith(center, p, std::move(query)); };
  // Without a catalogue the member stays empty, so unset() lists it and a caller must test it
  // before calling.
  if (CategoryCatalog* categories = lc.services().categories)
    links.loadCatalog = [categories](Platform p) { return categories->load(p); };
  links.grabCover = [center] { center->coverFromProgram(); };
  links.openLink = [](const QUrl& url) { openWebLink(url); };
  links.reveal = [](const QString& path) { revealInFileManager(path); };
  links.chooseCover = [](QWidget* parent) -> std::optional<QString> {
    const QString path = QFileDialog::getOpenFileName(parent, QString(), QString(), coverFilter());
    // A cancelled dialog returns an empty path, which becomes none.
    if (path.isEmpty()) return std::nullopt;
    return path;
  };
  links.chooseFolder = [](QWidget* parent, const QString& start) -> std::optional<QString> {
    const QString path = QFileDialog::getExistingDirectory(parent, QString(), start);
    if (path.isEmpty()) return std::nullopt;
    return path;
  };
  links.timers = &timers;
  return links;
}

}  // namespace pellavo
