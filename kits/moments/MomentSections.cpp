// The shader, sound, voice and settings sections of a moment document, and
// their checks against each other and the rest of the moment.

#include "kits/moments/Moment.h"

#include "kits/shader/KitShader.h"
#include "kits/validation/AssetNames.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

QString sectionQuoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

QString cannotCheck(const QString& name) {
  return QStringLiteral("cannot check that ") + sectionQuoted(name) + QStringLiteral(" exists without a draft_id");
}

// Turns one asset name into a clip. Each failure is reported here, at the asset's path, and gives
// nullopt, so callers need no message of their own. `n` is the layer's index, or 0 for a sound
// given without layers.
std::optional<Clip> momentSound(KitObject& o, const QString& name, int n, const MomentSectionInput& input,
                                const KitAssetLookup* lookup, MomentAssets& result) {
  const QString path = o.childPath(QStringLiteral("asset"));
  if (!isSoundFileName(name)) {
    KitObject::error(o.report(), path,
                     QStringLiteral("must be the name of a sound in the package's assets (wav, m4a, mp3, aiff, aif, "
                                    "caf), like \"pop.wav\""));
    return std::nullopt;
  }
  // Listed before the file is looked for, so a missing sound still counts among the moment's
  // assets.
  result.assets.insert(name);
  if (!lookup || !*lookup) {
    KitObject::warning(o.report(), path, cannotCheck(name));
    return std::nullopt;
  }
  const auto file = (*lookup)(name);
  if (!file) {
    KitObject::error(o.report(), path, sectionQuoted(name) + QStringLiteral(" is not in this draft's assets. Add it with add_asset first."));
    return std::nullopt;
  }
  // The first sound keeps the moment's id and later layers get a suffix, "kit:p/m" then
  // "kit:p/m#1", which keeps the ids within one moment distinct.
  const QString key = n >= 1 ? input.id + QStringLiteral("#%1").arg(n) : input.id;
  // The volume is reported where the section reads it; here it only sets the gain.
  const QJsonValue volume = o.dict().value(QStringLiteral("volume"));
  // A volume of 0.5 gives gain 0.5; an absent, non-numeric or out-of-range one, such as 1.2, gives
  // 0.8 and the clip still loads.
  const float gain = volume.isDouble() && volume.toDouble() >= 0 && volume.toDouble() <= 1 ? float(volume.toDouble()) : 0.8f;
  auto clip = loadClip(*file, key, gain, input.hold ? kMaxHoldSoundSeconds : kMaxShotSoundSeconds);
  if (!clip) {
    KitObject::error(o.report(), path, clip.failure().message);
    return std::nullopt;
  }
  return std::move(*clip);
}

