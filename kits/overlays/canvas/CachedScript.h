#pragma once
// What the alert and chat-look scripts share around their host: the cache of
// scripts made from the same source, pictures, fonts and kit language, the
// steps of making one, and the plain values read from what a call gives back.

#include "kits/overlays/canvas/CanvasScript.h"
#include "support/Result.h"

#include <QHash>
#include <QString>

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace pellavo {

// Scripts by their key; emptied whole once it holds more than `limit`.
template <class T>
class ScriptCache {
 public:
  explicit ScriptCache(size_t limit) : limit_(limit) {}
  std::shared_ptr<T> find(const QString& key) {
    std::lock_guard guard(lock_);
    const auto it = scripts_.find(key);
    return it == scripts_.end() ? nullptr : it->second;
  }
  void keep(const QString& key, std::shared_ptr<T> script) {
    std::lock_guard guard(lock_);
    if (scripts_.size() > limit_) scripts_.clear();
    scripts_[key] = std::move(script);
  }
  void clear() {
    std::lock_guard guard(lock_);
    scripts_.clear();
  }
  int size() {
    std::lock_guard guard(lock_);
    return int(scripts_.size());
  }

 private:
  const size_t limit_;
  std::mutex lock_;
  std::map<QString, std::shared_ptr<T>> scripts_;
};

// The cache key of a script: its source, the names of the pictures and fonts
// it may use, and the kit language its texts are in.
QString cachedScriptKey(const QString& source, const QHash<QString, QString>& images,
                        const QHash<QString, QString>& fonts);

// What one kind of cached script asks of its source.
struct CachedScriptKind {
  int maxSource = 0;
  QString logTag;
  QString function;  // the function the script must define
  QString missing;   // the failure's text when it does not
};

// The script for `source` from `cache`, else made and started by `made` over
// its setup (none when it cannot start), checked for its first error and
// `kind.function`, and kept. Failures say what the script did wrong ("- …").
// `made` lets the type keep its constructor and start to itself.
template <class T>
Result<std::shared_ptr<T>> cachedScript(ScriptCache<T>& cache, const CachedScriptKind& kind, const QString& source,
                                        const QHash<QString, QString>& images, const QHash<QString, QString>& fonts,
                                        const std::function<std::shared_ptr<T>(const CanvasScript::Setup&)>& made) {
  if (source.size() > kind.maxSource)
    return makeFailure(QStringLiteral("- the script is %1 characters; at most %2").arg(source.size()).arg(kind.maxSource));
  const QString key = cachedScriptKey(source, images, fonts);
  if (std::shared_ptr<T> kept = cache.find(key)) return kept;
  CanvasScript::Setup setup;
  setup.source = source;
  setup.key = key;
  setup.images = images;
  setup.fonts = fonts;
  setup.timeLimit = 0.25;
  setup.logTag = kind.logTag;
  std::shared_ptr<T> script = made(setup);
  if (!script) return makeFailure(QStringLiteral("- JavaScript could not be started"));
  if (auto error = script->takeError()) return makeFailure(QStringLiteral("- ") + *error);
  if (!script->hasFunction(kind.function)) return makeFailure(kind.missing);
  cache.keep(key, script);
  return script;
}

namespace script {

bool isObject(JSContextRef ctx, JSValueRef v);
// Members of an object a script gave back; none when `owner` is no object or
// the member is of another type. A number must be finite, and is raised to
// `lowest` then lowered to `highest`.
std::optional<double> numberIn(JSContextRef ctx, JSValueRef owner, const char* key,
                               double lowest = -std::numeric_limits<double>::infinity(),
                               double highest = std::numeric_limits<double>::infinity());
std::optional<bool> flagIn(JSContextRef ctx, JSValueRef owner, const char* key);
std::optional<QString> textIn(JSContextRef ctx, JSValueRef owner, const char* key);

}  // namespace script

}  // namespace pellavo
