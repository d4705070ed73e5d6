#pragma once
// What the rail reads beside the switcher: the broadcast phase and start, the
// master mute and level, and which settings pane needs the user. Each base
// form is the absent service: idle with no start, not muted, silent, nothing
// waiting.

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

namespace pellavo {

enum class RailPhase { idle, starting, live, ending };

class RailSources : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual RailPhase phase() const { return RailPhase::idle; }
  virtual std::optional<QDateTime> startedAt() const { return std::nullopt; }
  // The clock the start is read against, the one the go-live window's own
  // on-air clock reads, so that both show the same second.
  virtual QDateTime now() const { return QDateTime::currentDateTimeUtc(); }
  virtual bool masterMuted() const { return false; }
  virtual float masterPeakDb() const { return -90; }
  // The first settings pane, in pane order, that carries an attention text.
  struct Attention {
    QString pane;
    QString text;
  };
  virtual std::optional<Attention> settingsAttention() const { return std::nullopt; }
  virtual QString settingsPane() const { return {}; }
  virtual void setSettingsPane(const QString&) {}
 signals:
  void changed();
};

}  // namespace pellavo
