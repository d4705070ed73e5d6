// The authoring reader of transition documents. Every field group is read
// and reported before the result is decided, so one run lists every problem;
// within the shader, sound and video groups the asset steps stop at their
// first failure.

#include "kits/transition/KitTransitionItem.h"

#include "kits/library/KitLibrary.h"
#include "kits/transition/KitTransitionCompiler.h"
#include "kits/validation/AssetNames.h"
#include "kits/validation/KitDocumentHead.h"

#include <QFile>
#include <QJsonArray>

#include <cmath>

namespace pellavo {

namespace {

QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

// Warnings do not count: they reach the author but leave the document acceptable.
bool hasErrors(const KitReport& report) { return !report.errors().empty(); }

}  // namespace

// Reads one of the `past` lists, whose keys say how many seconds back to look at a given time. An
// absent list and a faulty one both return nothing; only the report tells them apart. A list with
// any bad key is dropped whole.
std::optional<KitPastTrack> readPastTrack(KitObject& object, const QString& key, double duration) {
  const auto raw = object.value(key);
  if (!raw) return std::nullopt;
  const QString path = object.childPath(key);
  if (!raw->isArray()) {
    KitObject::error(object.report(), path, QStringLiteral("must be an array of keys {\"t\": seconds, \"v\": value}"));
    return std::nullopt;
  }
  const QJsonArray keys = raw->toArray();
  if (keys.isEmpty()) {
    KitObject::error(object.report(), path, QStringLiteral("needs at least one key: {\"t\": seconds, \"v\": value}"));
    return std::nullopt;
  }
  if (keys.size() > kMaxTrackKeys) {
    KitObject::error(object.report(), path,
                     QStringLiteral("too many items (%1, at most %2)").arg(keys.size()).arg(kMaxTrackKeys));
    return std::nullopt;
  }
  KitPastTrack track;
  // A bad key clears this but does not end the loop, so the keys after it are still read and
  // reported.
  bool ok = true;
  for (qsizetype i = 0; i < keys.size(); ++i) {
    const QString at = path + QStringLiteral("[%1]").arg(i);
    if (!keys[i].isObject()) {
      KitObject::error(object.report(), at, QStringLiteral("must be an object"));
      ok = false;
      continue;
    }
    KitObject k(keys[i].toObject(), at, object.sharedReport());
    // The lower bound of 0.001 keeps the range from being empty or reversed when the duration is
    // zero or less.
    const auto t = k.number(QStringLiteral("t"), true, 0, std::max(duration, 0.001));
    const auto v = k.number(QStringLiteral("v"), true, 0, KitTransitionItem::kLongestPast);
    const auto ease = k.text(QStringLiteral("ease"), false, kitEaseNames(), 20);
    k.rejectUnknownFields();
    // Without both numbers the key is left out, and the order check below compares the next one
    // with the last key that was kept.
    if (!t || !v) {
      ok = false;
      continue;
    }
    KitPastTrack::Key key_;
    key_.t = *t;
    key_.v = *v;
    // Without an ease the key keeps its default; a name easeFromString does not know becomes
    // linear.
    if (ease) key_.ease = KitTrack::easeFromString(*ease).value_or(KitTrack::Ease::linear);
    // Equal times are allowed. A late key is reported but still appended, so the next is compared
    // with it: times 0, 2, 1, 1.5 give one error, at the 1.
    if (!track.keys.empty() && key_.t < track.keys.back().t) {
      KitObject::error(object.report(), path,
                       QStringLiteral("keys must be in time order (t %1 comes after %2)")
                           .arg(kitNumberText(key_.t), kitNumberText(track.keys.back().t)));
      ok = false;
    }
    track.keys.push_back(key_);
  }
  if (!ok) return std::nullopt;
  return track;
}

// Works in three stages: read all field groups, compare the shader's inputs with the document,
// then render it in the quality check. The first two can end the run early, because the later ones
// rely on their results. The report must not be null, and any error in it refuses the document,
// including one the caller had added before. The lookup turns an asset name into a path and may be
// empty.
std::optional<KitTransitionItem> KitTransitionItem::parse(const QJsonValue& document, const QString& id,
                                                          const AssetLookup& lookup,
                                                          const std::shared_ptr<KitReport>& report,
                                                          Timing timing) {
  auto opened = openKitDocument(document, {"transition", "the transition", kMaxNameLength, kMaxNoteLength}, report);
  if (!opened) return std::nullopt;
  KitObject& root = opened->doc;
  KitTransitionItem item;
  fillHead(item, id, opened->head);
  // 0.8 stands in for a duration that cannot be used, so the rest can still be read. It has to
  // come before the shader group, where it limits the times of the past keys.
  item.seconds = root.number(QStringLiteral("duration"), true, kShortestSeconds, kLongestSeconds).value_or(0.8);

  if (auto shader = root.object(QStringLiteral("shader"), true)) {
    const auto asset = shader->text(QStringLiteral("asset"), true, std::nullopt, 500);
    if (const auto raw = shader->value(QStringLiteral("p")); raw && raw->isArray()) {
      const QJsonArray numbers = raw->toArray();
      const bool allNumbers = std::all_of(numbers.begin(), numbers.end(), [](const QJsonValue& v) { return v.isDouble(); });
      // Anything but an array of numbers leaves item.p at its defaults. A short list such as [0.5]
      // sets the first value alone; with five numbers an error is added and the first four are
      // still copied.
      if (allNumbers) {
        if (numbers.size() > 4) {
          KitObject::error(*report, QStringLiteral("shader.p"), QStringLiteral("at most four numbers"));
        }
        for (qsizetype k = 0; k < 4 && k < numbers.size(); ++k) item.p[k] = static_cast<float>(numbers[k].toDouble());
      }
    }
    // Adds an entry for each name, set or not, so that index 0 stays past1 and index 2 stays
    // past3.
    for (const char* key : {"past1", "past2", "past3"}) {
      item.past.push_back(readPastTrack(*shader, QString::fromLatin1(key), item.seconds));
    }
    // Comes before the asset steps, so a misspelt field is reported even when the shader itself
    // cannot be read.
    shader->rejectUnknownFields();
    if (asset) {
      const QString at = QStringLiteral("shader.asset");
      // Both are filled inside the conditions of the chain below, where a step runs only if those
      // before it passed. A bad name, an absent lookup, an unknown or unreadable file and a failed
      // compile therefore give one message, not several.
      std::optional<QString> path;
      std::optional<QString> source;
      if (!isShaderFileName(*asset)) {
        KitObject::error(*report, at, QStringLiteral("a shader name ending in .metal"));
      } else if (!lookup) {
        KitObject::error(*report, at, QStringLiteral("pass draft_id so the shader can be read"));
      } else if (path = lookup(*asset), !path || !(source = KitLibrary::readUtf8(*path))) {
        KitObject::error(*report, at, quoted(*asset) + QStringLiteral(" is not in the draft; add it with add_shader first"));
      } else {
        // The compiler keeps results by source, so reading an unchanged document again gets the
        // same shared transition without another build.
        auto compiled = KitTransitionCompiler::compile(*source);
        if (const auto* failure = std::get_if<QString>(&compiled)) {
          KitObject::error(*report, at,
                           quoted(*asset) + QStringLiteral(" is not a transition shader:\n") + *failure +
                               QStringLiteral("\nIt must define: ") + KitTransitionCompiler::baseSignature());
        } else {
          item.shader = std::get<std::shared_ptr<const KitTransition>>(compiled);
        }
      }
    }
  }

  // The section may be left out, but once it is there its asset is required. The video group
  // follows the same rule.
  if (auto sound = root.object(QStringLiteral("sound"), false)) {
    const auto asset = sound->text(QStringLiteral("asset"), true, std::nullopt, 500);
    // The volume has no field of its own in the item here; it is handed to loadClip together with
    // the path.
    const double volume = sound->number(QStringLiteral("volume"), false, 0, 1).value_or(0.8);
    sound->rejectUnknownFields();
    if (asset) {
      const QString at = QStringLiteral("sound.asset");
      std::optional<QString> path;
      if (!isSoundFileName(*asset)) {
        KitObject::error(*report, at, QStringLiteral("a sound file name (wav, m4a, mp3, aiff, aif, caf)"));
      } else if (!lookup || !(path = lookup(*asset))) {
        KitObject::error(*report, at, quoted(*asset) + QStringLiteral(" is not in the draft; add it with add_asset first"));
      } else if (auto clip = loadClip(*path, id, static_cast<float>(volume), kLongestSoundSeconds); !clip) {
        KitObject::error(*report, at, quoted(*asset) + QStringLiteral(" cannot be played: ") + clip.failure().message);
      } else {
        item.clip = *clip;
      }
    }
  }

  if (auto video = root.object(QStringLiteral("video"), false)) {
    const auto asset = video->text(QStringLiteral("asset"), true, std::nullopt, 500);
    video->rejectUnknownFields();
    if (asset) {
      const QString at = QStringLiteral("video.asset");
      std::optional<QString> path;
      // Opening can fail in two ways with different messages: the file is no readable video, or it
      // opens and problem() names what is wrong with it.
      if (!isVideoFileName(*asset)) {
        KitObject::error(*report, at, QStringLiteral("a video file name (mp4, mov, m4v)"));
      } else if (!lookup || !(path = lookup(*asset))) {
        KitObject::error(*report, at, quoted(*asset) + QStringLiteral(" is not in the draft; add it with add_asset first"));
      } else if (auto opened = KitTransitionVideoFile::open(*path); !opened) {
        KitObject::error(*report, at, quoted(*asset) + QStringLiteral(" cannot be read as a video"));
      } else if (const auto problem = opened->problem()) {
        KitObject::error(*report, at, quoted(*asset) + QStringLiteral(": ") + *problem);
      } else {
        // The quality check later takes its frames from this same opened file.
        item.video = opened;
      }
    }
  }

  item.settings = KitSetting::validate(root, std::nullopt, KitSetting::Limits::transition());
  root.rejectUnknownFields();
  // The end of the reading stage. Past this line a shader is present, which the reference below
  // depends on.
  if (hasErrors(*report) || !item.shader) return std::nullopt;

  const KitTransition& shader = *item.shader;
  // Video and shader must agree in both directions. A video the shader does not take would not be
  // seen, and a shader that takes one cannot be drawn without its frames.
  if (item.video && !shader.usesVideo) {
    KitObject::error(*report, QStringLiteral("shader"),
                     QStringLiteral("the document has a video but the shader does not take it: ") +
                         takesVideoSignature() + QStringLiteral(", then read it with VIDEO(uv)"));
  } else if (!item.video && shader.usesVideo) {
    KitObject::error(*report, QStringLiteral("video"),
                     QStringLiteral("the shader takes `sampler video` but the document has no video; add \"video\": "
                                    "{\"asset\": \"<name>.mov\"}"));
  }
  // Stops before the quality check, which would otherwise draw FROM in place of each missing video
  // frame.
  if (hasErrors(*report)) return std::nullopt;

  // Unused settings are a warning, since the picture is right without them.
  if (!item.settings.empty() && !shader.takesSet) {
    KitObject::warning(*report, QStringLiteral("settings"),
                       QStringLiteral("the shader does not take them: add `KitSet s` as the last parameter of "
                                      "transition(…) and read s.v[i]"));
  }
  const bool hasText = std::any_of(item.settings.begin(), item.settings.end(),
                                   [](const KitSetting& s) { return std::holds_alternative<KitSetting::Text>(s.kind); });
  // The two directions differ in weight: a text that is not drawn is a warning, but a shader that
  // reads text with no setting behind it has no letters to draw and gets an error. That error does
  // not return at once, so the quality check still adds its findings.
  if (hasText && !shader.usesText) {
    KitObject::warning(*report, QStringLiteral("settings"),
                       QStringLiteral("the text setting is never drawn: read it in the shader with TEXTGLYPH(s, i, q) "
                                      "or TEXTLINE(s, q)"));
  } else if (!hasText && shader.usesText) {
    KitObject::error(*report, QStringLiteral("shader"),
                     QStringLiteral("the shader reads the text (TEXT…) but the document has no text setting; add "
                                    "{\"id\": \"title\", \"type\": \"text\", \"name\": \"…\", \"default\": \"…\"} to "
                                    "settings"));
  }
  // Looks for a list that was read, as item.past has three entries even when none is set. Both
  // mismatches are warnings because the shader can still draw, using the present.
  const bool pastSet = std::any_of(item.past.begin(), item.past.end(), [](const auto& t) { return t.has_value(); });
  if (pastSet && !shader.needsPast) {
    KitObject::warning(*report, QStringLiteral("shader"),
                       QStringLiteral("past1…past3 are set but the shader never reads PAST1(a, uv); they have no effect"));
  } else if (!pastSet && shader.needsPast) {
    KitObject::warning(*report, QStringLiteral("shader"),
                       QStringLiteral("the shader reads past frames but `past1`…`past3` are not set, so they show the "
                                      "present; give seconds or keys, like \"past1\": [{\"t\": 0, \"v\": 0}, {\"t\": 1, "
                                      "\"v\": 2}]"));
  }

  // Last because it renders many frames, and because it needs a shader and video that fit
  // together.
  item.qualityCheck(*report, timing);
  // Also catches the error for a missing text setting above.
  if (hasErrors(*report)) return std::nullopt;
  return item;
}

}  // namespace pellavo

