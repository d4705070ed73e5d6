/*
 * Runs an alert look's script and turns what its alert() returns into a checked AlertPlan. make()
 * gets a script through the shared cache, and plan() then calls it for one message, limits its
 * numbers and chooses between two modes. A card is rendered at once into a bitmap with placement
 * and motion, while a free plan keeps the script's draw function for later drawFree() calls. Both
 * plan() and drawFree() hold the script's lock throughout, because they work in the same
 * JavaScript context.
 */
#include "kits/overlays/alerts/AlertScript.h"

#include "kits/overlays/canvas/CachedScript.h"
#include "kits/overlays/message/KitMessage.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>

namespace pellavo {

using namespace script;

namespace {

// Process-wide: a cache of what is decoded, compiled or loaded once and then only read, by whichever view or renderer
// asks.
ScriptCache<AlertScript>& cache() {
  // The limit of 8 is passed before the cache is emptied: a ninth script still fits, and a tenth
  // clears the others and stays alone.
  static auto* scripts = new ScriptCache<AlertScript>(8);  // kept for the process
  return *scripts;
}

// Same order as AlertPlan::From: toString() indexes with the enum value and the parser casts the
// index back. A new value needs its text at the same position and a higher loop bound.
const char* const kFromTexts[] = {"top", "bottom", "left", "right", "none", "pop", "fade"};
// Tied to the order of AlertPlan::To in the same way.
const char* const kToTexts[] = {"fade", "up", "down", "left", "right", "shrink"};

}  // namespace

QString toString(AlertPlan::From from) { return QLatin1String(kFromTexts[int(from)]); }
QString toString(AlertPlan::To to) { return QLatin1String(kToTexts[int(to)]); }

std::optional<AlertPlan::From> alertFromFromString(const QString& text) {
  // Matching is exact and case-sensitive, so "POP" gives none and plan() then uses its default.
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
  const CachedScriptKind kind{kMaxSource, QStringLiteral("uyarı"), QStringLiteral("alert"),
                              QStringLiteral("- the script must define alert(e, W, H, s) (see get_guide(\"alerts\"))")};
  return cachedScript<AlertScript>(cache(), kind, source, images, fonts, [](const Setup& setup) {
    // The constructor is private, which rules out make_shared. The object must be owned by a
    // shared_ptr from the start, since plan() calls shared_from_this().
    std::shared_ptr<AlertScript> script(new AlertScript(setup));
    return script->start(setup) ? script : nullptr;
  });
}

void AlertScript::clearCache() { cache().clear(); }

int AlertScript::cacheSize() { return cache().size(); }

QVariantMap AlertScript::settingsObject(const std::vector<KitSetting>& settings, const QJsonObject& stored) {
  return kitSettingValues(settings, stored);
}

// The steps depend on each other: the result is protected before its fields are read, and `draw`
// is looked at before `card`, so a result with both becomes a free plan.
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
  // Out-of-range numbers are clamped and unusable ones take the default: 0 becomes 1, 100 becomes
  // 30, NaN or a missing field gives 5.5.
  plan.duration = numberIn(ctx, result, "duration", 1, 30).value_or(5.5);
  // JavaScript truthiness decides, so `glass: 1` counts as true.
  plan.glass = JSValueToBoolean(ctx, property(ctx, result, "glass"));

  const JSValueRef draw = property(ctx, result, "draw");
  if (isObject(ctx, draw)) {
    const JSValueRef box = property(ctx, result, "box");
    AlertPlan::Free free;
    // Each side falls back by itself. With W 1920 and H 1080, {x: -9000, y: 10, width: 5000}
    // becomes x -4000, y 10, width 4000, height 1080.
    free.box = QRectF(numberIn(ctx, box, "x", -4000, 8000).value_or(0), numberIn(ctx, box, "y", -4000, 8000).value_or(0),
                      numberIn(ctx, box, "width", 1, 4000).value_or(W), numberIn(ctx, box, "height", 1, 4000).value_or(H));
    // The plan owns a reference to its script, so the draw function's context lasts as long as the
    // plan does.
    free.script = shared_from_this();
    free.draw = std::make_shared<ProtectedValue>(ctx, draw);
    plan.mode = std::move(free);
    return plan;  // the overlay's fixed placement and motion
  }

