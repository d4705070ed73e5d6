/*
 * Renders one interaction document to numbered JPEG frames from the command line.
 * InteractionLabArgs::parse turns the arguments into a plan; interactionLabFlags then parses the
 * document with the full test, builds an InteractionReplay and steps it at 30 frames a second. In
 * each step the due actions run first, then the replay advances, draws and is composited, and the
 * picture is saved. The sounds logged by the replay are written as JSON after the last frame.
 */
#include "kits/interactions/InteractionLab.h"

#include "kits/interactions/InteractionItem.h"
#include "kits/interactions/InteractionReplay.h"
#include "platform/picture/PictureRenderer.h"
#include "support/Defaults.h"
#include "support/DefaultsFrozen.h"
#include "support/KitLanguage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pellavo::interaction {

namespace {

const QString kFlag = QStringLiteral("--interactionlab");

void say(const QString& line) {
  std::fputs(line.toUtf8().constData(), stdout);
  std::fputc('\n', stdout);
}

// Tells options from actions, so that a "set:" or "simsay:" text containing "@" is not taken for a
// timed action.
bool isOption(const QString& a) {
  return a == QLatin1String("--tall") || a.startsWith(QLatin1String("simsay:")) || a.startsWith(QLatin1String("set:"));
}

}  // namespace

// Tries a number first, then the two booleans, then text. "1" becomes the number 1 and not true;
// "nan" parses as a number but is not finite, so it stays text.
QVariant interactionLabValue(const QString& text) {
  bool ok = false;
  const double number = text.toDouble(&ok);
  if (ok && std::isfinite(number)) return number;
  if (text == QLatin1String("true")) return true;
  if (text == QLatin1String("false")) return false;
  QString t = text;
  t.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
  return t;
}

// Reads the positional arguments relative to the flag and the options from anywhere in the list.
// Malformed actions and settings are skipped without a message.
std::optional<InteractionLabArgs> InteractionLabArgs::parse(const QStringList& args) {
  const qsizetype i = args.indexOf(kFlag);
  if (i < 0 || i + 2 >= args.size()) return std::nullopt;
  InteractionLabArgs a;
  a.folder = args[i + 1];
  a.document = args[i + 2];
  if (i + 3 < args.size()) {
    bool ok = false;
    const double seconds = args[i + 3].toDouble(&ok);
    // Turns seconds into whole frames: 2.5 gives 75, and a negative time gives 0. The small addend
    // keeps a product just under a whole number from losing a frame. Text that is no number leaves
    // the default of 360.
    if (ok && std::isfinite(seconds)) a.frames = std::max(0, int(std::floor(seconds * 30 + 1e-9)));
  }
  // Starts after the seconds, so an action can be given only once that position is filled.
  for (qsizetype k = i + 4; k < args.size(); ++k) {
    const QString& arg = args[k];
    if (isOption(arg) || arg.startsWith(QLatin1String("--"))) continue;
    const QStringList parts = arg.split(QLatin1Char('@'));
    if (parts.size() != 2) continue;
    bool ok = false;
    const double t = parts[1].toDouble(&ok);
    if (!ok || !std::isfinite(t)) continue;
    a.actions.push_back({parts[0], t, parts[1]});
  }
  // A stable sort keeps actions with equal times in the order they were typed.
  std::stable_sort(a.actions.begin(), a.actions.end(), [](const Action& x, const Action& y) { return x.time < y.time; });
  a.tall = args.contains(QStringLiteral("--tall"));
  for (const QString& arg : args) {
    // The first "simsay:" wins. Empty pieces are dropped, so "a,,b" gives two lines, and a bare
    // "simsay:" sets an empty list that still replaces the document's own.
    if (arg.startsWith(QLatin1String("simsay:")) && !a.say) {
      QStringList lines;
      for (const QString& piece : arg.mid(7).split(QLatin1Char(',')))
        if (!piece.isEmpty()) lines << piece;
      a.say = lines;
    } else if (arg.startsWith(QLatin1String("set:"))) {
      const QString kv = arg.mid(4);
      const qsizetype eq = kv.indexOf(QLatin1Char('='));
      // Splits at the first "=", so "set:a=b=c" stores "b=c" under "a". An empty key or value is
      // ignored, and a later setting with the same key replaces an earlier one.
      if (eq <= 0 || eq + 1 >= kv.size()) continue;
      a.settings.insert(kv.left(eq), interactionLabValue(kv.mid(eq + 1)));
    }
  }
  return a;
}

