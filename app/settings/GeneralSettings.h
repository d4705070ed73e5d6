#pragma once
// The general pane: the interface language, which takes effect at the next
// start, and the launch film with its sound and a replay.

#include <QWidget>

class QComboBox;
class QPushButton;

namespace pellavo {

struct SettingsServices;
class SettingsCard;
class SettingsRow;
class SettingsToggle;

class GeneralSettings : public QWidget {
  Q_OBJECT
 public:
  GeneralSettings(SettingsServices& neighbours, QWidget* parent = nullptr);

  // The language chosen in the picker: "en" or "tr".
  QString language() const { return language_; }
  void chooseLanguage(const QString& code);

  SettingsRow* languageRow() const { return languageRow_; }
  QPushButton* restartButton() const { return restart_; }
  QComboBox* languagePicker() const { return picker_; }
  SettingsCard* filmCard() const { return filmCard_; }
  SettingsToggle* filmToggle() const { return film_; }
  SettingsToggle* soundToggle() const { return sound_; }
  SettingsRow* previewRow() const { return preview_; }
  QPushButton* playButton() const { return play_; }

 private:
  void refresh();

  SettingsServices& n_;
  QString language_;
  SettingsRow* languageRow_;
  QPushButton* restart_;
  QComboBox* picker_;
  SettingsCard* filmCard_;
  SettingsToggle* film_;
  SettingsToggle* sound_;
  SettingsRow* preview_;
  QPushButton* play_;
};

}  // namespace pellavo
