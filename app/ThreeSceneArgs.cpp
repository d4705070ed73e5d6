/*
 * Turns the scene measure's command line into plain settings. The mode flag and its folder are
 * required; the remaining arguments are searched for wherever they stand.
 */
#include "app/ThreeSceneArgs.h"

#include <cmath>

namespace pellavo {

KitValue threeSceneValue(const QString& text) {
  // Just the exact lower-case words become flags; "1" is a number and "True" is text.
  if (text == QLatin1String("true")) return KitValue::flag(true);
  if (text == QLatin1String("false")) return KitValue::flag(false);
  bool ok = false;
  const double n = text.toDouble(&ok);
  return ok ? KitValue::number(n) : KitValue::text(text);
}

std::optional<ThreeSceneArgs> ThreeSceneArgs::parse(const QStringList& args) {
  const qsizetype at = args.indexOf(QStringLiteral("--threescene"));
  if (at < 0 || at + 1 >= args.size()) return std::nullopt;
  ThreeSceneArgs out;
  out.folder = args.at(at + 1);
  bool ok = false;
  // The duration is read from the last argument, so "--threescene out --two 20" runs 20 seconds.
  // The finite check matters because "inf" also parses as a number.
  const double seconds = args.last().toDouble(&ok);
  if (ok && seconds > 0 && std::isfinite(seconds)) out.seconds = seconds;
  auto valueAfter = [&](const char* flag) -> std::optional<QString> {
    const qsizetype i = args.indexOf(QLatin1String(flag));
    if (i < 0 || i + 1 >= args.size()) return std::nullopt;
    return args.at(i + 1);
  };
  out.layer = valueAfter("--layer");
  out.background = valueAfter("--bg");
  out.two = args.contains(QStringLiteral("--two"));
  out.vertical = args.contains(QStringLiteral("--vertical"));
  out.everyFrame = args.contains(QStringLiteral("--frames"));
  for (const QString& a : args) {
    if (!a.startsWith(QLatin1String("set:"))) continue;
    const QString pair = a.mid(4);
    const qsizetype eq = pair.indexOf(QLatin1Char('='));
    // A pair needs a key but may have an empty value, kept as empty text. A repeated key keeps its
    // last value.
    if (eq <= 0) continue;
    out.values.insert(pair.left(eq), threeSceneValue(pair.mid(eq + 1)));
  }
  return out;
}

}  // namespace pellavo
