#pragma once
// How the kit library reaches what sits above it: the kit item libraries,
// the kinds the studio registered and one port per kind (moments live in
// onair, the rest in kits libraries that build on this one), the scene reader, the shader cost
// measure and the studio's own lists. The kit library holds one; the studio's
// is filled once at start-up (app/wiring/KitLibraryWiring.cpp), tests fill
// their own with recording fakes. An absent
// port makes an add of its kind fail with the kind's read-failure text and a
// removal skip it.

#include "support/UnsetNames.h"
#include "kits/library/KitKind.h"
#include "kits/library/KitLibraryEntry.h"
#include "engine/livedata/DataSources.h"
#include "engine/model/StudioScene.h"
#include "support/Result.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

class KitShader;

struct KitLibraryServices {
  struct Installed {
    QString id;
    QString title;
    std::shared_ptr<const KitShader> shader;  // moments: the kit shader, if any
    QStringList events;                       // moments: the document's "events"
  };
  // One kit item library. `remove` does that kind's whole removal (its lock,
  // index save, change listener, sweep, revision raise and log line) and tells
  // whether an entry went.
  struct Port {
    std::function<std::vector<KitLibraryEntry>()> entries;
    std::function<std::optional<Installed>(const KitLibraryEntry& entry, bool save)> install;
    std::function<bool(const QString& id)> remove;
  };
  // A package scene read and checked from its installed copy.
  struct SceneRead {
    StudioScene scene;
    int64_t cameras = 0;
    int64_t screens = 0;
    std::vector<DataSource> sources;
  };

  // The kinds the studio registered, which the readers of its packages walk.
  KitKinds kinds;
  // By kind id, one for each of `kinds`.
  std::map<QString, Port> ports;

  std::function<void()> raiseRevision;
  // Binds the events no existing moment holds; the ones it bound.
  std::function<QStringList(const QString& momentID, const QStringList& events)> assignFreeEvents;
  std::function<void(const DataSource&)> addDataSource;
  std::function<std::optional<QString>()> firstScreenSource;
  // The origins of the scene list's scenes; installed by the studio only, so
  // pruning never runs in another process.
  std::function<std::optional<std::vector<SceneOrigin>>()> sceneOrigins;
  std::function<void(const KitLibraryEntry& removed)> sweepUnused;
  // The failure's message is the text for the user; the reader logs its own line.
  std::function<Result<SceneRead>(const QString& installedFolder, const QString& itemPath,
                                  const QStringList& cameraIDs, const std::optional<QString>& firstScreen)>
      readScene;
  // Milliseconds one 1920 × 1080 test frame costs through the shader.
  std::function<double(const KitShader& shader)> measureShader;

  // The checks of asset operations whose runtimes sit above this library:
  // each gives the refusal text, or nothing when the source is accepted.
  std::function<Result<int>(const QString& cubeText)> parseCube;  // the cube's edge size
  std::function<std::optional<QString>(const QString& source)> pageScriptError;
  std::function<std::optional<QString>(const QString& source)> alertScriptError;
  std::function<std::optional<QString>(const QString& source)> chatScriptError;
  std::function<std::optional<QString>(const QString& source)> lensShaderError;
  std::function<std::optional<QString>(const QString& source)> transitionShaderError;
  // Compiles a strand or a pixel background; whether it reads the sound values.
  std::function<Result<bool>(const QString& source, bool strands)> compileBackground;

  const Port* port(const QString& kind) const {
    const auto it = ports.find(kind);
    return it == ports.end() ? nullptr : &it->second;
  }
  // The members still empty, for the start-up wiring check.
  QStringList unset() const {
    return unsetNames({{"raiseRevision", bool(raiseRevision)},
                       {"assignFreeEvents", bool(assignFreeEvents)},
                       {"addDataSource", bool(addDataSource)},
                       {"firstScreenSource", bool(firstScreenSource)},
                       {"sceneOrigins", bool(sceneOrigins)},
                       {"sweepUnused", bool(sweepUnused)},
                       {"readScene", bool(readScene)},
                       {"measureShader", bool(measureShader)},
                       {"parseCube", bool(parseCube)},
                       {"pageScriptError", bool(pageScriptError)},
                       {"alertScriptError", bool(alertScriptError)},
                       {"chatScriptError", bool(chatScriptError)},
                       {"lensShaderError", bool(lensShaderError)},
                       {"transitionShaderError", bool(transitionShaderError)},
                       {"compileBackground", bool(compileBackground)}}) +
           unsetPorts();
  }
  // "kinds" while none are known, else the kinds whose library has no port, or one with a call missing.
  QStringList unsetPorts() const;
};

}  // namespace pellavo
