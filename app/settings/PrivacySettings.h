#pragma once
// The privacy pane: whether the cameras may run and sleep when unused,
// whether the studio's windows appear in screen shares, the secret guard with
// its strict mode and always-hide words, and what happens to crash reports.

#include <QStringList>
#include <QWidget>

class QComboBox;

namespace pellavo {

struct SettingsServices;
class SettingsCard;
class SettingsField;
class SettingsToggle;
class Switcher;

// The words field's text split at commas, empty pieces dropped.
QStringList splitGuardWords(const QString& text);

class PrivacySettings : public QWidget {
  Q_OBJECT
 public:
  PrivacySettings(Switcher& sw, SettingsServices& neighbours, QWidget* parent = nullptr);

  SettingsToggle* camerasToggle() const { return cameras_; }
  SettingsToggle* sleepToggle() const { return sleep_; }
  SettingsToggle* shareToggle() const { return share_; }
  SettingsToggle* guardToggle() const { return guard_; }
  SettingsToggle* strictToggle() const { return strict_; }
  SettingsCard* wordsCard() const { return wordsCard_; }
  SettingsField* wordsField() const { return words_; }
  QComboBox* crashPicker() const { return crash_; }
  // Hands the field's words to the guard and shows what it kept.
  void commitWords();

 private:
  void refreshGuard();

  Switcher& sw_;
  SettingsServices& n_;
  bool enabled_;
  bool strictOn_;
  SettingsToggle* cameras_;
  SettingsToggle* sleep_;
  SettingsToggle* share_;
  SettingsToggle* guard_;
  SettingsToggle* strict_;
  SettingsCard* wordsCard_;
  SettingsField* words_;
  QComboBox* crash_;
};

}  // namespace pellavo
