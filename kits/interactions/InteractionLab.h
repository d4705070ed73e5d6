#pragma once
// "--interactionlab <folder> <document.json> [seconds] [action@seconds …]
// [--tall] [simsay:a,b] [set:key=value]": renders one interaction document
// with simulated chat to numbered JPEG frames ("kare-0000.jpg", 30 a second)
// and the list of sounds it asked for ("sesler.json"), headless.

#include "support/CommandLine.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace pellavo::interaction {

struct InteractionLabArgs {
  struct Action {
    QString name;
    double time = 0;
    QString written;  // the time as the argument wrote it
  };
  QString folder;
  QString document;
  int frames = 360;
  std::vector<Action> actions;  // by time
  bool tall = false;
  std::optional<QStringList> say;
  QVariantMap settings;  // "set:" values only

  // None when the flag has fewer than two arguments after it.
  static std::optional<InteractionLabArgs> parse(const QStringList& arguments);
};

// A "set:" value: a number, true/false, or text with "\n" made line breaks.
QVariant interactionLabValue(const QString& text);

// The mode table's entry.
std::optional<int> interactionLabFlags(const CommandLine& line);

}  // namespace pellavo::interaction