// Returns nothing when the arguments do not fit, 1 when the interaction cannot be loaded or
// started, and 0 once the run has finished.
std::optional<int> interactionLabFlags(const CommandLine& line) {
  auto parsed = InteractionLabArgs::parse(line.arguments());
  if (!parsed) return std::nullopt;
  const InteractionLabArgs& a = *parsed;
  // Unbuffered output makes each line appear at once, also when stdout is a pipe.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  (void)QDir().mkpath(a.folder);
  defaultsFrozen = true;

  const QFileInfo docInfo(a.document);
  const QString folder = docInfo.absolutePath();
  // Looks assets up beside the document. Names with a slash or ".." are refused, and a directory
  // does not count as a file.
  const InteractionItem::AssetPath assets = [folder](const QString& name) -> std::optional<QString> {
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1String(".."))) return std::nullopt;
    const QString path = QDir(folder).filePath(name);
    if (!QFileInfo(path).isFile()) return std::nullopt;
    return path;
  };
  KitReport report;
  std::optional<std::pair<InteractionItem, QString>> parsed2;
  QFile file(a.document);
  if (file.open(QIODevice::ReadOnly)) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error == QJsonParseError::NoError) {
      const QJsonValue json = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
      parsed2 = InteractionItem::parse(json, QStringLiteral("lab:") + docInfo.completeBaseName(), &assets, report, true);
    }
  }
  if (!parsed2) {
    say(QStringLiteral("okunamadı: ") + report.summary());
    return 1;
  }
  say(report.summary());
  // A copy, since the simulated chat lines may be replaced before the replay is created from it.
  InteractionItem item = parsed2->first;
  if (a.say) item.sim.say = *a.say;
  QVariantMap settings = InteractionItem::settingsValues(item.settings, {});
  // Command-line values go in over the defaults, under whatever key was typed; they are not
  // checked against the document's settings.
  for (auto it = a.settings.begin(); it != a.settings.end(); ++it) settings.insert(it.key(), it.value());
  if (!report.errors().empty()) {
    say(QStringLiteral("başlatılamadı"));
    return 1;
  }
  auto replay = InteractionReplay::create(item, parsed2->second, kitLanguage(), 42, settings, true,
                                          14727398570297873639ull);
  if (!replay) {
    say(QStringLiteral("başlatılamadı"));
    return 1;
  }
  if (replay->error) {
    say(QStringLiteral("HATA: ") + *replay->error);
    return 1;
  }

  const double W = a.tall ? 1080 : 1920, H = a.tall ? 1920 : 1080;
  const Picture background = Picture::color(PictureColor{0.1, 0.1, 0.11, 1}).cropped(RectF(0, 0, W, H));
  PictureRenderer renderer(WorkingSpace::srgb, 0);
  // One flag per action, at the same index as in a.actions, so that an action fires once only.
  std::vector<bool> ran(a.actions.size(), false);
  for (int k = 0; k < a.frames; ++k) {
    const double t = k / 30.0;
    for (size_t j = 0; j < a.actions.size(); ++j) {
      // An action runs on the first frame at or after its time: one at 0.05 s waits for frame 2,
      // at about 0.067 s. An action later than the last frame does not run.
      if (ran[j] || a.actions[j].time > t + 1e-9) continue;
      ran[j] = true;
      replay->script->call(QStringLiteral("action"), {a.actions[j].name});
      replay->collect();
      say(QStringLiteral("eylem: ") + a.actions[j].name + QStringLiteral(" @ ") + a.actions[j].written + QStringLiteral(" sn"));
    }
    replay->advance(t, QSize(1920, 1080), a.tall ? std::optional<QSize>(QSize(1080, 1920)) : std::nullopt);
    replay->drawThree(1000000, W, H);
    const Picture frame = replay->composite(background, a.tall, W, H);
    const QImage image = renderer.renderImage(frame, RectF(0, 0, W, H));
    (void)image.save(QDir(a.folder).filePath(QString::asprintf("kare-%04d.jpg", k)), "JPG", 88);
    // Tested after saving, so the frame on which the interaction ended is still written.
    if (replay->ended) {
      say(QStringLiteral("etkileşim kendini bitirdi: ") + QString::asprintf("%.1f", t) + QStringLiteral(" sn"));
      break;
    }
  }

  QJsonArray sounds;
  for (const auto& s : replay->soundLog) {
    const auto path = assets(s.name);
    sounds.append(QJsonObject{{QStringLiteral("t"), s.time},
                              {QStringLiteral("kind"), s.kind},
                              {QStringLiteral("name"), s.name},
                              {QStringLiteral("path"), path ? QFileInfo(*path).absoluteFilePath() : QString()}});
  }
  // QSaveFile writes to a temporary file and replaces the target on commit, so an interrupted
  // write does not leave half a list.
  QSaveFile list(QDir(a.folder).filePath(QStringLiteral("sesler.json")));
  if (list.open(QIODevice::WriteOnly)) {
    list.write(QJsonDocument(sounds).toJson(QJsonDocument::Indented));
    (void)list.commit();
  }
  // Frame 0 counts too, hence the + 1: a replay time of 2.0 s means 61 frames. The cap by a.frames
  // gives 0 when no frames were asked for.
  const int shown = std::min(int(std::floor(replay->time * 30 + 1e-9)) + 1, a.frames);
  say(QStringLiteral("kareler: %1; katılımcı %2; ses isteği %3")
          .arg(std::max(shown, 0))
          .arg(replay->participants.size())
          .arg(replay->soundLog.size()));
  if (replay->error) say(QStringLiteral("HATA: betik: ") + *replay->error);
  return 0;
}

}  // namespace pellavo::interaction
