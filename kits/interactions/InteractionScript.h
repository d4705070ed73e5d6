#pragma once
// The JavaScript machine of one interaction run: its own engine context with
// a time limit on every entry, the prelude `S`, the native bridge `__n`, a
// seeded Math.random, and what the script asked for during one cycle (chat
// lines, moments, a platform poll, sounds, the end of the run) with the first
// error it raised. It never draws, plays or sends anything itself.
//
// Not thread-safe: one owner thread or serial queue at a time. The bridge and
// the exception handler hold the script weakly, so a context that outlives
// its script does nothing.

#include "kits/interactions/InteractionNode.h"
#include "kits/interactions/InteractionSimulator.h"
#include "kits/scripthost/three/ThreeLayer.h"
#include "platform/script/ScriptVM.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::interaction {

class InteractionScript : public std::enable_shared_from_this<InteractionScript> {
 public:
  static constexpr qsizetype kMaxSource = 300000;
  static constexpr double kTimeLimit = 0.25;
  static constexpr double kThreeTimeLimit = 4.0;
  static constexpr int kMaxNodes = 400;
  static constexpr qsizetype kMaxSaysPerCall = 3;

  struct Poll {
    QString title;
    QStringList choices;
    qint64 seconds = 120;
    bool operator==(const Poll&) const = default;
  };
  struct Sound {
    QString kind;  // "once", "on", "off", "stop"
    QString name;
    bool operator==(const Sound&) const = default;
  };
  struct View {
    std::vector<InteractionNode> nodes;
    QVariantMap data;
  };

  // None when the source is too long or the machine (with its time limit)
  // cannot be made. `three`: the item asks for a 3D layer, made with `setup`
  // (no files, no store key, no downloads when absent) before the source runs.
  static std::shared_ptr<InteractionScript> create(const QString& source, const QString& language, uint64_t seed,
                                                   bool three = false,
                                                   std::optional<pellavo::three::ThreeLayer::Setup> setup = std::nullopt);
  ~InteractionScript();
  InteractionScript(const InteractionScript&) = delete;
  InteractionScript& operator=(const InteractionScript&) = delete;

  std::optional<QString> lastError;
  // The 3D layer of a 3D item; none for 2D items and when 3D cannot start.
  std::shared_ptr<pellavo::three::ThreeLayer> three;
  SeededRandom rng;
  QStringList said;
  QStringList moments;
  bool ended = false;
  std::vector<Poll> polls;
  bool endPolls = false;
  std::vector<Sound> sounds;
  std::function<QString(const QString&)> clean = [](const QString& s) { return s; };
  double time = 0;

  std::optional<QString> takeError() {
    auto e = std::move(lastError);
    lastError.reset();
    return e;
  }
  void resetOutputs();
  // Sets `time` and the script's S.time.
  void setTime(double seconds);
  // Runs the global function `name` when it is one; false otherwise.
  bool call(const QString& name, const QVariantList& args);
  bool hasFunction(const QString& name);
  // view(box) converted; none when the call failed or gave no object.
  std::optional<View> view(double w, double h, const QString& at);
  // The current audio analysis as S.audio.
  void setAudio(double level, double onset, const std::vector<double>& bands, const std::vector<double>& spectrum);
  // Evaluates a statement in the script's context (errors are recorded).
  void evaluate(const QString& source);

  // Bridge entry points (public for the native trampolines).
  void bridgeSay(const QString& text);
  void bridgeMoment(const QString& id);
  void bridgePoll(const QString& title, const QStringList& choices, double seconds);
  void bridgeSound(const QString& kind, const QString& name);

 private:
  InteractionScript() = default;
  bool boot(const QString& source, const QString& language, uint64_t seed, bool wantsThree,
            std::optional<pellavo::three::ThreeLayer::Setup> setup);
  void recordError(JSValueRef exception);
  JSValueRef toScript(const QVariant& value);
  JSValueRef functionNamed(const QString& name);

  std::unique_ptr<script::ScriptVM> vm_;
};

// "S.time = <t>;" with the shortest decimal that reads back exactly (0 when not finite).
QString scriptTimeStatement(double seconds);

}  // namespace pellavo::interaction
