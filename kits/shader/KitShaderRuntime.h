#pragma once
// Kit shaders as the scene renderer meets them: scene backgrounds of the
// kit-shader kind and layer shaders, by file path. Compiling is kept off the
// frame path: a path the renderer has not seen yet is compiled on the
// "kit-shader-compile" queue, and until then it draws its plain picture.

#include "engine/content/KitLooks.h"

#include <QSet>

#include <memory>
#include <mutex>

namespace pellavo {

class SerialQueue;

class KitShaderRuntime : public KitShaders {
 public:
  KitShaderRuntime();
  ~KitShaderRuntime() override;

  bool load(const QString& path) override;
  std::optional<Picture> apply(const QString& path, const Picture& input, const Inputs& inputs) override;

  // Waits for the compiles queued so far (tests, command-line modes).
  void settle();

 private:
  std::unique_ptr<SerialQueue> queue_;
  std::mutex lock_;
  QSet<QString> pending_;
};

}  // namespace pellavo