// Loads the shader and adds its input tracks to `tracks` under "fx", "fx.a" to "fx.d" and
// "fx.past1" to "fx.past3". out.shader stays empty when the name is bad, the file is missing or
// does not compile, or no lookup is given; the tracks are read all the same.
void readShader(KitObject& document, const MomentSectionInput& input, MomentTracks& tracks, const KitAssetLookup* lookup,
                MomentAssets& result, MomentSections& out) {
  auto section = document.object(QStringLiteral("shader"), false);
  if (!section) return;
  KitObject& s = *section;
  const QString assetPath = s.childPath(QStringLiteral("asset"));
  if (const auto name = s.text(QStringLiteral("asset"), true, std::nullopt, 64)) {
    if (!isShaderFileName(*name)) {
      KitObject::error(s.report(), assetPath,
                       QStringLiteral("must be the name of a shader added with add_shader, like \"wave.metal\""));
    } else {
      result.assets.insert(*name);
      result.features.insert(QStringLiteral("shader"));
      if (lookup && *lookup) {
        if (const auto file = (*lookup)(*name)) {
          out.shader = KitShader::load(*file);
          if (!out.shader)
            KitObject::error(s.report(), assetPath,
                             sectionQuoted(*name) + QStringLiteral(" does not compile any more; add it again with add_shader"));
        } else {
          KitObject::error(s.report(), assetPath,
                           sectionQuoted(*name) + QStringLiteral(" is not in this draft's assets. Add it with add_shader first."));
        }
      } else {
        KitObject::warning(s.report(), assetPath, cannotCheck(*name));
      }
    }
  }
  // "fx" is set whenever the section exists, at constant 1 without usable keys, so the check of
  // its last value below has a track to read.
  tracks.tracks[QStringLiteral("fx")] =
      readKitTrack(s, QStringLiteral("amount"), input.limit, 0, 1).value_or(constantTrack(1));
  for (const char* p : {"a", "b", "c", "d"})
    if (auto t = readKitTrack(s, QLatin1String(p), input.limit, -1000, 1000))
      tracks.tracks[QStringLiteral("fx.") + QLatin1String(p)] = std::move(*t);
  const bool readsPast = out.shader && out.shader->needsPast();
  bool anyPast = false;
  for (int k = 1; k <= 3; ++k) {
    const QString name = QStringLiteral("past%1").arg(k);
    if (auto t = readKitTrack(s, name, input.limit, 0, kMomentLongestPast)) {
      tracks.tracks[QStringLiteral("fx.") + name] = std::move(*t);
      anyPast = true;
      if (!readsPast)
        KitObject::warning(s.report(), s.childPath(name),
                           QStringLiteral("the shader never reads PAST%1(k, uv); this has no effect").arg(k));
    }
  }
  // These features come from what the loaded shader needs, not from which tracks the document
  // sets.
  if (out.shader) {
    if (out.shader->needsPast()) result.features.insert(QStringLiteral("history"));
    if (out.shader->needsTracking()) result.features.insert(QStringLiteral("tracking"));
    if (out.shader->needsPast() && !anyPast)
      KitObject::warning(s.report(), assetPath,
                         QString::fromUtf8("the shader reads past frames but `past1`…`past3` are not set, so they show "
                                           "the present; give keys in seconds, like \"past1\": [{\"t\": 0, \"v\": 1.5}]"));
  }
  s.rejectUnknownFields();
  const double last = tracks.tracks[QStringLiteral("fx")].keys.back().v;
  // A missing `amount` counts as 1 here, so a shot whose shader has no keys is warned about; a
  // last value up to 0.02 passes as finished.
  if (!input.hold && last > 0.02)
    KitObject::warning(s.report(), s.childPath(QStringLiteral("amount")),
                       QStringLiteral("is still ") + kitNumberText(last) +
                           QStringLiteral(" at its last key (or has no keys): the picture jumps when the moment ends. "
                                          "Give `amount` keys that finish at 0 by t = ") +
                           kitNumberText(input.duration) + QLatin1Char('.'));
}

