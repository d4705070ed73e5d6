#pragma once
// What the mixer uses of the audio/video sync measurement: the phase of a
// measurement, the camera it compares against, the lip check setting and a
// suggestion to run the test. The measurement itself is not part of this
// build: nothing ever suggests a test and nothing listens, so the phase moves
// only when it is set (the clap demo of the snapshots sets it).

#include <QObject>
#include <QString>

#include <optional>
#include <variant>

namespace pellavo {

class AVSyncCenter : public QObject {
  Q_OBJECT
 public:
  struct Result {
    double ms = 0;
    double before = 0;
    double after = 0;
    bool operator==(const Result&) const = default;
  };
  struct Idle {
    bool operator==(const Idle&) const = default;
  };
  struct Listening {
    int claps = 0;
    bool operator==(const Listening&) const = default;
  };
  struct Done {
    Result result;
    bool operator==(const Done&) const = default;
  };
  struct Failed {
    QString text;
    bool operator==(const Failed&) const = default;
  };
  using Phase = std::variant<Idle, Listening, Done, Failed>;

  static AVSyncCenter& shared();

  const Phase& phase() const { return phase_; }
  void setPhase(const Phase& phase);
  const std::optional<QString>& cameraID() const { return cameraID_; }
  void setCameraID(const std::optional<QString>& id);
  // The lip check; every assignment is saved as "avsync.lips".
  bool watch() const { return watch_; }
  void setWatch(bool on);
  const std::optional<QString>& suggestion() const { return suggestion_; }
  void cancel();

 signals:
  void phaseChanged();
  void cameraIDChanged();
  void watchChanged();
  void suggestionChanged();

 private:
  AVSyncCenter();
  Phase phase_ = Idle{};
  std::optional<QString> cameraID_;
  bool watch_ = false;
  std::optional<QString> suggestion_;
};

}  // namespace pellavo
