#pragma once
// Source identifiers: the names under which pictures meet in the FrameStore.
// To the store they are opaque, except that pictures the system makes itself
// ("__…" and "scene:…") are internal and never reach the source tap. A layer
// names its source by this identifier, so identifiers are stored in scenes.

#include <QString>
#include <QUuid>

namespace pellavo::sourceid {

inline const QString program = QStringLiteral("__program__");
inline const QString vcam = QStringLiteral("__vcam__");
inline const QString preview = QStringLiteral("__preview__");
inline const QString edit = QStringLiteral("__edit__");
inline const QString editVertical = QStringLiteral("__editv__");
inline const QString vertical = QStringLiteral("__vertical__");
inline const QString guestCardHost = QStringLiteral("guestcard:host");

// A scene thumbnail.
inline QString scene(const QUuid& id) { return QStringLiteral("scene:") + id.toString(QUuid::WithoutBraces).toUpper(); }
// A system, USB or Continuity camera by its device's unique identifier.
inline QString camera(const QString& deviceId) { return QStringLiteral("av:") + deviceId; }
// A captured display, window or application.
inline QString screen(const QString& id) { return QStringLiteral("screen:") + id; }
inline QString guest(const QString& id) { return QStringLiteral("guest:") + id; }
inline QString guestPreview(const QString& id) { return QStringLiteral("guestpv:") + id; }
inline QString guestScreen(const QString& id) { return QStringLiteral("screen:guest") + id; }
inline QString guestScreenPreview(const QString& id) { return QStringLiteral("guestscreenpv:") + id; }
// A test pattern.
inline QString testPattern(const QString& name) { return QStringLiteral("test.") + name; }
// The pattern a layer shows for a moving picture without any camera.
inline const QString layerPattern = testPattern(QStringLiteral("desen"));

inline bool isInternal(const QString& id) {
  return id.startsWith(QLatin1String("__")) || id.startsWith(QLatin1String("scene:"));
}

}  // namespace pellavo::sourceid
