#pragma once
// A scene of a kit package as the package library adds it to the studio: the
// document read from the item's installed copy and checked with the caller's
// cameras and screen bound to its slots. The library then gives the scene
// its origin and appends it to the scene list.

#include "kits/scenes/KitScene.h"
#include "support/Result.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace pellavo {

// Camera slot n is the n-th camera id (the last one past the end, the empty
// text without cameras); every screen slot is the first screen source, or
// "screen:none"; assets and saved looks come from the installed copy; shaders
// and saved backgrounds are checked with `checks`.
KitBinding packageSceneBinding(const KitSceneServices& checks, const QString& installedFolder,
                               const QStringList& cameraIDs, const std::optional<QString>& firstScreenSource);

// The checked scene, or a failure whose message is the text for the user
// ("Sahne eklenemedi." when the document cannot be read, "Sahne okunamadı
// (N hata)." when it has errors); one "[paket]" log line per failure.
Result<KitSceneResult> readPackageScene(const QString& installedFolder, const QString& itemPath,
                                        const KitBinding& binding);

}  // namespace pellavo
