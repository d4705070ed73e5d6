#pragma once
// One mixer channel: an input device, the system sound, a source's sound (a
// camera) or a remote guest. Observed by the mixer views; main thread only.

#include "audio/devices/AudioInput.h"
#include "audio/engine/ChannelSettings.h"
#include "audio/guestline/GuestLine.h"

#include <QObject>
#include <QString>

#include <memory>

namespace pellavo {

class AudioChannel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
  Q_PROPERTY(int inputCount READ inputCount WRITE setInputCount NOTIFY inputCountChanged)
  Q_PROPERTY(bool available READ available WRITE setAvailable NOTIFY availableChanged)
  Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
  Q_PROPERTY(pellavo::ChannelSettings settings READ settings WRITE setSettings NOTIFY settingsChanged)
  Q_PROPERTY(bool solo READ solo WRITE setSolo NOTIFY soloChanged)
  Q_PROPERTY(float reductionDb READ reductionDb WRITE setReductionDb NOTIFY reductionDbChanged)
  Q_PROPERTY(bool gateOpen READ gateOpen WRITE setGateOpen NOTIFY gateOpenChanged)

 public:
  AudioChannel(QString id, std::shared_ptr<AudioInput> input, QObject* parent = nullptr);

  const QString id;
  bool isSystem = false;
  bool isExternal = false;            // a source's sound, pushed by the source
  std::shared_ptr<AudioInput> input;  // processor and ring
  std::shared_ptr<GuestLine> guest;   // guest channels only
  float peakDb = -90;                 // polled by the views, not observed

  QString name() const { return name_; }
  void setName(const QString& v);
  int inputCount() const { return inputCount_; }
  void setInputCount(int v);
  bool available() const { return available_; }
  void setAvailable(bool v);
  bool running() const { return running_; }
  void setRunning(bool v);
  const ChannelSettings& settings() const { return settings_; }
  // Every assignment pushes the settings into the processor.
  void setSettings(const ChannelSettings& v);
  bool solo() const { return solo_; }
  void setSolo(bool v);
  float reductionDb() const { return reductionDb_; }
  void setReductionDb(float v);
  bool gateOpen() const { return gateOpen_; }
  void setGateOpen(bool v);

  // Copies the settings into the input's processor and channel selection.
  void pushSettings();
  bool isDevice() const { return !isSystem && !isExternal && !guest; }
  // The newest peak for a meter: a relaxed read of the processor's own value
  // while the input runs, else the stored `peakDb` (demo rows keep theirs).
  float liveLevelDb() const;

 signals:
  void nameChanged();
  void inputCountChanged();
  void availableChanged();
  void runningChanged();
  void settingsChanged();
  void soloChanged();
  void reductionDbChanged();
  void gateOpenChanged();

 private:
  QString name_;
  int inputCount_ = 2;
  bool available_ = true;
  bool running_ = false;
  ChannelSettings settings_;
  bool solo_ = false;
  float reductionDb_ = 0;
  bool gateOpen_ = true;
};

}  // namespace pellavo
