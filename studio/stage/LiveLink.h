#pragma once
// What the stage reads of the go-live engine: which picture goes out (the
// output format) and the broadcast's phase. Until the go-live engine answers
// through it, the shared link holds the format the stage picked, in memory,
// starting wide, and stays idle.

#include "output/settings/OutputSettings.h"

#include <QObject>

namespace pellavo {

class LiveLink : public QObject {
  Q_OBJECT
 public:
  enum class Phase { starting, idle, live, ending };

  using QObject::QObject;
  static LiveLink& shared();

  virtual OutputFormat format() const { return format_; }
  virtual void setFormat(OutputFormat format);
  virtual Phase phase() const { return phase_; }

 signals:
  void formatChanged();
  void phaseChanged();

 protected:
  // For the engine's own link and for tests.
  void setPhase(Phase phase);

 private:
  OutputFormat format_ = OutputFormat::wide;
  Phase phase_ = Phase::idle;
};

}  // namespace pellavo
