#pragma once
// "--focuslab <folder> <document.json> …": for each interaction kit document,
// the preview sheet's eight-second frame beside its store cover as
// "<name>.jpg", and one line with the place box on a 1920 × 1080 canvas and
// the cover's framing ("<name>: kutu (x, y, w, h), kadraj (x, y, w, h)").
// Headless; the process ends with status 0 whatever happened to the documents.

#include "kits/interactions/InteractionItem.h"
#include "platform/picture/Picture.h"
#include "support/CommandLine.h"
#include "support/UnsetNames.h"

#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo::interaction {

// What the lab needs of the kit previews (the wiring's); unset, every
// document reports that it cannot be drawn.
struct FocusLabSheets {
  // The interaction sheet's captioned frames of an item and its script text.
  std::function<std::vector<std::pair<QString, Picture>>(const InteractionItem& item, const QString& source)> sheet;
  std::function<std::optional<QRectF>(const InteractionPlace& place)> coverFraming;

  QStringList unset() const { return unsetNames({{"sheet", bool(sheet)}, {"coverFraming", bool(coverFraming)}}); }
};

// "(x, y, w, h)" with one decimal each, of the integral rectangle.
QString focusLabRect(const QRectF& rect);

// The lab over the given arguments; none when "--focuslab" is absent or has
// fewer than two arguments after it. `print` takes each line.
std::optional<int> runFocusLab(const QStringList& arguments, const std::function<void(const QString&)>& print,
                               const FocusLabSheets& sheets);

// The mode table's entry, which the wiring installs with its sheets.
std::optional<int> focusLabFlags(const CommandLine& line, const FocusLabSheets& sheets);

}  // namespace pellavo::interaction
