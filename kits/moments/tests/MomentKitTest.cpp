/*
 * Tests parseMomentKit from JSON text to findings and finished moment. shot() and holdDoc() wrap a
 * fragment in a minimal document, parse() runs it, and Parsed keeps the result beside the findings
 * as text. Without a lookup, asset files stay unchecked; the sound test writes WAV files into a
 * temporary folder and passes a lookup over it. Where a message is spelled out in full, a change
 * of wording in the parser has to be made here too.
 */
#include "kits/moments/Moment.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace pellavo {
namespace {

struct Parsed {
  std::optional<KitMomentResult> result;
  KitReport report;
  QStringList findings() const {
    QStringList out;
    for (const KitIssue& i : report.issues) out << toString(i.level) + " " + i.path + ": " + i.message;
    return out;
  }
  // The text must match a whole finding, level and path included; part of a message is not enough.
  bool has(const QString& finding) const { return findings().contains(finding); }
};

// A null lookup means that asset files cannot be checked, so a document may name files that do not
// exist. The id "kit:p/m" given here is what the clip ids start with.
Parsed parse(const QByteArray& json, const KitAssetLookup* lookup = nullptr) {
  Parsed p;
  // Text that is not valid JSON turns into an empty object here, so a typo in a test's fragment
  // shows up as findings about missing fields.
  p.result = parseMomentKit(QJsonDocument::fromJson(json).object(), "kit:p/m", lookup, p.report);
  return p;
}

// `rest` is pasted in after the name and duration without a comma of its own, and may be empty.
// The duration is text too, so it goes into the JSON exactly as written.
QByteArray shot(const char* rest, const char* duration = "1") {
  return QByteArray(R"({"kit": 1, "type": "moment", "name": "Zoom", "duration": )") + duration + (*rest ? ", " : "") +
         rest + "}";
}
QByteArray holdDoc(const char* rest) {
  return QByteArray(R"({"kit": 1, "type": "moment", "name": "Rain", "mode": "hold", "duration": 8)") +
         (*rest ? ", " : "") + rest + "}";
}

// A silent 48 kHz stereo 16-bit WAV of `seconds`.
void writeWav(const QString& path, double seconds) {
  const quint32 frames = quint32(std::lround(seconds * 48000));
  QFile f(path);
  // ASSERT works because the function returns void, but it leaves just this function: the calling
  // test goes on without the file.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  QDataStream s(&f);
  // QDataStream writes big-endian unless told otherwise, and WAV numbers are little-endian.
  s.setByteOrder(QDataStream::LittleEndian);
  // Two channels of two bytes make four bytes a frame: 1.6 s is 76800 frames, 307200 bytes.
  const quint32 data = frames * 4;
  // The tags go straight to the file because the stream would put a length in front of a string.
  f.write("RIFF");
  // 36 is what lies between this field and the samples: 4 for "WAVE", 24 for the format chunk and
  // 8 for the data chunk's header.
  s << quint32(36 + data);
  f.write("WAVEfmt ");
  s << quint32(16) << quint16(1) << quint16(2) << quint32(48000) << quint32(48000 * 4) << quint16(4) << quint16(16);
  f.write("data");
  s << data;
  f.write(QByteArray(int(data), '\0'));
}

TEST(MomentKit, TopLevelFindings) {
  struct Case {
    QByteArray json;
    QString finding;  // empty: no finding at all
  };
  // These run without a lookup. Many carry a text since a moment with nothing but a sound is an
  // error, while a voice alone is enough. A text of spaces counts as none. The zoom pair shows the
  // tolerance at the end: 1.01 passes as back to normal, 1.35 does not.
  const Case cases[] = {
      {R"({"kit": 2, "type": "moment", "name": "A", "duration": 1, "text": "Hi"})", "error kit: this app reads kit version 1"},
      {R"({"kit": 1.5, "type": "moment", "name": "A", "duration": 1, "text": "Hi"})", ""},
      {shot(R"("text": "Hi", "loop": 2)"), "error loop: only for \"mode\": \"hold\""},
      {shot(R"("text": "   ", "textStyle": {"size": 1.2})"), "warning textStyle: has no effect: the moment has no \"text\""},
      {shot(R"("text": "   ", "tracks": {"textAlpha": [{"t": 0, "v": 1}]})"), "error tracks: textAlpha and textScale need a `text`"},
      {shot(R"("tracks": {"zoom": [{"t": 0, "v": 1.4}, {"t": 1, "v": 1.01}]})"), ""},
      {shot(R"("tracks": {"zoom": [{"t": 0, "v": 1}, {"t": 1, "v": 1.35}]})"),
       "warning tracks.zoom: is still 1.35 at its last key: the picture jumps when the moment ends. Finish at 1 by t = 1."},
      {holdDoc(R"("loop": 2, "tracks": {"zoom": [{"t": 0, "v": 1}, {"t": 2, "v": 1.2}]})"),
       "warning tracks.zoom: starts at 1 and ends at 1.2: it jumps every 2 s when the loop restarts"},
      {holdDoc(R"("tracks": {"zoom": [{"t": 0, "v": 1}, {"t": 2, "v": 1.2}]})"), ""},
      {shot(R"("tracks": {"focusX": [{"t": 0, "v": 0.5}]})"), "error tracks: focusX and focusY go together"},
      {shot(R"("tracks": {"tintAmount": [{"t": 0, "v": 0.5}, {"t": 1, "v": 0}]})"),
       "error tracks.tintAmount: needs a `tint` track with the color"},
      {shot(R"("sound": {"asset": "pop.wav"})"), "error : the moment does nothing: give it tracks, sprites, emitters or a text"},
      {shot(R"("voice": {"pitch": -5})"), ""},
      {shot(R"("voice": {"pitch": 0}, "text": "A")"),
       QString::fromUtf8("warning voice: has no effect: set pitch (semitones, -12…12), robot (0…1) or echo (0…1)")},
      {shot(R"("text": "A", "symbol": "no.such.symbol")"),
       "warning symbol: \"no.such.symbol\" is not a symbol this app knows; \"sparkles\" is used instead"},
      {shot(R"("text": "A", "textStyle": {"font": "No Such Font Family"})"),
       "warning textStyle.font: \"No Such Font Family\" is not installed on this computer; the system font is used "
       "instead. Kit version 1 does not bundle fonts."},
      {shot(R"("text": "A", "textStyle": {"color": "#FFFFFF", "outline": "#EEEEEE"})"),
       "warning textStyle.outline: is almost as bright as the text color: the outline will not separate the text from "
       "the picture"},
      {shot(R"("text": "A", "textStyle": {"outlineWidth": 0, "shadow": false})"),
       "warning textStyle.outlineWidth: no outline and no shadow: the text disappears over bright or busy parts of the "
       "camera picture"},
      {shot(R"("text": "A", "shader": {"asset": "wave.metal"})"),
       "warning shader.amount: is still 1 at its last key (or has no keys): the picture jumps when the moment ends. Give "
       "`amount` keys that finish at 0 by t = 1."},
      {shot(R"("text": "A", "sound": {"builtin": "pop"})"),
       "warning sound.builtin: built-in sounds were removed from the app; this moment plays without sound. Add your own "
       "sound file with add_asset and give its name as \"asset\""},
      {shot(R"("text": "A", "sound": {"layers": [{"asset": "a.wav"}]})"),
       "error sound.layers: only for \"mode\": \"hold\"; a shot plays one sound: give \"asset\""},
      {holdDoc(R"("text": "A", "sound": {"layers": []})"), "error sound.layers: needs at least one layer"},
      {holdDoc(R"("text": "A", "sound": {"asset": "a.wav", "layers": [{"asset": "b.wav"}]})"),
       "error sound.asset: give either asset or layers, not both"},
      {shot(R"("text": "A", "sound": {"asset": "../pop.wav"})"),
       "error sound.asset: must be the name of a sound in the package's assets (wav, m4a, mp3, aiff, aif, caf), like "
       "\"pop.wav\""},
  };
  for (const Case& c : cases) {
    const Parsed p = parse(c.json);
    // Errors do not stop the parser: a document with findings still gives a moment.
    ASSERT_TRUE(p.result) << c.json.toStdString();
    // An empty expectation asks for no errors and no finding that mentions "tracks"; other
    // warnings are allowed.
    if (c.finding.isEmpty())
      EXPECT_TRUE(p.report.errors().empty() && p.findings().filter("tracks").isEmpty()) << c.json.toStdString() << "\n"
                                                                                            << p.findings().join('\n').toStdString();
    else
      EXPECT_TRUE(p.has(c.finding)) << c.json.toStdString() << "\n" << p.findings().join('\n').toStdString();
  }
  {
    // A value that is not an object is the case without a result, and it leaves a single issue.
    KitReport report;
    EXPECT_FALSE(parseMomentKit(QJsonArray{1, 2}, "kit:p/m", nullptr, report));
    ASSERT_EQ(report.issues.size(), 1u);
    EXPECT_EQ(report.issues[0].message, "the moment must be a JSON object");
  }
  const Parsed speed = parse(shot(R"("text": "A", "tracks": {"speed": [{"t": 0, "v": 1}]})"));
  ASSERT_EQ(speed.report.errors().size(), 1u);
  EXPECT_EQ(speed.report.errors()[0].path, "tracks.speed");
  EXPECT_TRUE(speed.report.errors()[0].message.contains("vignette, zoom")) << speed.report.errors()[0].message.toStdString();
}

TEST(MomentKit, BuildsTheMoment) {
  // A missing duration is an error, yet a moment is still built, with 2 s for a shot; a hold falls
  // back to 8.
  const Parsed noDuration = parse(R"({"kit": 1, "type": "moment", "name": "A", "text": "Hi"})");
  EXPECT_TRUE(noDuration.has("error duration: required"));
  EXPECT_EQ(noDuration.result->moment.duration, 2);
  EXPECT_EQ(parse(R"({"kit": 1, "type": "moment", "name": "A", "mode": "hold", "text": "Hi"})").result->moment.duration, 8);

  // Checks what holds for both durations: a repeated event is dropped with the order kept, and the
  // caption is hidden at 0.08 and full at 0.2. The callers use the second value returned, the
  // alpha at the very end.
  auto captionKeys = [](const char* duration) {
    const Parsed p = parse(shot(R"("text": "Hey", "on": ["tip", "follow", "tip"])", duration));
    std::vector<double> times;
    for (double t : {0.0, 0.08, 0.2}) (void)t;
    // The pose's caption alpha is the textAlpha track; read its key times back through sampling.
    const Moment& m = p.result->moment;
    EXPECT_EQ(m.events, (QStringList{"tip", "follow"}));
    EXPECT_EQ(m.stamp, "Hey");
    EXPECT_FLOAT_EQ(m.pose(0.08).stampAlpha, 0);
    EXPECT_FLOAT_EQ(m.pose(0.2).stampAlpha, 1);
    return std::pair{m.pose(0.14).stampAlpha, m.pose(m.duration).stampAlpha};
  };
  EXPECT_FLOAT_EQ(captionKeys("1").second, 0);
  EXPECT_FLOAT_EQ(captionKeys("0.3").second, 0);
  {
    const Parsed one = parse(shot(R"("text": "Hey")"));
    const Moment& m = one.result->moment;
    EXPECT_FLOAT_EQ(m.pose(0.68).stampAlpha, 1);
    // 0.79 is the middle of the fade-out, where the cubic ease has covered 0.5³ = 0.125 of the
    // way, leaving 0.875.
    EXPECT_NEAR(m.pose(0.79).stampAlpha, 1 - std::pow(0.5, 3), 1e-5);  // "in" from 0.68 to 0.9
    EXPECT_FLOAT_EQ(m.pose(0.9).stampAlpha, 0);
    // In a 0.3 s shot the caption is still full at 0.25, so the fade has to fit into the last 0.05
    // s.
    const Parsed short03 = parse(shot(R"("text": "Hey")", "0.3"));
    EXPECT_FLOAT_EQ(short03.result->moment.pose(0.25).stampAlpha, 1);
    EXPECT_FLOAT_EQ(short03.result->moment.pose(0.3).stampAlpha, 0);
    EXPECT_TRUE(short03.findings().isEmpty()) << short03.findings().join('\n').toStdString();
  }
  const Parsed tinted = parse(shot(R"("tracks": {"tint": [{"t": 0, "v": "#FF8FB8"}],
                                                 "zoom": [{"t": 0, "v": 1}, {"t": 0.5, "v": 1.3}, {"t": 1, "v": 1}]},
                                     "voice": {"pitch": -5})"));
  const Moment& m = tinted.result->moment;
  EXPECT_NEAR(m.pose(0.25).zoom, 1.15, 1e-6);
  EXPECT_NEAR(m.pose(0).tint[1], 0x8F / 255.0, 1e-6);
  // A tint without a `tintAmount` track applies at full strength.
  EXPECT_FLOAT_EQ(m.pose(0).tint[3], 1);
  ASSERT_TRUE(m.voice);
  EXPECT_FLOAT_EQ(m.voice->pitch, -5);
  // Zoom and tint add no feature; the voice does.
  EXPECT_EQ(tinted.result->features, (std::set<QString>{"voice"}));
  EXPECT_FALSE(m.hold);
  EXPECT_EQ(m.symbol, "sparkles");
}

TEST(MomentKit, SoundsThroughTheLookup) {
  QTemporaryDir dir;
  // The lengths lie on both sides of the warning limit of 1.6 + 1.5 = 3.1 s: 3.0 s passes and 3.2
  // s is reported.
  writeWav(dir.filePath("a.wav"), 1.6);
  writeWav(dir.filePath("b.wav"), 3.0);
  writeWav(dir.filePath("c.wav"), 3.2);
  // Captures the folder by reference, so it must not outlive `dir`, whose destructor deletes the
  // files.
  const KitAssetLookup lookup = [&](const QString& name) -> std::optional<QString> {
    const QString path = dir.filePath(name);
    if (!QFile::exists(path)) return std::nullopt;
    return path;
  };
  struct Case {
    QByteArray json;
    std::optional<QString> warning;
  };
  const Case cases[] = {
      {shot(R"("text": "A", "sound": {"asset": "c.wav"})", "1.6"),
       "warning sound: the sound is 3.2 s but the moment lasts 1.6 s; it keeps playing after the picture is back to normal"},
      {shot(R"("text": "A", "sound": {"asset": "b.wav"})", "1.6"), std::nullopt},
      {shot(R"("text": "A", "sound": {"asset": "a.wav", "volume": 0.5})", "1.6"), std::nullopt},
  };
  for (const Case& c : cases) {
    const Parsed p = parse(c.json, &lookup);
    EXPECT_TRUE(p.report.errors().empty()) << p.findings().join('\n').toStdString();
    ASSERT_TRUE(p.result->moment.clip) << c.json.toStdString();
    // value(0) gives an empty string when nothing matches, so one comparison covers the cases with
    // and without a warning.
    EXPECT_EQ(p.findings().filter("warning sound:").value(0), c.warning.value_or(QString()));
    EXPECT_EQ(p.result->features.count("sound"), 1u);
  }
  const Parsed quiet = parse(shot(R"("text": "A", "sound": {"asset": "a.wav", "volume": 0.5})", "1.6"), &lookup);
  EXPECT_FLOAT_EQ(quiet.result->moment.clip->gain, 0.5f);
  EXPECT_EQ(quiet.result->moment.clip->id, "kit:p/m");

  // A hold puts its single sound into `layers` and leaves `clip` empty. Without a volume the gain
  // is 0.8.
  const Parsed one = parse(holdDoc(R"("text": "A", "sound": {"asset": "a.wav"})"), &lookup);
  ASSERT_EQ(one.result->moment.layers.size(), 1u);
  EXPECT_EQ(one.result->moment.layers[0].id, "kit:p/m");
  EXPECT_FLOAT_EQ(one.result->moment.layers[0].gain, 0.8f);
  EXPECT_TRUE(one.result->moment.layers[0].fromStart);
  EXPECT_FALSE(one.result->moment.clip);

  const Parsed two = parse(holdDoc(R"("text": "A", "sound": {"layers": [{"asset": "a.wav"},
                                       {"asset": "b.wav", "start": "random", "attack": 2}]})"),
                           &lookup);
  ASSERT_EQ(two.result->moment.layers.size(), 2u);
  EXPECT_EQ(two.result->moment.layers[1].id, "kit:p/m#1");
  EXPECT_FALSE(two.result->moment.layers[1].fromStart);
  EXPECT_EQ(two.result->moment.layers[1].attack, 2.0);

