#pragma once
// Headless modes that replay captured platform notifications through the
// chat parsers (Twitch EventSub, X activity) and probe the live EventSub
// socket, printing one line per result.

#include "support/CommandLine.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace pellavo {

class Defaults;

using LabPrint = std::function<void(const QString&)>;
void printLabLine(const QString& line);

// "--twitchparse <file>", "--twitchws", "--xparse <file> <user id> [broadcast id]";
// none when no flag has its arguments, or a file cannot be read. The probe's
// address is the one `defaults` gives the feeds.
std::optional<int> chatParseFlags(const CommandLine& line, const Defaults& defaults,
                                  const LabPrint& print = printLabLine);

// The lines of "--twitchparse" for the bytes of a saved JSON array of notifications.
QStringList twitchParseLines(const QByteArray& bytes);
// The lines of "--xparse" for the bytes of a saved activity stream.
QStringList xParseLines(const QByteArray& bytes, const QString& userID, const std::optional<QString>& broadcast);
// "--twitchws": prints what the EventSub socket at `endpoint` sends until it
// closes or `seconds` pass; never prints the session id itself.
void probeTwitchSocket(const QUrl& endpoint, const LabPrint& print, double seconds = 25);

}  // namespace pellavo
