#include "sources/screen/picker/PickerLists.h"

#include "support/Localized.h"

#include <QSet>

#include <algorithm>

namespace pellavo::screen {

bool isListed(const ContentWindow& w, bool includeSelf, const QString& ownBundleID) {
  if (!w.onScreen || w.layer != 0) return false;
  if (!(w.frame.width() > 120 && w.frame.height() > 80)) return false;
  // A window without an owner counts as the studio's when the studio has no identifier either.
  const std::optional<QString> own = ownBundleID.isEmpty() ? std::nullopt : std::optional<QString>(ownBundleID);
  return includeSelf || w.bundleID != own;
}

std::vector<ContentWindow> listedWindows(const ShareableContent& content, bool includeSelf, const QString& ownBundleID) {
  std::vector<ContentWindow> out;
  for (const ContentWindow& w : content.windows)
    if (isListed(w, includeSelf, ownBundleID)) out.push_back(w);
  return out;
}

bool codePointLess(const QString& a, const QString& b) {
  const QList<uint> x = a.normalized(QString::NormalizationForm_C).toUcs4();
  const QList<uint> y = b.normalized(QString::NormalizationForm_C).toUcs4();
  return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

QStringList listedApps(const ShareableContent& content, bool includeSelf, const QString& ownBundleID) {
  QSet<QString> owners;
  for (const ContentWindow& w : listedWindows(content, includeSelf, ownBundleID))
    if (w.bundleID) owners.insert(*w.bundleID);
  QStringList apps;
  for (const QString& app : content.applications)
    if (owners.contains(app)) apps << app;
  std::stable_sort(apps.begin(), apps.end(), [&](const QString& a, const QString& b) {
    return codePointLess(content.applicationName(a), content.applicationName(b));
  });
  return apps;
}

namespace {

QString windowName(const ContentWindow& w, const ShareableContent& content) {
  if (w.title && !w.title->isEmpty()) return *w.title;
  if (w.bundleID) return content.applicationName(*w.bundleID);
  return localized("Pencere");
}

}  // namespace

std::vector<PickItem> pickItems(PickItem::Tab tab, const ShareableContent& content, bool includeSelf,
                                const QString& ownBundleID) {
  std::vector<PickItem> out;
  switch (tab) {
    case PickItem::Tab::displays:
      for (size_t i = 0; i < content.displays.size(); ++i) {
        const ContentDisplay& d = content.displays[i];
        PickItem item;
        item.tab = tab;
        item.position = int(i);
        item.title = localized("Ekran %lld", static_cast<long long>(i + 1));
        item.sub = QStringLiteral("%1×%2").arg(qRound(d.frame.width())).arg(qRound(d.frame.height()));
        item.thumbKey = QStringLiteral("d%1").arg(d.id);
        item.displayID = d.id;
        out.push_back(item);
      }
      break;
    case PickItem::Tab::apps: {
      const std::vector<ContentWindow> windows = listedWindows(content, includeSelf, ownBundleID);
      for (const QString& app : listedApps(content, includeSelf, ownBundleID)) {
        PickItem item;
        item.tab = tab;
        item.title = content.applicationName(app);
        item.sub = localized("Tüm pencereleri");
        item.bundleID = app;
        for (const ContentWindow& w : windows)
          if (w.bundleID == app) {
            item.iconWindow = w.id;
            break;
          }
        out.push_back(item);
      }
      break;
    }
    case PickItem::Tab::windows:
      for (const ContentWindow& w : listedWindows(content, includeSelf, ownBundleID)) {
        PickItem item;
        item.tab = tab;
        item.title = windowName(w, content);
        item.sub = w.bundleID ? content.applicationName(*w.bundleID) : QString();
        item.thumbKey = QStringLiteral("w%1").arg(w.id);
        if (w.bundleID) item.iconWindow = w.id;
        item.windowID = w.id;
        item.bundleID = w.bundleID;
        item.windowTitle = w.title;
        out.push_back(item);
      }
      break;
  }
  return out;
}

ScreenSource pickedSource(const PickItem& item, const ShareableContent& content) {
  ScreenSource s;
  s.id = ScreenSource::newId();
  switch (item.tab) {
    case PickItem::Tab::displays:
      s.kind = ScreenSource::Kind::display;
      s.name = localized("Ekran %lld", static_cast<long long>(item.position + 1));
      s.displayID = item.displayID;
      break;
    case PickItem::Tab::apps:
      s.kind = ScreenSource::Kind::app;
      s.name = item.title;
      s.bundleID = item.bundleID;
      break;
    case PickItem::Tab::windows:
      s.kind = ScreenSource::Kind::window;
      s.name = item.title;
      s.bundleID = item.bundleID;
      s.windowTitle = item.windowTitle;
      break;
  }
  if (const auto sizes = measureSource(s, content)) {
    s.contentSize = sizes->first;
    s.displaySize = sizes->second;
  }
  return s;
}

}  // namespace pellavo::screen