  const JSValueRef card = property(ctx, result, "card");
  if (!isObject(ctx, card)) return std::nullopt;
  const JSValueRef cardDraw = property(ctx, card, "draw");
  if (!isObject(ctx, cardDraw)) return std::nullopt;
  // A missing side becomes 0 and is refused below, whereas a given 0 is clamped to 1 and passes.
  const double width = numberIn(ctx, card, "width", 1, 4000).value_or(0);
  const double height = numberIn(ctx, card, "height", 1, 4000).value_or(0);
  const double pad = numberIn(ctx, card, "pad", 0, 120).value_or(0);
  if (width < 1 || height < 1) return std::nullopt;
  const QRectF area(-pad, -pad, width + 2 * pad, height + 2 * pad);
  // The limit is on output pixels with padding: width 4000 and pad 10 at scale 2 make 8040 and
  // pass, pad 100 makes 8400 and fails. Written as a negated <=, the test also refuses NaN.
  if (!(area.width() * scale <= 8192) || !(area.height() * scale <= 16384)) return std::nullopt;
  // Protected separately, because `keep` covers this function only while the script leaves
  // card.draw in place.
  const ProtectedValue keepDraw(ctx, cardDraw);
  auto image = render(std::nullopt, false, area, scale, [&](CanvasScript& s, double) {
    const JSValueRef c = property(s.context(), s.vm()->global(), "c");
    JSValueRef args[] = {c};
    s.vm()->call(cardDraw, args, 1);
  });
  if (!image) return std::nullopt;
  AlertPlan::Card drawn;
  drawn.bitmap = std::get<QImage>(*image);
  // Moves the padding to negative coordinates so that the card's own corner lies at the origin;
  // pad 120 at scale 1 starts the image at -120.
  drawn.image = Picture::fromImage(drawn.bitmap).translated(-pad * scale, -pad * scale);
  drawn.size = QSizeF(width * scale, height * scale);
  // Taken after the render and under the same lock, then shifted by the image's offset so words
  // and pixels stay aligned.
  drawn.texts = drawnTexts;
  for (PictureText& text : drawn.texts) text.box.translate(-pad * scale, -pad * scale);
  plan.mode = std::move(drawn);

  const JSValueRef at = property(ctx, result, "at");
  // Position and distance stay in the script's units, unlike the card's size, which was already
  // multiplied by `scale`.
  plan.x = numberIn(ctx, at, "x", -4000, 8000);
  plan.y = numberIn(ctx, at, "y", -4000, 8000).value_or(64);
  const QString anchor = textIn(ctx, at, "anchor").value_or(QString());
  // Any other anchor, or none, counts as "top".
  plan.anchor = anchor == QLatin1String("bottom") || anchor == QLatin1String("center") ? anchor : QStringLiteral("top");

  const JSValueRef enter = property(ctx, result, "enter");
  plan.from = alertFromFromString(textIn(ctx, enter, "from").value_or(QString())).value_or(AlertPlan::From::top);
  plan.enter = numberIn(ctx, enter, "duration", 0, 5).value_or(0.38);
  plan.distance = numberIn(ctx, enter, "distance", 0, 3000).value_or(14);
  plan.startScale = numberIn(ctx, enter, "scale", 0, 4).value_or(0.94);

  const JSValueRef exit = property(ctx, result, "exit");
  plan.to = alertToFromString(textIn(ctx, exit, "to").value_or(QString())).value_or(AlertPlan::To::fade);
  plan.exit = numberIn(ctx, exit, "duration", 0, 5).value_or(0.28);
  return plan;
}

// A missing context or function means nothing is drawn.
void AlertScript::callDraw(JSValueRef draw, double t) {
  if (!vm() || !draw) return;
  const JSValueRef c = property(context(), vm()->global(), "c");
  JSValueRef args[] = {c, JSValueMakeNumber(context(), t)};
  vm()->call(draw, args, 2);
}

// Call it on the script that made the plan: the lock and context used are this object's, while the
// function comes from the plan.
std::optional<QImage> AlertScript::drawFree(const AlertPlan& plan, double t, double scale) {
  const auto* free = std::get_if<AlertPlan::Free>(&plan.mode);
  if (!free || !free->draw) return std::nullopt;
  std::lock_guard guard(lock);
  // Only the box's size is used, so its x and y are left to whoever places the frame. A 40 × 10
  // box at scale 2 gives 80 × 20 pixels.
  auto image = render(std::nullopt, false, QRectF(0, 0, free->box.width(), free->box.height()), scale,
                      [&](CanvasScript&, double) { callDraw(free->draw->get(), t); });
  if (!image) return std::nullopt;
  return std::get<QImage>(std::move(*image));
}

}  // namespace pellavo
