#pragma once
// The start task's launch options: keys of the UI snapshot harness applied in
// one fixed order. In ordinary use there are none and nothing here runs.

#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace pellavo {

class Switcher;

// What the options reach outside the switcher; tests record the calls.
class LaunchActions {
 public:
  virtual ~LaunchActions() = default;
  virtual void setLightAppearance(bool light) = 0;
  // Runs `step` on the main thread `seconds` from now.
  virtual void after(double seconds, std::function<void()> step) = 0;
  virtual void openEditorWindow() = 0;
  virtual void log(const QString& line) = 0;

  // The local recorder; null while this build has none.
  class Recorder {
   public:
    virtual ~Recorder() = default;
    virtual void startRecording() = 0;
    virtual void stop() = 0;
    virtual bool isRecording() const = 0;
  };
  virtual Recorder* recorder() { return nullptr; }
};

// Applies `options` in their order. Keys whose service this build lacks log
// "[deneme] <key>: bu sürümde yok" and are skipped.
void applyLaunchOptions(const QHash<QString, QString>& options, Switcher& sw, LaunchActions& actions);

// "a-b": two numbers with b later than a, else nothing.
std::optional<std::pair<double, double>> timePair(const QString& value);

// The measured recording: starts at a seconds and stops at b. The start mark
// says when nothing records afterwards, so a log read later never shows a
// recording that did not happen.
void runMeasuredRecording(double a, double b, LaunchActions& actions);

// The guided tour: 6 s, then two rounds of scenes, editor (with scenes), stage, 3 s apart.
void runTour(Switcher& sw, LaunchActions& actions);

}  // namespace pellavo
