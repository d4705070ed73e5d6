/*
 * Invents viewer events for an interaction from a plan and a seeded generator.
 * `SimulatorPlan::parse` turns the item's JSON into bounded settings; `next` then draws a viewer
 * and makes either a support event or a message, and `nextDelay` draws the wait before another.
 * Both draw from the same generator, so the order of calls decides the events as much as the
 * starting state does. The set of viewers who have joined carries over between events.
 */
#include "kits/interactions/InteractionSimulator.h"

#include "support/KitLanguage.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace pellavo::interaction {

namespace {

// Gives "3" for 3.0 and "0.5" for 0.5. The bound of 1e15 also keeps the conversion to a 64-bit
// integer in range.
QString numberText(double v) {
  // JavaScript-like text of a number: whole values without a fraction.
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) return QString::number(qint64(v));
  return QString::number(v, 'g', 15);
}

const char* const kPlatforms[] = {"youtube", "twitch", "kick"};
// Repeated entries act as weights: 100 and 500 each come up in two of seven draws. `next` uses the
// table sizes as fixed numbers, so a changed table needs its modulo changed too.
const double kAmounts[] = {100, 100, 250, 500, 500, 1000, 2500};
const char* const kFallback[] = {"harika yayın", "selam herkese", "😂😂", "ilk!", "gg",
                                 "hadi bakalım", "nice",          "lol",  "👏",   "devam"};

}  // namespace

// Holds 50 names, the number `next` divides by.
const QStringList& InteractionSimulator::handles() {
  static const QStringList list = {
      QStringLiteral("deniz"),     QStringLiteral("kaan_42"),   QStringLiteral("elif.k"),    QStringLiteral("mert"),
      QStringLiteral("zeynep"),    QStringLiteral("ayaz"),      QStringLiteral("ecrin_x"),   QStringLiteral("burak7"),
      QStringLiteral("selin"),     QStringLiteral("emir.can"),  QStringLiteral("duru"),      QStringLiteral("kerem99"),
      QStringLiteral("ada_nur"),   QStringLiteral("onur"),      QStringLiteral("melis.t"),   QStringLiteral("arda"),
      QStringLiteral("yusuf_e"),   QStringLiteral("nehir"),     QStringLiteral("cemre"),     QStringLiteral("tuna.b"),
      QStringLiteral("ipek"),      QStringLiteral("baris_k"),   QStringLiteral("ceylin"),    QStringLiteral("efe2010"),
      QStringLiteral("derin"),     QStringLiteral("alp.tekin"), QStringLiteral("sude"),      QStringLiteral("umut_33"),
      QStringLiteral("lara"),      QStringLiteral("kuzey"),     QStringLiteral("asya.m"),    QStringLiteral("berk"),
      QStringLiteral("irem_s"),    QStringLiteral("ozan"),      QStringLiteral("pelin.a"),   QStringLiteral("doruk"),
      QStringLiteral("nil_g"),     QStringLiteral("tolga"),     QStringLiteral("yaren.y"),   QStringLiteral("batu"),
      QStringLiteral("eylul"),     QStringLiteral("koray_b"),   QStringLiteral("gizem"),     QStringLiteral("sarp.k"),
      QStringLiteral("ilgin"),     QStringLiteral("kaya"),      QStringLiteral("defne_a"),   QStringLiteral("emre.o"),
      QStringLiteral("bade"),      QStringLiteral("caner5"),
  };
  return list;
}

// Values that are not objects pass unchanged. In an object the current language wins, then "tr";
// with neither there is no value, so {"en": "hi"} gives none while the language is "tr".
std::optional<QJsonValue> localizedValue(const std::optional<QJsonValue>& value) {
  if (!value || !value->isObject()) return value;
  const QJsonObject o = value->toObject();
  const QString lang = kitLanguage();
  if (o.contains(lang)) return o.value(lang);
  if (o.contains(QStringLiteral("tr"))) return o.value(QStringLiteral("tr"));
  return std::nullopt;
}

