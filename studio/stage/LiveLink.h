#pragma once
// What the stage reads of the go-live engine: which picture goes out (the
// output format) and the broadcast's phase. The go-live engine, which sits
// above the studio, drives the link it is handed (the studio's is one of its
// models): it sets the phase as going live moves on and follows the format
// the stage picks. The link starts with the saved output format; without the
// engine it holds the picked format in memory and stays idle.

#include "output/settings/OutputSettings.h"

#include <QObject>

namespace pellavo {

class Defaults;

class LiveLink : public QObject {
  Q_OBJECT
 public:
  enum class Phase { starting, idle, live, ending };

  // Starts with the output format saved in `defaults`.
  explicit LiveLink(const Defaults& defaults, QObject* parent = nullptr);

  virtual OutputFormat format() const { return format_; }
  virtual void setFormat(OutputFormat format);
  virtual Phase phase() const { return phase_; }
  // Set by the go-live engine (and tests).
  void setPhase(Phase phase);

 signals:
  void formatChanged();
  void phaseChanged();

 private:
  OutputFormat format_;
  Phase phase_ = Phase::idle;
};

}  // namespace pellavo
