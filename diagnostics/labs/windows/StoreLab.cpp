/*
 * Turns fixture files into pictures of the real store pages. start() serves the fixtures' media
 * from a local server, decodes the JSON with its picture addresses pointed at that server, fills
 * the shop and then takes one of three paths, chosen by environment variables: headless pages,
 * live windows or the preview measurement. All three build their pages through storeFront(), which
 * selects a route on the navigation, so the shop's lists must already fit that route.
 * putFixtures() sets those lists and has to run again after each filter change.
 */
#include "diagnostics/labs/windows/StoreLab.h"

#include "diagnostics/labs/windows/LabWindowTools.h"
#include "diagnostics/labs/run/HeadlessLab.h"
#include "platforms/account/testing/MakerStandIn.h"
#include "store/client/StoreCenter.h"
#include "store/views/media/StoreLive.h"
#include "store/views/StoreArt.h"
#include "store/views/StoreFront.h"
#include "store/views/media/StoreThumbs.h"
#include "store/views/StorePage.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "support/Defaults.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace pellavo::StoreLab {

namespace {

// Event time each window gets before it is captured, in the headless and the live path alike.
constexpr double kSettleSeconds = 4;

std::optional<QByteArray> readFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

// All or nothing: one entry that store::readItem() refuses drops the whole list, so a broken
// fixture cannot pass for a shorter page. An empty array is valid and gives an empty list.
std::optional<std::vector<store::Item>> readItems(const QByteArray& bytes) {
  const QJsonDocument doc = QJsonDocument::fromJson(bytes);
  if (!doc.isObject()) return std::nullopt;
  const QJsonValue list = doc.object().value(QStringLiteral("items"));
  if (!list.isArray()) return std::nullopt;
  std::vector<store::Item> out;
  for (const QJsonValue& v : list.toArray()) {
    auto item = store::readItem(v);
    if (!item) return std::nullopt;
    out.push_back(std::move(*item));
  }
  return out;
}

// The sidebar beside the store front for one route; clicks go nowhere.
QWidget* labWindow(QWidget* content, bool dark, int width, int height) {
  auto* window = new QWidget;
  const Appearance a = dark ? Appearance::dark : Appearance::light;
  setWindowAppearance(window, a);
  QPalette palette = qtPalette(a);
  palette.setColor(QPalette::Window, Palette::window.in(a));
  window->setPalette(palette);
  window->setAutoFillBackground(true);
  // Far outside the usual screen area. The fixed size below keeps the content's size hints from
  // stretching the window, so every page comes out at the size asked for.
  window->setGeometry(-6000, -6000, width, height);
  window->setFixedSize(width, height);
  auto* column = new QVBoxLayout(window);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(content);
  return window;
}

// Only the browsed list follows `items`; home, categories and the library still come from the
// whole fixture set, so a page narrowed to one creator keeps the same library. The installed ids
// are read from the shop, which needs its packages built beforehand.
void putFixtures(StoreCenter& shop, const Fixtures& f, std::vector<store::Item> items) {
  std::vector<QString> installed;
  for (const auto& [id, package] : shop.installed()) installed.push_back(id);
  shop.showLists(std::move(items), f.home, f.categories, labLibrary(f.items, installed));
  shop.rebuildPackages();
}

// The files under the fixtures' media folder on 127.0.0.1, each under its
// path there; what was asked for is counted, and what it did not have.
class MediaServer {
 public:
  // Each readable file becomes a fixed reply up front. The route is the path below the media
  // folder with a slash in front, so media/covers/a.png answers to /covers/a.png. An unreadable
  // file gets no route and later counts as not found.
  explicit MediaServer(const QString& folder) {
    const QDir media(QDir(folder).absolutePath());
    QDirIterator files(media.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      const QString path = files.next();
      const auto bytes = readFile(path);
      if (!bytes) continue;
      const QString name = media.relativeFilePath(path);
      const QByteArray route = "/" + name.toUtf8();
      paths_.insert(route);
      // The ending decides, case-sensitively; whatever is neither .mp4 nor .png goes out as JPEG.
      const QByteArray type = name.endsWith(QLatin1String(".mp4"))   ? QByteArrayLiteral("video/mp4")
                              : name.endsWith(QLatin1String(".png")) ? QByteArrayLiteral("image/png")
                                                                     : QByteArrayLiteral("image/jpeg");
      server_.route(route, {200, *bytes, {}, type});
    }
  }
  QString base() const { return server_.base().toString(); }
  // Counts requests, not distinct paths: one cover asked for three times adds three. The second
  // number is part of the first.
  void report() const {
    int asked = 0, unknown = 0;
    for (const auto& request : server_.requests()) {
      ++asked;
      if (!paths_.contains(request.path)) ++unknown;
    }
    printLine(QStringLiteral("resimler: %1 istendi, %2 bulunamadı").arg(asked).arg(unknown));
  }

