#include "kits/overlays/alerts/AlertScript.h"

#include "kits/overlays/message/KitMessage.h"
#include "support/HexDigest.h"
#include "support/KitLanguage.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>

namespace pellavo {

using namespace script;

namespace {

std::mutex cacheLock;
std::map<QString, std::shared_ptr<AlertScript>>& cache() {
  static auto* scripts = new std::map<QString, std::shared_ptr<AlertScript>>;  // kept for the process
  return *scripts;
}

const char* const kFromTexts[] = {"top", "bottom", "left", "right", "none", "pop", "fade"};
const char* const kToTexts[] = {"fade", "up", "down", "left", "right", "shrink"};

bool isObject(JSContextRef ctx, JSValueRef v) { return v && JSValueIsObject(ctx, v); }

std::optional<double> planNumber(JSContextRef ctx, JSValueRef owner, const char* key, double lowest, double highest) {
  if (!isObject(ctx, owner)) return std::nullopt;
  const JSValueRef v = property(ctx, owner, key);
  if (!JSValueIsNumber(ctx, v)) return std::nullopt;
  const double n = JSValueToNumber(ctx, v, nullptr);
  if (!std::isfinite(n)) return std::nullopt;
  return std::min(std::max(n, lowest), highest);
}

std::optional<QString> planText(JSContextRef ctx, JSValueRef owner, const char* key) {
  if (!isObject(ctx, owner)) return std::nullopt;
  const JSValueRef v = property(ctx, owner, key);
  if (!JSValueIsString(ctx, v)) return std::nullopt;
  return toQString(ctx, v);
}

QString joinedSorted(const QHash<QString, QString>& names) {
  QStringList keys = names.keys();
  keys.sort();
  return keys.join(QLatin1Char('|'));
}

}  // namespace

QString toString(AlertPlan::From from) { return QLatin1String(kFromTexts[int(from)]); }
QString toString(AlertPlan::To to) { return QLatin1String(kToTexts[int(to)]); }

std::optional<AlertPlan::From> alertFromFromString(const QString& text) {
  for (int i = 0; i < 7; ++i)
    if (text == QLatin1String(kFromTexts[i])) return AlertPlan::From(i);
  return std::nullopt;
}

std::optional<AlertPlan::To> alertToFromString(const QString& text) {
  for (int i = 0; i < 6; ++i)
    if (text == QLatin1String(kToTexts[i])) return AlertPlan::To(i);
  return std::nullopt;
}

Result<std::shared_ptr<AlertScript>> AlertScript::make(const QString& source, const QHash<QString, QString>& images,
                                                       const QHash<QString, QString>& fonts) {
  if (source.size() > kMaxSource)
    return makeFailure(QStringLiteral("- the script is %1 characters; at most %2").arg(source.size()).arg(kMaxSource));
  const QString key = sha256Hex(source + joinedSorted(images) + joinedSorted(fonts) + QLatin1Char('|') + kitLanguage());
  {
    std::lock_guard guard(cacheLock);
    if (auto it = cache().find(key); it != cache().end()) return it->second;
  }
  Setup setup;
  setup.source = source;
  setup.key = key;
  setup.images = images;
  setup.fonts = fonts;
  setup.timeLimit = 0.25;
  setup.logTag = QStringLiteral("uyarı");
  std::shared_ptr<AlertScript> script(new AlertScript(setup));
  if (!script->start(setup)) return makeFailure(QStringLiteral("- JavaScript could not be started"));
  if (auto error = script->takeError()) return makeFailure(QStringLiteral("- ") + *error);
  if (!script->hasFunction(QStringLiteral("alert")))
    return makeFailure(QStringLiteral("- the script must define alert(e, W, H, s) (see get_guide(\"alerts\"))"));
  std::lock_guard guard(cacheLock);
  if (cache().size() > 8) cache().clear();
  cache()[key] = script;
  return script;
}

void AlertScript::clearCache() {
  std::lock_guard guard(cacheLock);
  cache().clear();
}

int AlertScript::cacheSize() {
  std::lock_guard guard(cacheLock);
  return int(cache().size());
}

QVariantMap AlertScript::settingsObject(const std::vector<KitSetting>& settings, const QJsonObject& stored) {
  QVariantMap s;
  for (const KitSetting& setting : settings) {
    const QJsonValue v = stored.value(setting.id);
    if (std::holds_alternative<KitSetting::Slider>(setting.kind) || std::holds_alternative<KitSetting::Choice>(setting.kind))
      s.insert(setting.id, v.isDouble() ? v.toDouble() : setting.number);
    else if (std::holds_alternative<KitSetting::Text>(setting.kind))
      s.insert(setting.id, v.isString() ? v.toString() : setting.string);
    else if (std::holds_alternative<KitSetting::Color>(setting.kind))
      s.insert(setting.id, v.isString() ? v.toString() : setting.color);
    else
      s.insert(setting.id, (v.isDouble() ? v.toDouble() : setting.number) > 0.5);
  }
  return s;
}

std::optional<AlertPlan> AlertScript::plan(const ChatMessage& message, const QVariantMap& settings, double W,
                                           double H, double scale) {
  std::lock_guard guard(lock);
  JSContextRef ctx = context();
  if (!ctx) return std::nullopt;
  QVariantMap e = kitMessageObject(message, allowed);
  e.insert(QStringLiteral("isEvent"), message.isEvent());
  const JSValueRef result = callIfDefined(QStringLiteral("alert"), {QVariant(e), QVariant(W), QVariant(H), QVariant(settings)});
  if (!isObject(ctx, result)) return std::nullopt;
  const ProtectedValue keep(ctx, result);  // the card's drawing may collect garbage

  AlertPlan plan;
  plan.duration = planNumber(ctx, result, "duration", 1, 30).value_or(5.5);
  plan.glass = JSValueToBoolean(ctx, property(ctx, result, "glass"));

  const JSValueRef draw = property(ctx, result, "draw");
  if (isObject(ctx, draw)) {
    const JSValueRef box = property(ctx, result, "box");
    AlertPlan::Free free;
    free.box = QRectF(planNumber(ctx, box, "x", -4000, 8000).value_or(0), planNumber(ctx, box, "y", -4000, 8000).value_or(0),
                      planNumber(ctx, box, "width", 1, 4000).value_or(W), planNumber(ctx, box, "height", 1, 4000).value_or(H));
    free.script = shared_from_this();
    free.draw = std::make_shared<ProtectedValue>(ctx, draw);
    plan.mode = std::move(free);
    return plan;  // the overlay's fixed placement and motion
  }

  const JSValueRef card = property(ctx, result, "card");
  if (!isObject(ctx, card)) return std::nullopt;
  const JSValueRef cardDraw = property(ctx, card, "draw");
  if (!isObject(ctx, cardDraw)) return std::nullopt;
  const double width = planNumber(ctx, card, "width", 1, 4000).value_or(0);
  const double height = planNumber(ctx, card, "height", 1, 4000).value_or(0);
  const double pad = planNumber(ctx, card, "pad", 0, 120).value_or(0);
  if (width < 1 || height < 1) return std::nullopt;
  const QRectF area(-pad, -pad, width + 2 * pad, height + 2 * pad);
  if (!(area.width() * scale <= 8192) || !(area.height() * scale <= 16384)) return std::nullopt;
  const ProtectedValue keepDraw(ctx, cardDraw);
  auto image = render(std::nullopt, false, area, scale, [&](CanvasScript& s, double) {
    const JSValueRef c = property(s.context(), s.vm()->global(), "c");
    JSValueRef args[] = {c};
    s.vm()->call(cardDraw, args, 1);
  });
  if (!image) return std::nullopt;
  AlertPlan::Card drawn;
  drawn.bitmap = std::get<QImage>(*image);
  drawn.image = Picture::fromImage(drawn.bitmap).translated(-pad * scale, -pad * scale);
  drawn.size = QSizeF(width * scale, height * scale);
  drawn.texts = drawnTexts;
  for (PictureText& text : drawn.texts) text.box.translate(-pad * scale, -pad * scale);
  plan.mode = std::move(drawn);

  const JSValueRef at = property(ctx, result, "at");
  plan.x = planNumber(ctx, at, "x", -4000, 8000);
  plan.y = planNumber(ctx, at, "y", -4000, 8000).value_or(64);
  const QString anchor = planText(ctx, at, "anchor").value_or(QString());
  plan.anchor = anchor == QLatin1String("bottom") || anchor == QLatin1String("center") ? anchor : QStringLiteral("top");

  const JSValueRef enter = property(ctx, result, "enter");
  plan.from = alertFromFromString(planText(ctx, enter, "from").value_or(QString())).value_or(AlertPlan::From::top);
  plan.enter = planNumber(ctx, enter, "duration", 0, 5).value_or(0.38);
  plan.distance = planNumber(ctx, enter, "distance", 0, 3000).value_or(14);
  plan.startScale = planNumber(ctx, enter, "scale", 0, 4).value_or(0.94);

  const JSValueRef exit = property(ctx, result, "exit");
  plan.to = alertToFromString(planText(ctx, exit, "to").value_or(QString())).value_or(AlertPlan::To::fade);
  plan.exit = planNumber(ctx, exit, "duration", 0, 5).value_or(0.28);
  return plan;
}

void AlertScript::callDraw(JSValueRef draw, double t) {
  if (!vm() || !draw) return;
  const JSValueRef c = property(context(), vm()->global(), "c");
  JSValueRef args[] = {c, JSValueMakeNumber(context(), t)};
  vm()->call(draw, args, 2);
}

std::optional<QImage> AlertScript::drawFree(const AlertPlan& plan, double t, double scale) {
  const auto* free = std::get_if<AlertPlan::Free>(&plan.mode);
  if (!free || !free->draw) return std::nullopt;
  std::lock_guard guard(lock);
  auto image = render(std::nullopt, false, QRectF(0, 0, free->box.width(), free->box.height()), scale,
                      [&](CanvasScript&, double) { callDraw(free->draw->get(), t); });
  if (!image) return std::nullopt;
  return std::get<QImage>(std::move(*image));
}

}  // namespace pellavo
