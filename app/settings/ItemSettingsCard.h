#pragma once
// The settings of one kit item (a moment, an alert look, a transition…):
// one control per setting, written straight into the item settings store
// under the item's id, plus the sound switch and level for items with sound
// and a return to the package's values. It keeps no copy of the values:
// every control reads the store when it is made.

#include "kits/library/KitSetting.h"

#include <QJsonValue>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class QVBoxLayout;

namespace pellavo {

class ItemSettings;
class Switcher;

class ItemSettingsCard : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    bool hasSound = false;
    bool soundLevel = false;
    bool compact = false;
  };
  // `sw`: the switcher whose scene colours the colour panels offer (none: no scene colours).
  ItemSettingsCard(ItemSettings& store, QString itemID, std::vector<KitSetting> settings, Options options,
                   std::function<void()> changed, Switcher* sw, QWidget* parent = nullptr);

  // The stored forms: none means the key goes and the default shows.
  static std::optional<QJsonValue> storedNumber(const KitSetting& setting, double value);
  static std::optional<QJsonValue> storedColor(const KitSetting& setting, const QColor& color);
  static std::optional<QJsonValue> storedText(const KitSetting& setting, const QString& text);
  static std::optional<QJsonValue> storedSound(bool on);
  static std::optional<QJsonValue> storedLevel(double level);
  // What a control shows for a stored value (undefined when none is stored).
  static double shownNumber(const KitSetting& setting, const QJsonValue& stored);
  static int shownChoice(const KitSetting& setting, const QJsonValue& stored);
  static bool shownToggle(const KitSetting& setting, const QJsonValue& stored);
  static QColor shownColor(const KitSetting& setting, const QJsonValue& stored);
  static QString shownText(const KitSetting& setting, const QJsonValue& stored);
  // "#RRGGBB", components rounded half away from zero.
  static QString colorText(const QColor& color);
  // The text a text setting keeps: at most `max` characters as the user sees them, on one line unless `lines`.
  static QString limitedText(const KitSetting& setting, const QString& text);
  // The value beside a slider: two decimals at most.
  static QString numberText(double value);

  // Writes one value of a setting (by its id) as the controls do.
  void write(const QString& key, const std::optional<QJsonValue>& value, bool redraw);
  void resetAll();
  bool showsReset() const { return reset_ != nullptr; }
  bool showsSoundRows() const { return sound_ != nullptr; }
  bool showsLevel() const { return level_ != nullptr; }
  QWidget* controlFor(const QString& settingID) const;

 private:
  void build();
  QJsonValue stored(const QString& key) const;
  QWidget* makeControl(const KitSetting& setting, QWidget* parent);

  ItemSettings& store_;
  QString itemID_;
  std::vector<KitSetting> settings_;
  Options options_;
  std::function<void()> changed_;
  Switcher* sw_;
  QVBoxLayout* column_;
  QWidget* body_ = nullptr;
  QWidget* reset_ = nullptr;
  QWidget* sound_ = nullptr;
  QWidget* level_ = nullptr;
  std::map<QString, QWidget*> controls_;
  bool colourOpen_ = false;
};

}  // namespace pellavo