 private:
  testing::MakerStandIn server_;
  QSet<QByteArray> paths_;
};

// The order matters, because each step leaves the shop's filters and lists changed for the next:
// the full lists first, then the moment filter, then one creator's items alone.
int pageSnapshots(StoreCenter& shop, StoreNavigation& nav, const Fixtures& f, const QString& out) {
  const auto snap = [&](const QString& name, const StoreRoute& route, bool dark, int h,
                        std::optional<StoreBack> back = std::nullopt) {
    UpdateLab::hostedPNG(name, labWindow(storeFront(nav, route, std::move(back)), dark, 1300, h), out, 1, kSettleSeconds);
  };
  snap(QStringLiteral("kesfet-koyu"), StoreRoute::discover(), true, 1480);
  snap(QStringLiteral("kesfet-acik"), StoreRoute::discover(), false, 1480);
  snap(QStringLiteral("kitapligim-koyu"), StoreRoute::library(), true, 820);
  // Filters, then lists, then the route: storeFront() relies on the lists already being those of
  // the route it selects.
  shop.browse(QStringLiteral("moment"), std::nullopt, std::nullopt, false);
  putFixtures(shop, f, f.items);
  snap(QStringLiteral("anlar-koyu"), StoreRoute::category(QStringLiteral("anlar")), true, 1480);

  // A creator without an official flag counts as not official. The avatar is required so that the
  // creator page has a picture to show.
  const auto chosen = std::find_if(f.items.begin(), f.items.end(), [](const store::Item& i) {
    return !i.creator.official.value_or(false) && i.creator.avatar.has_value();
  });
  // Without such a creator the two creator pages are left out, and the run still counts as a
  // success.
  if (chosen == f.items.end()) return 0;
  const store::Creator creator = chosen->creator;
  shop.browse(std::nullopt, creator, std::nullopt, false);
  std::vector<store::Item> theirs;
  for (const store::Item& i : f.items)
    if (i.creator.slug == creator.slug) theirs.push_back(i);
  putFixtures(shop, f, theirs);
  const StoreBack back{QStringLiteral("Keşfet"), [] {}};
  snap(QStringLiteral("yaratici-koyu"), StoreRoute::creator(), true, 640, back);
  snap(QStringLiteral("yaratici-acik"), StoreRoute::creator(), false, 640, back);
  return 0;
}

// Shows one window at a time: light, dark, dark scrolled, light scrolled. The file name follows
// the flags, so the third is canli-koyu-kaydirilmis.png.
int liveWindows(StoreNavigation& nav, const QString& out) {
  struct Window {
    bool dark;
    bool scrolled;
  };
  const Window windows[] = {{false, false}, {true, false}, {true, true}, {false, true}};
  for (const Window& w : windows) {
    auto* window = new QWidget;
    const Appearance a = w.dark ? Appearance::dark : Appearance::light;
    setWindowAppearance(window, a);
    QPalette palette = qtPalette(a);
    palette.setColor(QPalette::Window, Palette::window.in(a));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    window->setGeometry(120, 120, 1100, 700);
    auto* column = new QVBoxLayout(window);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(storeFront(nav, StoreRoute::discover(), std::nullopt));
    // Asked for before the window shows, so the settling time below covers the scrolled position
    // too.
    if (w.scrolled)
      for (StorePage* page : window->findChildren<StorePage*>()) page->holdAtMiddle();
    window->show();
    window->raise();
    window->activateWindow();
    UpdateLab::pumpEvents(kSettleSeconds);
    const QString file = QDir(out).filePath(QStringLiteral("canli-") + (w.dark ? "koyu" : "acik") +
                                            (w.scrolled ? "-kaydirilmis" : "") + QStringLiteral(".png"));
    // The number printed in brackets is 0 for a capture that worked and 1 for one that failed; a
    // failure does not stop the remaining windows or change the result.
    const bool taken = UpdateLab::captureWindow(window, file);
    printLine(QStringLiteral("yazıldı: ") + file + QStringLiteral(" (") + QString::number(taken ? 0 : 1) +
              QStringLiteral(")"));
    // Gone before the next one opens, so two lab windows never stand on the screen together.
    delete window;
  }
  return 0;
}

}  // namespace