namespace pellavo {

// Names what the kit uses, in sorted order and without duplicates, as a std::set keeps them.
// "shader" is there even when none is loaded. Feedback, tracking and history come from what the
// shader reads, while settings, text, sound and video come from the document, so past keys alone
// do not add "history".
std::set<QString> KitTransitionItem::features() const {
  std::set<QString> out = {QStringLiteral("shader")};
  if (clip) out.insert(QStringLiteral("sound"));
  if (shader && shader->feedback) out.insert(QStringLiteral("feedback"));
  if (!settings.empty()) out.insert(QStringLiteral("settings"));
  if (shader && shader->needsTracking()) out.insert(QStringLiteral("tracking"));
  if (shader && shader->needsPast) out.insert(QStringLiteral("history"));
  if (std::any_of(settings.begin(), settings.end(),
                  [](const KitSetting& s) { return std::holds_alternative<KitSetting::Text>(s.kind); }))
    out.insert(QStringLiteral("text"));
  if (video) out.insert(QStringLiteral("video"));
  return out;
}

// Gives a copy with another duration and leaves the original as it was. The new length is not
// compared with the limits parse applies, the times in the past keys are not scaled, so a key at 2
// s stays there in a 1 s copy, and the quality check is not run again.
KitTransitionItem KitTransitionItem::withSeconds(const KitTransitionItem& item, double seconds) {
  KitTransitionItem copy = item;
  copy.seconds = seconds;
  return copy;
}

}  // namespace pellavo
