#pragma once
// How to get a server address and stream key on the platforms that have no
// sign-in of their own: what the account needs, the steps, the page to open,
// what an address looks like, how long a key lasts, what to do there once the
// picture arrives and before ending, the time limit and the picture format.

#include "platforms/account/Platform.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace pellavo {

struct KeyGuide {
  struct Page {
    QString title;
    QUrl url;
    bool operator==(const Page&) const = default;
  };
  QString requirement;
  QStringList steps;  // three for every platform
  std::optional<Page> page;
  QString serverHint;             // not translated
  std::optional<QString> server;  // a fixed address usable without typing; not translated
  bool perStream = false;         // a new key for every broadcast
  QString keyNote;
  std::optional<QString> afterStart;
  std::optional<QString> beforeEnd;
  std::optional<int> limitMinutes;
  QString formatNote;
  bool operator==(const KeyGuide&) const = default;
};

// The guide in the current language, built anew on every call; none for the
// platforms with a sign-in and for a custom server.
std::optional<KeyGuide> keyGuide(Platform platform);

}  // namespace pellavo
