#pragma once
// A picked capture source (a whole display, an application's main window or
// one window) and its file "screens.json": one compact array of objects
// whose keys keep the field order, optional fields left out.

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo::screen {

struct ScreenSource {
  enum class Kind { display, app, window };

  QString id;  // "screen:" + an upper-case UUID; also the FrameStore source
  QString name;
  Kind kind = Kind::display;
  std::optional<uint32_t> displayID;
  std::optional<QString> bundleID;  // the owning program's class (WM_CLASS)
  std::optional<QString> windowTitle;
  std::optional<QSizeF> contentSize;  // points, when picked
  std::optional<QSizeF> displaySize;
  // Wayland: the desktop portal's restore token of the chosen display or
  // window, written under the extra key "portalToken".
  std::optional<QString> portalToken;

  bool operator==(const ScreenSource&) const = default;

  // "screen:" followed by a new upper-case UUID (43 characters).
  static QString newId();
};

QString toString(ScreenSource::Kind kind);
std::optional<ScreenSource::Kind> kindFromString(const QString& text);

// The file's bytes: compact, keys in field order.
QByteArray encodeScreenSources(const std::vector<ScreenSource>& sources);
// All or nothing: none for malformed JSON, a missing "id", "name" or "kind",
// an unknown kind, a value of the wrong type or a size that is not two numbers.
// Unknown keys are ignored.
std::optional<std::vector<ScreenSource>> decodeScreenSources(const QByteArray& bytes);

}  // namespace pellavo::screen
