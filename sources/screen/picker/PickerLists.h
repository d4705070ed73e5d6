#pragma once
// What the screen picker offers on its three tabs, and the source a pick
// makes: plain rules over the desktop's content, so they are tested without
// a desktop.

#include "sources/screen/capture/CapturePlan.h"
#include "sources/screen/capture/ScreenSource.h"

#include <QString>

#include <vector>

namespace pellavo::screen {

// A window the picker offers: on screen, normal, wider than 120 and taller
// than 80 points, and not the studio's own while it is left out of shares.
bool isListed(const ContentWindow& window, bool includeSelf, const QString& ownBundleID);
std::vector<ContentWindow> listedWindows(const ShareableContent& content, bool includeSelf, const QString& ownBundleID);

// The programs that own a listed window, ordered by name by code point (not
// by the user's language: upper case before lower case); equal names keep
// the desktop's order.
QStringList listedApps(const ShareableContent& content, bool includeSelf, const QString& ownBundleID);

// Names and orders code points after canonical composition.
bool codePointLess(const QString& a, const QString& b);

// One card of a tab.
struct PickItem {
  enum class Tab { displays, apps, windows };
  Tab tab = Tab::displays;
  QString title;
  QString sub;
  QString thumbKey;  // "d" + display or "w" + window; empty without thumbnail
  std::optional<uint32_t> iconWindow;  // the window whose icon stands for the program
  int position = 0;  // a display's place in the content
  std::optional<uint32_t> displayID;
  std::optional<QString> bundleID;
  std::optional<uint32_t> windowID;
  std::optional<QString> windowTitle;
};

std::vector<PickItem> pickItems(PickItem::Tab tab, const ShareableContent& content, bool includeSelf,
                                const QString& ownBundleID);

// The new source of a pick (a new id every time), with its measured sizes
// when its content and display are found.
ScreenSource pickedSource(const PickItem& item, const ShareableContent& content);

}  // namespace pellavo::screen