// A field that is absent or of the wrong type keeps the plan's default, so one bad field does not
// spoil the others. Only `say` and `join` may be given per language.
SimulatorPlan SimulatorPlan::parse(const std::optional<QJsonValue>& value) {
  SimulatorPlan plan;
  if (!value || !value->isObject()) return plan;
  const QJsonObject o = value->toObject();
  auto field = [&](const char* key) -> std::optional<QJsonValue> {
    const QString k = QLatin1String(key);
    if (!o.contains(k)) return std::nullopt;
    return o.value(k);
  };
  if (auto say = localizedValue(field("say")); say && say->isArray()) {
    for (const QJsonValue& v : say->toArray()) {
      QString line;
      if (v.isString())
        line = v.toString();
      else if (v.isDouble())
        line = numberText(v.toDouble());
      else
        continue;
      if (line.isEmpty()) continue;
      plan.say << graphemeLeft(line, 80);
      // Counts accepted lines only; empty ones and entries that are neither text nor number do not
      // use up the 20.
      if (plan.say.size() == 20) break;
    }
  }
  if (auto join = localizedValue(field("join")); join && join->isString() && !join->toString().isEmpty())
    plan.join = graphemeLeft(join->toString(), 40);
  if (auto rate = field("rate"); rate && rate->isDouble()) {
    const double r = rate->toDouble();
    // NaN is handled apart because `std::clamp` would let it through.
    plan.rate = std::isnan(r) ? 0.5 : std::clamp(r, 0.5, 20.0);
  }
  if (auto support = field("support"); support && support->isDouble()) {
    const double s = support->toDouble();
    plan.support = std::isnan(s) ? 0 : std::clamp(s, 0.0, 0.5);
  }
  if (auto viewers = field("viewers"); viewers && viewers->isDouble()) {
    const double v = viewers->toDouble();
    // Fractions are ignored, so 12.5 keeps the default, while 3 becomes 5. Clamping comes before
    // the cast, as a huge double does not fit an int.
    if (std::isfinite(v) && v == std::floor(v)) plan.viewers = int(std::clamp(v, 5.0, 200.0));
  }
  return plan;
}

// The number and order of draws are part of the result: an added, removed or moved draw changes
// every later event from the same state.
ViewerEvent InteractionSimulator::next(const QVariantMap& data) {
  serial += 1;
  // At least one viewer, so that the modulo never divides by zero.
  const uint64_t viewers = uint64_t(std::clamp(plan.viewers, 1, 200));
  const qint64 v = qint64(rng.nextBits() % viewers);
  ViewerEvent e;
  // Name, platform and id all follow from the viewer number, so a returning viewer looks the same:
  // 100 is "deniz2" on twitch with id "sim:100".
  e.name = handles()[int(v % 50)];
  if (v >= 50) e.name += QString::number(v / 50);
  e.platform = QLatin1String(kPlatforms[v % 3]);
  e.userID = QStringLiteral("sim:") + QString::number(v);
  if (plan.support > rng.next()) {
    const double amount = kAmounts[rng.nextBits() % 7];
    e.kind = ViewerEvent::Kind::support;
    // Only the label depends on the platform: 250 reads "250 Bits", "250 KICKs" or "$2.50", with
    // 250 points each time.
    if (e.platform == QLatin1String("twitch"))
      e.label = QString::number(qint64(amount)) + QStringLiteral(" Bits");
    else if (e.platform == QLatin1String("kick"))
      e.label = QString::number(qint64(amount)) + QStringLiteral(" KICKs");
    else
      e.label = QString::asprintf("$%.2f", amount / 100);
    e.points = amount;
  } else {
    e.kind = ViewerEvent::Kind::message;
    auto fallback = [&] { return QString::fromUtf8(kFallback[rng.nextBits() % 10]); };
    if (plan.join && !joined.contains(v)) {
      // A viewer's first message is the join text, taken without a draw. A support event does not
      // count as joining.
      joined.insert(v);
      e.text = *plan.join;
    } else if (!plan.say.isEmpty() && rng.next() < 0.8) {
      const qsizetype count = plan.say.size();
      const double u3 = rng.next();
      // The power favours the first lines of the plan: with ten lines, a draw of 0.5 gives 0.379 ×
      // 10, so index 3 and not 5. The minimum keeps the index inside the list.
      const qsizetype i = std::min<qsizetype>(count - 1, qsizetype(std::pow(u3, 1.4) * double(count)));
      const QString line = plan.say[i];
      if (line.startsWith(QLatin1Char('@'))) {
        // A line such as "@answer" sends the current value of "_answer" from the data, so
        // simulated viewers can react to the script's state. Without that key a stock line is
        // used.
        const QString key = QLatin1Char('_') + line.mid(1);
        if (auto it = data.constFind(key); it != data.constEnd()) {
          const QVariant& value = *it;
          e.text = value.typeId() == QMetaType::Double ? numberText(value.toDouble()) : value.toString();
        } else {
          e.text = fallback();
        }
      } else {
        e.text = line;
      }
    } else {
      e.text = fallback();
    }
  }
  e.id = QStringLiteral("sim-") + QString::number(serial);
  e.time = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
  return e;
}

// Exponential waits with a mean of about 1 / rate seconds. The floor of 0.0001 avoids the
// logarithm of zero and limits a wait to about 9.2 / rate, or 4.6 s at rate 2.
double InteractionSimulator::nextDelay() { return -std::log(std::max(rng.next(), 0.0001)) / plan.rate; }

}  // namespace pellavo::interaction