QWidget* storeFront(StoreNavigation& nav, const StoreRoute& route, std::optional<StoreBack> back) {
  // The lists are already set for this route's filters, so choosing it asks nothing of the service.
  nav.select(route);
  auto* front = new QWidget;
  auto* row = new QHBoxLayout(front);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(new StoreSidebar(nav, [] { return std::vector<KitLibrary::Package>{}; }, front));
  StoreActions idle;
  idle.open = [](const StoreCenter::Item&) {};
  idle.go = [](const StoreRoute&) {};
  QWidget* tab = makeStoreTab(route, idle, nav.shop(), std::move(back), front);
  // If there is no page widget for the route, the sidebar stands alone; otherwise the page takes
  // all the spare width.
  if (tab) row->addWidget(tab, 1);
  return front;
}

std::optional<Fixtures> readFixtures(const QString& folder, const std::optional<QString>& mediaBase) {
  const QDir dir(folder);
  const auto read = [&](const char* name) {
    auto bytes = readFile(dir.filePath(QString::fromLatin1(name)));
    // Replaced in the raw bytes before decoding, so an address is reached in whatever field it
    // stands. The host constant ends in a slash, hence the one added to the base; the rest, such
    // as covers/a.png, stays and matches a MediaServer route. Addresses must be written with plain
    // slashes, since escaped ones would not match.
    if (bytes && mediaBase) bytes->replace(kFixtureHost, (*mediaBase + QLatin1Char('/')).toUtf8());
    return bytes;
  };
  const auto home = read("home.json");
  const auto items = read("items.json");
  const auto categories = read("categories.json");
  if (!home || !items || !categories) return std::nullopt;
  auto homeReply = store::readHomeReply(*home);
  auto itemList = readItems(*items);
  auto categoryReply = store::readCategoriesReply(*categories);
  if (!homeReply || !itemList || !categoryReply) return std::nullopt;
  return Fixtures{std::move(homeReply->home), std::move(*itemList), std::move(categoryReply->categories)};
}

std::vector<store::Item> labLibrary(const std::vector<store::Item>& items, const std::vector<QString>& installed) {
  std::vector<store::Item> out;
  const auto isInstalled = [&](const store::Item& i) {
    return std::find(installed.begin(), installed.end(), i.id) != installed.end();
  };
  // Walks the fixtures rather than `installed`, so their order wins and an installed id that no
  // fixture has adds nothing.
  for (const store::Item& i : items)
    if (isInstalled(i)) out.push_back(i);
  for (const store::Item& i : items)
    if (!isInstalled(i) && i.title == QLatin1String("Bum")) {
      // The flag goes on a copy; the item in the browsed list stays as it was decoded.
      store::Item owned = i;
      owned.owned = true;
      out.push_back(std::move(owned));
      break;
    }
  return out;
}

int start(StoreCenter& shop, const QString& fixtures, const QString& out) {
  (void)QDir().mkpath(out);
  // Has to exist before the fixtures are read, because its base address is written into them, and
  // has to live until the pages are done, because they fetch from it while they settle.
  MediaServer media(QDir(fixtures).filePath(QStringLiteral("media")));
  const std::optional<Fixtures> f = readFixtures(fixtures, media.base());
  if (!f) {
    printLine(QStringLiteral("JSON okunamadı"));
    return 2;
  }
  UpdateLab::prepareLabRun();
  // Stills suit the page pictures; measurePreviews() switches this off again for itself.
  StoreLive::shared().setStillsOnly(true);
  shop.pictures = [](std::optional<QString> address, bool moment, bool square, int largest) {
    return StoreThumbs::shared().image(std::move(address), moment, square, largest);
  };
  // The packages on disk only: the lab reaches no account and no service.
  shop.rebuildPackages();
  putFixtures(shop, *f, f->items);
  Defaults defaults(QDir(out).filePath(QStringLiteral(".storelab-defaults.json")), {});
  StoreNavigation nav(shop, defaults);
  int status = 0;
  // Only whether a variable is set counts, not its value, and the video measurement wins when both
  // are set.
  if (qEnvironmentVariableIsSet("PELLAVO_STORELAB_VIDEO")) status = measurePreviews(nav, out);
  else if (qEnvironmentVariableIsSet("PELLAVO_STORELAB_LIVE")) status = liveWindows(nav, out);
  else status = pageSnapshots(shop, nav, *f, out);
  media.report();
  return status;
}

}  // namespace pellavo::StoreLab
