#pragma once
// The adjustable settings a kit item offers its user (a strength, a colour, a
// switch, a choice, a line of text): reading and checking the document's
// "settings" list, where each lands in the sixteen numbers kit shaders get
// (`s.v[0]` … `s.v[15]`), the text a text setting says, and what a moment's
// settings drive. Pure functions of their inputs; any thread.

#include "kits/validation/KitReport.h"
#include "engine/model/values/KitTextValue.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <array>
#include <optional>
#include <set>
#include <variant>
#include <vector>

namespace pellavo {

struct KitDrive {
  QString target;
  std::optional<std::vector<double>> values;  // a choice's factor per option
  bool operator==(const KitDrive&) const = default;

  struct Target {
    QString group;  // "emitters" or "sprites"
    std::optional<int> index;
    QString property;
    bool operator==(const Target&) const = default;
  };
  // The largest factor a drive may apply (a flash only weakens: 1).
  static constexpr double kMaxFactor = 4;
  // The whole-picture numbers a setting may drive, then the voice's.
  static const QStringList& numberTargets();
  static const QStringList& voiceTargets();

  // "emitters.rate", "sprites[3].tint": group, optional index 0…9, property.
  static std::optional<Target> parseTarget(const QString& text);
};

// The set vector kit shaders receive.
using KitSet = std::array<float, 16>;

struct KitSetting {
  struct Slider {
    double min = 0, max = 1;
    bool operator==(const Slider&) const = default;
  };
  struct Choice {
    QStringList options;
    bool operator==(const Choice&) const = default;
  };
  struct Text {
    int max = 24;
    bool upper = false;
    QString font = QStringLiteral("AvenirNext-Bold");
    double size = 0.06;
    bool sceneWhenEmpty = false;
    bool operator==(const Text&) const = default;
  };
  struct Color {
    bool operator==(const Color&) const = default;
  };
  struct Toggle {
    bool operator==(const Toggle&) const = default;
  };
  using Kind = std::variant<Slider, Choice, Text, Color, Toggle>;
  using TextValue = KitTextValue;

  // Which moment is being read: its track names, counts and what it has.
  struct Moment {
    std::set<QString> tracks;
    int emitters = 0;
    int sprites = 0;
    bool hasText = false;
    bool hasTint = false;
    bool hasVoice = false;
  };

  // How one kind of item reads its settings.
  struct Limits {
    bool allowText = false;
    int maxTextSettings = 1;
    int singleLineLimit = 32;
    int multiLineLimit = 0;
    int maxSettings = 8;
    bool skipVectorCheck = false;

    static Limits moment() { return {true, 1, 32, 0, 8, false}; }
    static Limits transition() { return {true, 1, 32, 0, 8, false}; }
    static Limits interaction() { return {true, 4, 160, 12000, 8, false}; }
    static Limits alert() { return {true, 4, 80, 0, 16, true}; }
    static Limits chatLook() { return {true, 4, 80, 0, 16, true}; }
    // Backgrounds, lenses and the diagnostic modes.
    static Limits plain() { return {}; }
  };

  QString id;
  QString name;
  Kind kind = Slider{};
  double number = 0;
  QString color = QStringLiteral("#FFFFFF");
  int slot = 0;
  QString string;
  bool lines = false;
  QString note;
  std::vector<KitDrive> drives;

  bool operator==(const KitSetting&) const = default;

  int slotCount() const { return std::holds_alternative<Color>(kind) ? 3 : 1; }
  bool isColor() const { return std::holds_alternative<Color>(kind); }

  // Reads "settings" of an item document; findings go into the object's
  // report. Settings that produced findings are returned too, in document order.
  static std::vector<KitSetting> validate(KitObject& object, const std::optional<Moment>& moment, const Limits& limits);
  // The drives of one setting of a moment; `settingObject` has "drives".
  static std::vector<KitDrive> readDrives(KitObject& settingObject, const KitSetting& setting, const Moment& moment);

  // The sixteen numbers for the user's values (setting id → number or text);
  // missing or mistyped values take the defaults.
  static KitSet shaderValues(const std::vector<KitSetting>& settings, const QJsonObject& values);
  static std::optional<TextValue> currentText(const KitSetting& setting, const QJsonObject& values);
  // currentText of the first text setting.
  static std::optional<TextValue> textValue(const std::vector<KitSetting>& settings, const QJsonObject& values);

  // Where each setting lands, for the kit tool server's replies.
  static QString summary(const std::vector<KitSetting>& settings);
  // At most eight single-entry value sets that the transition check renders.
  static std::vector<QJsonObject> variations(const std::vector<KitSetting>& settings);
  // One text per entry of a value table: the setting id, " = " and the value
  // (numbers in their shortest form), in the table's order.
  static QStringList variantLabel(const QJsonObject& values);
};

// The font check of text settings: the PostScript and family names of the
// font the system would draw `name` with. Tests and headless checks may
// install their own.
struct FontMatch {
  QString postScriptName;
  QString family;
};
FontMatch matchFont(const QString& name);

// What a kit's script is handed for its settings: each stored value of the
// setting's type, else its default; a switch as a flag, on above 0.5.
QVariantMap kitSettingValues(const std::vector<KitSetting>& settings, const QJsonObject& stored);

}  // namespace pellavo