// Accepts a single `asset` or a list of `layers`. A shot fills out.clip; a hold puts even its
// single sound into out.layers, so its sounds are in one place whichever form the document uses.
void readSound(KitObject& document, const MomentSectionInput& input, const KitAssetLookup* lookup, MomentAssets& result,
               MomentSections& out) {
  auto section = document.object(QStringLiteral("sound"), false);
  if (!section) return;
  KitObject& s = *section;
  // A `builtin` entry plays nothing, but it makes `asset` optional further down, so such a
  // document gets the warning without an error for the absent file.
  const bool builtin = s.dict().contains(QStringLiteral("builtin"));
  if (builtin) {
    s.markUsed(QStringLiteral("builtin"));
    KitObject::warning(s.report(), s.childPath(QStringLiteral("builtin")),
                       QStringLiteral("built-in sounds were removed from the app; this moment plays without sound. Add "
                                      "your own sound file with add_asset and give its name as \"asset\""));
  }
  const QJsonValue rawLayers = s.dict().value(QStringLiteral("layers"));
  // An explicit null counts as no layers and takes the single-sound branch.
  if (!rawLayers.isUndefined() && !rawLayers.isNull()) {
    if (!input.hold)
      KitObject::error(s.report(), s.childPath(QStringLiteral("layers")),
                       QStringLiteral("only for \"mode\": \"hold\"; a shot plays one sound: give \"asset\""));
    if (s.dict().contains(QStringLiteral("asset"))) {
      // Marked as used so that it is reported as a conflict and not as an unknown field too.
      s.markUsed(QStringLiteral("asset"));
      KitObject::error(s.report(), s.childPath(QStringLiteral("asset")), QStringLiteral("give either asset or layers, not both"));
    }
    // Layers of a shot are still read, so their own faults show up in the same pass; the clips are
    // dropped at the end of the loop.
    if (auto layers = s.objects(QStringLiteral("layers"), false, kMaxSoundLayers)) {
      for (size_t n = 0; n < layers->size(); ++n) {
        KitObject& layer = (*layers)[n];
        std::optional<Clip> clip;
        if (const auto name = layer.text(QStringLiteral("asset"), true, std::nullopt, 64))
          clip = momentSound(layer, *name, int(n), input, lookup, result);
        const QString start = layer.text(QStringLiteral("start"), false, QStringList{"beginning", "random"}, 500)
                                  .value_or(QStringLiteral("beginning"));
        const auto attack = layer.number(QStringLiteral("attack"), false, 0.01, 5);
        // The value is discarded: momentSound already took the gain from the raw field, and this
        // call is there for its range check.
        layer.number(QStringLiteral("volume"), false, 0, 1);
        layer.rejectUnknownFields();
        if (clip && input.hold) {
          clip->fromStart = start == QLatin1String("beginning");
          clip->attack = attack;
          out.layers.push_back(std::move(*clip));
        }
      }
      if (layers->empty() && rawLayers.isArray())
        KitObject::error(s.report(), s.childPath(QStringLiteral("layers")), QStringLiteral("needs at least one layer"));
    }
  } else {
    s.markUsed(QStringLiteral("layers"));
    if (const auto name = s.text(QStringLiteral("asset"), !builtin, std::nullopt, 64))
      if (auto clip = momentSound(s, *name, 0, input, lookup, result)) {
        if (input.hold)
          out.layers.push_back(std::move(*clip));
        else
          out.clip = std::move(*clip);
      }
  }
  s.number(QStringLiteral("volume"), false, 0, 1);
  s.rejectUnknownFields();
  // Set for any sound section, even one whose file failed to load or that has just `builtin`.
  result.features.insert(QStringLiteral("sound"));
  if (!input.hold && out.clip && out.clip->samples) {
    // Converts frames at 48 kHz to seconds. With a 1.6 s moment the limit is 3.1 s: 153600 frames
    // are 3.2 s and get the warning, 144000 are 3.0 s and do not.
    const double length = double(out.clip->samples->frames()) / 48000;
    if (length > input.duration + 1.5)
      KitObject::warning(s.report(), s.path(),
                         QStringLiteral("the sound is ") + QString::number(std::round(length * 10) / 10, 'f', 1) +
                             QStringLiteral(" s but the moment lasts ") + kitNumberText(input.duration) +
                             QStringLiteral(" s; it keeps playing after the picture is back to normal"));
  }
}

void readVoice(KitObject& document, MomentAssets& result, MomentSections& out) {
  auto section = document.object(QStringLiteral("voice"), false);
  if (!section) return;
  VoiceFX::Settings v;
  v.pitch = float(section->number(QStringLiteral("pitch"), false, -kMomentMaxPitch, kMomentMaxPitch).value_or(0));
  v.robot = float(section->number(QStringLiteral("robot"), false, 0, 1).value_or(0));
  v.echo = float(section->number(QStringLiteral("echo"), false, 0, 1).value_or(0));
  section->rejectUnknownFields();
  if (v.pitch == 0 && v.robot == 0 && v.echo == 0) {
    KitObject::warning(section->report(), section->path(),
                       QString::fromUtf8("has no effect: set pitch (semitones, -12…12), robot (0…1) or echo (0…1)"));
    return;
  }
  out.voice = v;
  result.features.insert(QStringLiteral("voice"));
}

// Counts entries as written, including ones the readers refused; anything but an array counts as
// 0.
int rawCount(const KitObject& document, const char* key) {
  const QJsonValue v = document.dict().value(QLatin1String(key));
  return v.isArray() ? int(v.toArray().size()) : 0;
}

