#pragma once
// The general pane's card for the on-device speech model: the switch of
// on-device transcription, where the model stands with the button that gets
// it, stops it or deletes it, the progress of a run, and the model each use
// runs on with its reason, with a larger model offered for files.

#include "app/settings/SettingsBlocks.h"

#include <optional>

class QComboBox;
class QPushButton;

namespace pellavo {

class WhisperModel;

class SpeechModelCard : public SettingsCard {
  Q_OBJECT
 public:
  SpeechModelCard(WhisperModel& model, QWidget* parent = nullptr);

  SettingsToggle* toggle() const { return toggle_; }
  SettingsRow* stateRow() const { return stateRow_; }
  SettingsRow* progressRow() const { return progressRow_; }
  QPushButton* getButton() const { return get_; }
  QPushButton* cancelButton() const { return cancel_; }
  QPushButton* removeButton() const { return remove_; }
  SettingsRow* liveRow() const { return liveRow_; }
  SettingsRow* fileRow() const { return fileRow_; }
  QPushButton* largerButton() const { return larger_; }
  // "Automatic" and the ready models, for each use; a pick is the user's choice and stays.
  QComboBox* livePicker() const { return livePicker_; }
  QComboBox* filePicker() const { return filePicker_; }
  // The model offered for files when it is larger than the ready ones; none when there is nothing larger to offer.
  static std::optional<QString> largerOffer(const WhisperModel& model);

  // The state in the user's words.
  static QString stateText(const WhisperModel& model);
  // The run's figures: megabytes, speed and time left, or the preparation step; empty when idle.
  static QString progressText(const WhisperModel& model, double now);

 private:
  void refresh();

  WhisperModel& model_;
  SettingsToggle* toggle_;
  SettingsRow* stateRow_;
  SettingsRow* progressRow_;
  QPushButton* get_;
  QPushButton* cancel_;
  QPushButton* remove_;
  SettingsRow* liveRow_;
  SettingsRow* fileRow_;
  QPushButton* larger_;
  QComboBox* livePicker_;
  QComboBox* filePicker_;
};

}  // namespace pellavo
