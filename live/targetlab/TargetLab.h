#pragma once
// "--targetlab <folder> [<rtmp address>]": checks the destination rules of
// the go-live engine without touching the user's settings or keychain, draws
// the destination sheet, the set-up panel and the destination strip into PNG
// files in both appearances, and with an address publishes a moving test
// picture in three renditions to three consecutive ports of it. One line per
// check on standard output, then a summary ("hepsi tamam", or the number of
// failures and status 1); the process then ends.

#include "live/golive/LiveTypes.h"
#include "support/CommandLine.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace pellavo {

class LiveCenter;

class TargetLab {
 public:
  struct Request {
    QString folder;
    std::optional<QString> address;  // only an argument beginning with "rtmp"
    bool operator==(const Request&) const = default;
  };
  // None when the flag is absent or is the last argument.
  static std::optional<Request> request(const QStringList& arguments);

  // The whole run; the exit status: 1 after a failed check, a picture not
  // drawn or a fatal error of the publishing test.
  static int run(const Request& request, const std::function<LiveCenter&()>& center);

  // "LinkedIn+Facebook 1920×1080 6000".
  static QString renditionLine(const PlannedRendition& rendition);

  // Draws `view` (taken over) on the panel background into <folder>/<name>.png
  // at `size`, or fitted to its content from 560 × 500, and prints
  // "yazıldı: …" for a written picture, else "çizilemedi: <name>".
  static bool snapshot(const QString& name, QWidget* view, std::optional<QSize> size, bool dark,
                       const QString& folder);

  // Prints a line on standard output at once.
  static void print(const QString& line);
};

// The mode table's entry; `center` gives the go-live model once the run is a
// dry one.
std::optional<int> targetLabFlags(const CommandLine& line, const std::function<LiveCenter&()>& center);

}  // namespace pellavo
