#pragma once
// The web layer lab's command line, which needs no web engine: the studio's
// mode table reads it too, to hand the lab over to its own executable.

#include <QString>
#include <QStringList>

#include <optional>

namespace pellavo::WebLayerLab {

// What follows "--weblab" in the usage; the studio and the lab's executable
// print the same line.
extern const char kUsageWords[];

// The flag's place and its two arguments; none when it is absent or has
// fewer than two arguments after it.
struct LabArguments {
  QString first, second;
  qsizetype at = 0;
  static std::optional<LabArguments> find(const QStringList& arguments);
};

// Seconds of a hold form: the whole command line's last argument when it
// reads as a number, else 25.
double holdSeconds(const QStringList& arguments);

}  // namespace pellavo::WebLayerLab
