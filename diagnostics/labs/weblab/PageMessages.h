#pragma once
// What the page says to the lab. The page posts
// `window.webkit.messageHandlers.<name>.postMessage(value)`; a script put in
// at document creation defines that object and hands every call to the
// original console.log behind a prefix made afresh for each run, so that no
// other console text is ever taken for a message. The "lab" handler's two
// messages are {"ready": any} and {"f": frame number, "t": milliseconds
// since 1970}.

#include <QHash>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <optional>

namespace pellavo::WebLayerLab {

// The page's frame counter.
struct Frames {
  static constexpr qsizetype kMaxTimes = 8000;
  QHash<qint64, double> times;  // frame number → the page's time for it
  qint64 count = 0;             // frame messages taken; never goes back
  bool ready = false;

  // A message body: anything but an object with "ready", or with an integral
  // "f" and a numeric "t", is left aside.
  void receive(const QJsonValue& body);
};

struct PageMessage {
  QString handler;
  QJsonValue body;
};

// A prefix no page can guess.
QString newMessagePrefix();
// The document-creation script that defines the message handlers.
QString bridgeScript(const QString& prefix);
// The message inside one console line, or none for any other text.
std::optional<PageMessage> readConsoleMessage(const QString& prefix, const QString& text);

}  // namespace pellavo::WebLayerLab
