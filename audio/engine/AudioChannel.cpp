/*
 * Holds one channel's state and carries its settings to the audio input it shares with its source.
 * Setters signal real changes only. Settings are copied field by field into the input's processor,
 * and the level comes back from there for the meters.
 */
#include "audio/engine/AudioChannel.h"

namespace pellavo {

AudioChannel::AudioChannel(QString channelID, std::shared_ptr<AudioInput> channelInput, QObject* parent)
    : QObject(parent), id(std::move(channelID)), input(std::move(channelInput)) {}

// Takes the value by the field's own type and stays silent when it is unchanged.
#define PELLAVO_SETTER(setter, field, signal) \
  void AudioChannel::setter(decltype(field) v) { \
    if (field == v) return;                       \
    field = v;                                    \
    emit signal();                                \
  }

void AudioChannel::setName(const QString& v) {
  if (name_ == v) return;
  name_ = v;
  emit nameChanged();
}
PELLAVO_SETTER(setInputCount, inputCount_, inputCountChanged)
PELLAVO_SETTER(setAvailable, available_, availableChanged)
PELLAVO_SETTER(setRunning, running_, runningChanged)
PELLAVO_SETTER(setSolo, solo_, soloChanged)
PELLAVO_SETTER(setReductionDb, reductionDb_, reductionDbChanged)
PELLAVO_SETTER(setGateOpen, gateOpen_, gateOpenChanged)
#undef PELLAVO_SETTER

void AudioChannel::setSettings(const ChannelSettings& v) {
  // Pushed even when equal, since a new channel's processor needs its values although they may
  // match the defaults.
  const bool changed = !(settings_ == v);
  settings_ = v;
  pushSettings();
  if (changed) emit settingsChanged();
}

void AudioChannel::pushSettings() {
  ChannelProcessor& p = input->processor;
  const ChannelSettings& s = settings_;
  p.gainDb = s.gainDb;
  p.pan = s.pan;
  p.muted = s.muted;
  p.lowCut = s.lowCut;
  p.lowCutHz = s.lowCutHz;
  p.gate = s.gate;
  p.gateDb = s.gateDb;
  p.comp = s.comp;
  p.compDb = s.compDb;
  p.compRatio = s.compRatio;
  // Mode 0 gives monoSource -1 and firstChannel 0; mode 1 gives 0 and 0; mode 2 gives 0 and 1.
  p.monoSource = s.inputMode == 0 ? -1 : 0;
  input->firstChannel = s.inputMode == 2 ? 1 : 0;
}

float AudioChannel::liveLevelDb() const {
  // A device channel whose device input is not open (a demo row) has no
  // processor level; system sound, guests and sources are fed from outside.
  if (!running_ || !input || (isDevice() && !input->isRunning())) return peakDb;
  return input->processor.peakDb.load(std::memory_order_relaxed);
}

}  // namespace pellavo
