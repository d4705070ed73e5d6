// What a moment's settings may drive, and the checks of each drive.

#include "kits/library/KitSetting.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <cmath>

namespace pellavo {

namespace {

// The tints of emitters and sprites are missing here because they can carry an index; they go
// through parseTarget instead.
const QStringList kColorTargets{"tint", "text.color", "text.outline"};
const QStringList& kNumberTargets = KitDrive::numberTargets();
const QStringList& kVoiceTargets = KitDrive::voiceTargets();
// `tint` is left out of both property lists, as it takes a color and is tested apart from them.
const QStringList kEmitterProperties{"rate", "size", "speed", "gravity", "spin", "opacity"};
const QStringList kSpriteProperties{"size", "opacity"};

const QString kColorsOnly =
    QStringLiteral("a color setting drives only colors (tint, text.color, text.outline, emitters.tint, sprites.tint)");

QString takesColor(const QString& target) { return QStringLiteral("\"%1\" takes a color setting").arg(target); }

QString notInMoment(const QString& target) {
  return QStringLiteral("the moment has no %1: add that track, emitter, sprite, text or voice first").arg(target);
}

QString notATarget(const QString& target) {
  return QStringLiteral(
             "\"%1\" is not a target. Numbers: zoom, shake, rotate, gray, tintAmount, flash, split, vignette, bars, dim, "
             "blur, textAlpha, textScale, shader.amount, voice.pitch, voice.robot, voice.echo, emitters.{rate, size, "
             "speed, gravity, spin, opacity}, sprites.{size, opacity}. Colors: tint, text.color, text.outline, "
             "emitters.tint, sprites.tint. One emitter or sprite: emitters[0].rate")
      .arg(target);
}

// The first problem of `target` for this setting in this moment, if any.
std::optional<QString> targetProblem(const QString& target, const KitSetting& setting, const KitSetting::Moment& m) {
  // In each branch a missing track is reported before a wrong kind of setting: a color setting on
  // `zoom` in a moment without zoom is told to add the track first.
  if (kColorTargets.contains(target)) {
    const bool available = target == QLatin1String("tint") ? m.hasTint : m.hasText;
    if (!available) return notInMoment(target);
    if (!setting.isColor()) return takesColor(target);
    return std::nullopt;
  }
  if (kNumberTargets.contains(target) || kVoiceTargets.contains(target)) {
    bool available;
    // Most number targets are tracks under their own name. The exceptions are the voice targets,
    // the two that start with "text", and shader.amount, which needs the track called "fx".
    if (kVoiceTargets.contains(target)) available = m.hasVoice;
    else if (target.startsWith(QLatin1String("text"))) available = m.hasText;
    else if (target == QLatin1String("shader.amount")) available = m.tracks.count(QStringLiteral("fx")) > 0;
    else available = m.tracks.count(target) > 0;
    if (!available) return notInMoment(target);
    if (setting.isColor()) return kColorsOnly;
    return std::nullopt;
  }
  // What is left must be an emitter or sprite target. Parsing accepts any lowercase property, so
  // the property is checked against its group's list here.
  const auto parsed = KitDrive::parseTarget(target);
  const bool tint = parsed && parsed->property == QLatin1String("tint");
  if (!parsed || (!tint && !(parsed->group == QLatin1String("emitters") ? kEmitterProperties : kSpriteProperties)
                               .contains(parsed->property)))
    return notATarget(target);
  const int count = parsed->group == QLatin1String("emitters") ? m.emitters : m.sprites;
  // The index counts from zero, so emitters[2] needs at least three emitters. Without an index 0
  // is tested, which fails only when the group is empty.
  if (parsed->index.value_or(0) >= count) return notInMoment(target);
  if (tint && !setting.isColor()) return takesColor(target);
  if (!tint && setting.isColor()) return kColorsOnly;
  return std::nullopt;
}

}  // namespace

const QStringList& KitDrive::numberTargets() {
  // A function static is built on first use, so the references at the top of the file can bind to
  // it whatever the order of initialization.
  static const QStringList targets{"zoom",     "shake", "rotate", "gray", "tintAmount", "flash",     "split",
                                   "vignette", "bars",  "dim",    "blur", "textAlpha",  "textScale", "shader.amount"};
  return targets;
}

const QStringList& KitDrive::voiceTargets() {
  static const QStringList targets{"voice.pitch", "voice.robot", "voice.echo"};
  return targets;
}

std::optional<KitDrive::Target> KitDrive::parseTarget(const QString& text) {
  // The index is one digit: "emitters[0].rate" gives group emitters, index 0 and property rate,
  // while "emitters[10].rate" does not match at all.
  static const QRegularExpression pattern(QStringLiteral("^(emitters|sprites)(?:\\[(\\d)\\])?\\.([a-z]+)$"));
  const auto m = pattern.match(text);
  if (!m.hasMatch()) return std::nullopt;
  Target t{m.captured(1), std::nullopt, m.captured(3)};
  // Without brackets the index stays unset, which keeps "emitters.rate" distinct from
  // "emitters[0].rate".
  if (m.hasCaptured(2) && !m.captured(2).isEmpty()) t.index = m.captured(2).toInt();
  return t;
}

// Reports each bad entry under its own path and goes on with the next. The result can therefore be
// shorter than the list, and only the report tells that something was refused.
std::vector<KitDrive> KitSetting::readDrives(KitObject& o, const KitSetting& setting, const Moment& moment) {
  KitReport& report = o.report();
  const QJsonValue list = o.value("drives").value_or(QJsonValue());
  // A missing key arrives here as null and fails as any other value that is not a list.
  if (!list.isArray() || list.toArray().isEmpty() || list.toArray().size() > 8) {
    KitObject::error(report, o.childPath("drives"), QStringLiteral("a list of 1 to 8 targets, like [\"zoom\", \"emitters.rate\"]"));
    return {};
  }
  const QJsonArray array = list.toArray();
  // At most one of these two is set. Both are null for other kinds, such as a color.
  const auto* choice = std::get_if<Choice>(&setting.kind);
  const auto* slider = std::get_if<Slider>(&setting.kind);
  std::vector<KitDrive> out;
  for (qsizetype i = 0; i < array.size(); ++i) {
    const QString path = o.childPath(QStringLiteral("drives[%1]").arg(i));
    auto problem = [&](const QString& message) { KitObject::error(report, path, message); };
    QString target;
    bool valuesGiven = false;
    // Stays none both when `values` is missing and when it is malformed; valuesGiven tells the two
    // apart, so settings that take no values can refuse even a malformed one.
    std::optional<std::vector<double>> values;  // none when given but not a list of numbers
    if (array[i].isString()) {
      target = array[i].toString();
    } else if (array[i].isObject() && array[i].toObject().value("target").isString()) {
      const QJsonObject d = array[i].toObject();
      target = d.value("target").toString();
      for (auto it = d.begin(); it != d.end(); ++it) {
        if (it.key() == QLatin1String("target") || it.key() == QLatin1String("values")) continue;
        problem(QStringLiteral("unknown key \"%1\"; a drive is a target name or {\"target\", \"values\"}").arg(it.key()));
        // One unknown key is reported per entry. This leaves only the key loop, so the drive is
        // still checked and may still be kept.
        break;
      }
      const QJsonValue v = d.value("values");
      // An explicit null counts as not given.
      if (!v.isUndefined() && !v.isNull()) {
        valuesGiven = true;
        if (v.isArray()) {
          std::vector<double> numbers;
          for (const QJsonValue& n : v.toArray())
            if (n.isDouble() && std::isfinite(n.toDouble())) numbers.push_back(n.toDouble());
          // Equal sizes mean that every element was a finite number. [1, "x", 2] yields two
          // numbers for three elements, so `values` stays none.
          if (numbers.size() == static_cast<size_t>(v.toArray().size())) values = std::move(numbers);
        }
      }
    } else {
      problem(QStringLiteral("a target name like \"zoom\", or {\"target\": \"emitters.rate\", \"values\": [0.5, 1, 2]}"));
      continue;
    }

    if (auto p = targetProblem(target, setting, moment)) {
      problem(*p);
      continue;
    }
    // Compares the exact text with the drives accepted so far. "emitters.rate" and
    // "emitters[0].rate" can stand side by side, and a target refused earlier does not count as
    // listed.
    if (std::any_of(out.begin(), out.end(), [&](const KitDrive& d) { return d.target == target; })) {
      problem(QStringLiteral("\"%1\" is listed twice").arg(target));
      continue;
    }
    const bool flash = target == QLatin1String("flash");
    // The upper bound for each factor, used for a choice's values and a slider's range alike. For
    // flash it is 1, so a factor of 1.2 is refused there.
    const double limit = flash ? 1 : KitDrive::kMaxFactor;
    const QString weaker = flash ? QStringLiteral(" (a flash can only be made weaker)") : QString();
    bool ok = true;
    if (setting.isColor()) {
      if (valuesGiven) {
        problem(QStringLiteral("`values` is only for a choice setting"));
        ok = false;
      }
    } else if (choice && !choice->options.isEmpty()) {
      // One factor per option, in number: three options need exactly three values. A choice
      // without options does not come here but is treated below like a setting without values.
      const auto count = choice->options.size();
      if (!values || static_cast<qsizetype>(values->size()) != count) {
        problem(QStringLiteral("a choice needs {\"target\": \"%1\", \"values\": [one factor per option]} (%2 numbers)")
                    .arg(target)
                    .arg(count));
        ok = false;
      } else if (std::any_of(values->begin(), values->end(), [&](double v) { return v < 0 || v > limit; })) {
        problem(QStringLiteral("each factor must be 0…%1").arg(kitNumberText(limit)) + weaker);
        ok = false;
      }
    } else {
      if (valuesGiven) {
        problem(QStringLiteral("`values` is only for a choice setting; a slider's own value is the factor"));
        ok = false;
      }
      // The whole range is checked, not the current value: a slider from 0 to 1.5 cannot drive
      // flash, since its upper end passes 1. Settings that are not sliders skip this.
      if (slider && (slider->min < 0 || slider->max > limit)) {
        problem(QStringLiteral("the slider's value multiplies %1, so its min…max must stay inside 0…%2")
                    .arg(target, kitNumberText(limit)) +
                weaker + QStringLiteral(" (1 = as you wrote it)"));
        ok = false;
      }
    }
    // Checked only now, so a slider with both given values and a bad range gets both messages.
    if (!ok) continue;
    // For a choice with options the count check above has made sure that `values` is set. Every
    // other kind stores none.
    out.push_back(KitDrive{target, choice && !choice->options.isEmpty() ? values : std::nullopt});
  }
  return out;
}

}  // namespace pellavo