  const Parsed missing = parse(shot(R"("text": "A", "sound": {"asset": "none.wav"})"), &lookup);
  EXPECT_TRUE(missing.has("error sound.asset: \"none.wav\" is not in this draft's assets. Add it with add_asset first."));
  QFile junk(dir.filePath("junk.wav"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a sound at all");
  // Closing writes the buffered bytes out before the parser opens the file.
  junk.close();
  const Parsed unreadable = parse(shot(R"("text": "A", "sound": {"asset": "junk.wav"})"), &lookup);
  EXPECT_TRUE(unreadable.has("error sound.asset: not a readable sound file")) << unreadable.findings().join('\n').toStdString();
}

TEST(MomentKit, SettingsThatDriveEmitters) {
  // Rate 10 and life 3 keep 30 particles alive. The slider can triple that to 90, past the limit
  // of 80; the choice can double it to 60, which stays below.
  const char* emitter = R"("emitters": [{"asset": "heart.png", "rate": 10, "life": 3, "from": {"x": 0.5}}])";
  struct Case {
    QByteArray settings;
    std::optional<QString> warning;
  };
  const Case cases[] = {
      {R"([{"id": "amount", "type": "slider", "name": "Amount", "min": 0, "max": 3, "default": 1,
            "drives": ["emitters.rate"]}])",
       "warning emitters[0]: at the top of its setting, rate × life is 90: only 80 particles are drawn at once, so the "
       "oldest vanish early. Lower rate, life or the setting's max."},
      {R"([{"id": "amount", "type": "choice", "name": "Amount", "options": ["az", "çok"], "default": 0,
            "drives": [{"target": "emitters.rate", "values": [1, 2]}]}])",
       std::nullopt},
  };
  for (const Case& c : cases) {
    const Parsed p = parse(shot((QByteArray(emitter) + R"(, "settings": )" + c.settings).constData(), "4"));
    // The colon in the filter leaves out findings on paths inside the emitter, such as its asset,
    // which is unchecked here for lack of a lookup.
    EXPECT_EQ(p.findings().filter("emitters[0]:").value(0), QString::fromUtf8(c.warning.value_or(QString()).toUtf8()))
        << p.findings().join('\n').toStdString();
    EXPECT_TRUE(p.result->features.count("drives"));
    EXPECT_EQ(p.result->moment.settings.size(), 1u);
  }
  const Parsed idle = parse(shot((QByteArray(emitter) + R"(, "settings": [{"id": "s", "type": "slider", "name": "S",
                                                           "default": 0}])")
                                     .constData(),
                                 "4"));
  EXPECT_TRUE(idle.has("warning settings[0]: \"s\" changes nothing yet: give it `drives` (like [\"zoom\"] or "
                       "[\"emitters.rate\"]), or read it in a shader whose effect(…) ends with `KitSet s`"))
      << idle.findings().join('\n').toStdString();
}

}  // namespace
}  // namespace pellavo