// Validates the settings against what the moment has to drive, then checks them against the shader
// and the emitters. It relies on earlier results: the track names in `tracks`, out.shader and
// out.voice.
void readSettings(KitObject& document, const MomentSectionInput& input, const MomentTracks& tracks,
                  const KitAssetLookup* lookup, MomentAssets& result, MomentSections& out) {
  KitSetting::Moment moment;
  for (const auto& [name, track] : tracks.tracks) moment.tracks.insert(name);
  // With a lookup the caller's counts of sprites and emitters are used; without one, the
  // document's own lists are counted.
  const bool checked = lookup && *lookup;
  moment.emitters = checked ? int(input.keptEmitters.size()) : rawCount(document, "emitters");
  moment.sprites = checked ? input.sprites : rawCount(document, "sprites");
  moment.hasText = input.hasCaption;
  moment.hasTint = input.hasTint;
  moment.hasVoice = out.voice.has_value();
  out.settings = KitSetting::validate(document, moment, KitSetting::Limits::moment());

  // The text setting and the shader need each other: text read without a setting is an error, a
  // setting that no loaded shader reads is a warning.
  const bool shaderText = out.shader && out.shader->usesText();
  const bool hasText = std::any_of(out.settings.begin(), out.settings.end(),
                                   [](const KitSetting& s) { return std::holds_alternative<KitSetting::Text>(s.kind); });
  if (!hasText && shaderText)
    KitObject::error(document.report(), QStringLiteral("shader"),
                     QString::fromUtf8("the shader reads the text (TEXT…) but the document has no text setting; add "
                                       "{\"id\": \"title\", \"type\": \"text\", \"name\": \"…\", \"default\": \"…\"} to "
                                       "settings"));
  if (hasText) {
    result.features.insert(QStringLiteral("text"));
    if (!shaderText)
      KitObject::warning(document.report(), QStringLiteral("settings"),
                         QStringLiteral("the text setting is never drawn: read it in the shader with TEXTGLYPH(s, i, q) "
                                        "or TEXTLINE(s, q)"));
  }
  if (out.settings.empty()) return;
  result.features.insert(QStringLiteral("settings"));
  // A shader that takes the whole set can read any setting, so one without drives is not idle
  // there.
  const bool takesSet = out.shader && out.shader->takesSet();
  for (size_t k = 0; k < out.settings.size(); ++k) {
    const KitSetting& s = out.settings[k];
    if (!s.drives.empty()) result.features.insert(QStringLiteral("drives"));
    if (s.drives.empty() && !takesSet)
      KitObject::warning(document.report(), QStringLiteral("settings[%1]").arg(k),
                         sectionQuoted(s.id) +
                             QString::fromUtf8(" changes nothing yet: give it `drives` (like [\"zoom\"] or "
                                               "[\"emitters.rate\"]), or read it in a shader whose effect(…) ends with "
                                               "`KitSet s`"));
  }
  // `m` becomes the largest factor the settings can put on this emitter's rate together. Rate 10
  // and life 3 with a slider up to 3 give 90 particles; a choice whose best value is 2 gives 60.
  for (size_t k = 0; k < input.keptEmitters.size(); ++k) {
    const MomentOverlay::Emitter& e = *input.keptEmitters[k];
    double m = 1;
    for (const KitSetting& s : out.settings)
      for (const KitDrive& drive : s.drives) {
        const auto target = KitDrive::parseTarget(drive.target);
        if (!target || target->group != QLatin1String("emitters") || target->property != QLatin1String("rate")) continue;
        // A target without an index drives every emitter; one with an index must match this
        // position.
        if (target->index && *target->index != int(k)) continue;
        // Explicit values take precedence over the slider's range. An empty list multiplies by 1,
        // which also keeps the end iterator of max_element from being dereferenced.
        if (drive.values)
          m *= drive.values->empty() ? 1 : *std::max_element(drive.values->begin(), drive.values->end());
        else if (const auto* slider = std::get_if<KitSetting::Slider>(&s.kind))
          m *= slider->max;
      }
    const double alive = m * e.rate * e.life;
    // At `m` of 1 or less the settings add nothing to the product that readMomentOverlay has
    // already checked.
    if (m > 1 && alive > MomentOverlay::kMaxParticles)
      KitObject::warning(document.report(), QStringLiteral("emitters[%1]").arg(k),
                         QStringLiteral("at the top of its setting, rate × life is %1: only %2 particles are drawn at "
                                        "once, so the oldest vanish early. Lower rate, life or the setting's max.")
                             .arg(qlonglong(std::trunc(alive)))
                             .arg(MomentOverlay::kMaxParticles));
  }
}

}  // namespace

// The order matters: readShader adds its tracks and loads the shader, and readVoice sets the
// voice, before readSettings checks the settings against them.
MomentSections readMomentSections(KitObject& document, const MomentSectionInput& input, MomentTracks& tracks,
                                  const KitAssetLookup* lookup, MomentAssets& result) {
  MomentSections out;
  readShader(document, input, tracks, lookup, result, out);
  readSound(document, input, lookup, result, out);
  readVoice(document, result, out);
  readSettings(document, input, tracks, lookup, result, out);
  return out;
}

}  // namespace pellavo
