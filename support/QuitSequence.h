#pragma once
// The one way the studio ends. Every way out (the menu's quit, the last
// window's close, SIGTERM and SIGINT, the session's end) asks this sequence.
// A quit the user asked for first goes through the questions, any of which
// may keep the studio running (a broadcast asks before it ends, as its own
// end button does); a signal or the session's end asks nobody. Then the
// steps run one after the other in the order of their ranks (the broadcast
// ends, the recording finishes its file, long tasks end with their child
// processes), and only then does the event loop end.
//
// The quit stays bounded: each step gets its share (kStepSeconds unless it
// says otherwise), after which the next one runs with the late one left
// behind, and from the first step on a watchdog (armed by the studio) ends
// the process after kWatchdogSeconds, whatever still holds it: a hung
// encoder, a thread that a destructor waits for.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QTimer;

namespace pellavo {

class QuitSequence : public QObject {
  Q_OBJECT

 public:
  enum class Way {
    user,    // the menu or a window's close: the questions are asked
    system,  // a signal or the session's end: nobody is there to answer
  };
  using Answer = std::function<void(bool quit)>;
  // Calls its answer once, at once or later (after a dialog).
  using Question = std::function<void(Answer answer)>;
  using Done = std::function<void()>;
  // Runs on the main thread and calls `done` once its work has ended.
  using Step = std::function<void(Done done)>;

  // The order of the steps; equal ranks run in the order they were added.
  static constexpr int kBroadcastRank = 100;  // first: it also ends the take that shares its encoder
  static constexpr int kRecordingRank = 200;
  static constexpr int kTasksRank = 300;  // long tasks and the processes they started

  // A step's share: a relaunching installer stops waiting for the old
  // studio after 3 s, and a take's file closes well within that.
  static constexpr double kStepSeconds = 3.0;
  // Past every step's share together, with room for the teardown after them.
  static constexpr double kWatchdogSeconds = 30.0;

  // Process-wide: the quit sequence: the process quits once, and every area adds its step to it.
  static QuitSequence& shared();
  QuitSequence();
  ~QuitSequence() override;

  void addQuestion(QString name, Question question);
  // `seconds`: the step's share before the next one runs without it.
  void addStep(int rank, QString name, Step step, double seconds = kStepSeconds);
  // The names of the steps added, in the order they were added.
  QStringList stepNames() const;
  // The studio's process, not a test's, is ended by the watchdog.
  void armWatchdog(double seconds) { watchdogSeconds_ = seconds; }

  // Starts the quit; a second request while one runs does nothing, except
  // that a system request cuts a user's open question short.
  void request(Way way);
  // The questions are open or the steps are running.
  bool inProgress() const { return state_ == State::asking || state_ == State::running; }
  // The steps have all run (or the time ran out): the studio may close.
  bool finished() const { return state_ == State::finished; }
  // For an end that came some other way (the event loop was ended from
  // outside): runs the steps not run yet at once, in a local event loop, with
  // the same limits. Asks nothing.
  void finishNow();

 signals:
  // The user answered no: the studio goes on.
  void declined();
  // The steps are over; the event loop is asked to end next.
  void ended();

 private:
  enum class State { idle, asking, running, finished };
  struct Entry {
    int rank = 0;
    QString name;
    Step step;
    double seconds = kStepSeconds;
  };

  void ask(size_t index);
  void run();
  void runStep(size_t index);
  void end();
  void startWatchdog();

  std::vector<std::pair<QString, Question>> questions_;
  std::vector<Entry> steps_;
  State state_ = State::idle;
  // A callback that comes back after its round was overtaken does nothing.
  int round_ = 0;
  size_t next_ = 0;
  QTimer* deadline_ = nullptr;
  double watchdogSeconds_ = 0;
  bool watchdogStarted_ = false;
  // Off once the loop has ended from outside: nothing is left to quit.
  bool quitLoop_ = true;
};

}  // namespace pellavo
