/*
 * Runs the JavaScript of a chat look and turns what it returns into checked C++ values.
 * ChatScript::make compiles a source or takes it from the process-wide cache, so several looks may
 * hold the same script; its calls therefore take the script's lock. ScriptChatLook adapts such a
 * script to the ChatLook interface: on each drawing call it merges the layer's style with the
 * declared settings through chatSettingsObject and passes the result on. Absent or unusable
 * results become defaults or nullopt.
 */
#include "kits/overlays/chatlooks/ChatScript.h"

#include "kits/overlays/canvas/CachedScript.h"
#include "kits/overlays/message/KitMessage.h"
#include "kits/overlays/pagekit/PagePics.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace pellavo {

using namespace script;

namespace {

// Process-wide: a cache of what is decoded, compiled or loaded once and then only read, by whichever view or renderer
// asks.
ScriptCache<ChatScript>& cache() {
  static auto* scripts = new ScriptCache<ChatScript>(16);  // kept for the process
  return *scripts;
}

// Gives the enum value at the index of the matching name, so the table must list its names in the
// order of the enum. The match is case-sensitive, and an unknown name gives nullopt.
template <class E, size_t N>
std::optional<E> named(const QString& value, const char* const (&names)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (value == QLatin1String(names[i])) return E(i);
  return std::nullopt;
}

}  // namespace

Result<std::shared_ptr<ChatScript>> ChatScript::make(const QString& source, const QHash<QString, QString>& images,
                                                     const QHash<QString, QString>& fonts) {
  const CachedScriptKind kind{kMaxSource, QStringLiteral("sohbet"), QStringLiteral("row"),
                              QStringLiteral("- the script must define row(m, W, s) (see get_guide(\"chats\"))")};
  return cachedScript<ChatScript>(cache(), kind, source, images, fonts, [](const Setup& setup) {
    // Must be owned by a shared_ptr from the start, because row calls shared_from_this for
    // animated cards.
    std::shared_ptr<ChatScript> script(new ChatScript(setup));
    if (!script->start(setup)) return std::shared_ptr<ChatScript>();
    // Looked up once, before the script is handed out: ScriptChatLook reads hasPlace, hasFrame and
    // hasEffects without taking the script's lock.
    script->hasPlace = script->hasFunction(QStringLiteral("place"));
    script->hasFrame = script->hasFunction(QStringLiteral("frame"));
    script->hasMotion = script->hasFunction(QStringLiteral("motion"));
    script->hasEffects = script->hasFunction(QStringLiteral("effects"));
    return script;
  });
}

void ChatScript::clearCache() { cache().clear(); }

int ChatScript::cacheSize() { return cache().size(); }

// Calls the script's row function for the card's measures and its draw function, then paints the
// card at time 0. Anything missing that the card can't do without (an object, a height of at least
// 1, a draw function, a picture) gives nullopt. An animated card also keeps its draw function for
// later frames.
std::optional<ChatRow> ChatScript::row(const ChatMessage& message, const QVariantMap& settings, double W, double scale) {
  std::lock_guard guard(lock);
  JSContextRef ctx = context();
  if (!ctx) return std::nullopt;
  const QVariantMap m = kitMessageObject(message, allowed);
  const JSValueRef result = callIfDefined(QStringLiteral("row"), {QVariant(m), QVariant(W), QVariant(settings)});
  if (!isObject(ctx, result)) return std::nullopt;
  // Protects the result from garbage collection while its properties are read, since reading them
  // can run more script.
  const ProtectedValue keep(ctx, result);
  const auto height = numberIn(ctx, result, "height");
  if (!height || *height < 1) return std::nullopt;
  const double h = std::min(*height, 2000.0);
  // The card is as wide as the layer's width W unless the script names a width, for which 1.5 * W
  // is the upper bound.
  const double w = numberIn(ctx, result, "width", 1, 1.5 * W).value_or(W);
  const double pad = numberIn(ctx, result, "pad", 0, 400).value_or(0);
  const JSValueRef draw = property(ctx, result, "draw");
  if (!isObject(ctx, draw)) return std::nullopt;
  const double animate = numberIn(ctx, result, "animate", 0, 120).value_or(0);
  const bool live = JSValueToBoolean(ctx, property(ctx, result, "live"));
  // The card's own corner stays at (0, 0) and the margin lies at negative coordinates. A 520 × 60
  // card with a pad of 10 gives an area from (-10, -10) of 540 × 80 points.
  const QRectF area(-pad, -pad, w + 2 * pad, h + 2 * pad);
  // Limits the picture's size in pixels before any of it is drawn. The comparisons are negated so
  // that a NaN size is refused too, as NaN <= 8192 is false.
  if (!(area.width() * scale <= 8192) || !(area.height() * scale <= 16384)) return std::nullopt;

  // Shared because paint is copied into the animation: the draw function must stay protected until
  // the last copy is gone, long after this call has returned.
  auto drawValue = std::make_shared<ProtectedValue>(ctx, draw);
  auto paint = [this, drawValue, area](double t, double s) -> std::optional<QImage> {
    // The first paint runs while row already holds this lock, so it has to be recursive. Later
    // paints come from the animation, which holds nothing.
    std::lock_guard inner(lock);
    // The look check's planted fault: a message's words drawn faint on their card.
    faintWords = pictureFaultPlanted(QStringLiteral("chat"));
    auto image = render(std::nullopt, false, area, s, [&](CanvasScript&, double) { drawAnimated(drawValue->get(), t); });
    if (!image) return std::nullopt;
    return std::get<QImage>(std::move(*image));
  };
  auto first = paint(0, scale);
  if (!first) return std::nullopt;
  // size is the card without its margin, in output pixels, while pad stays in points. drawnTexts
  // is copied right after the first paint, before another paint can replace it.
  ChatRow out{*first, QSizeF(w * scale, h * scale), pad, std::nullopt, drawnTexts};
  if (live || animate > 0) {
    ChatAnim anim;
    // The animation keeps the script alive as long as the chat layer keeps the row.
    std::shared_ptr<ChatScript> self = shared_from_this();
    // paint holds only a raw this pointer, so it must never be stored without self beside it.
    anim.draw = [self, paint](double t, double s) { return paint(t, s); };
    anim.drawnTexts = [self] {
      std::lock_guard inner(self->lock);
      return self->drawnTexts;
    };
    anim.area = area;
    anim.pad = pad;
    anim.live = live;
    // live wins over animate: a card that sets both runs without end.
    anim.duration = live ? std::numeric_limits<double>::infinity() : animate;
    out.anim = std::move(anim);
  }
  return out;
}

// Calls draw(c, t) with the script's global canvas c. It is run from inside render, in paint's
// callback. A draw function that declares only c simply ignores the time.
void ChatScript::drawAnimated(JSValueRef draw, double t) {
  if (!vm() || !draw) return;
  const JSValueRef c = property(context(), vm()->global(), "c");
  JSValueRef args[] = {c, JSValueMakeNumber(context(), t)};
  vm()->call(draw, args, 2);
}

// Starts from the ChatMotion defaults and replaces only what the script returns, so a look without
// a motion function, or one whose call yields no object, moves in the default way.
ChatMotion ChatScript::motion(const QVariantMap& settings) {
  std::lock_guard guard(lock);
  ChatMotion motion;
  JSContextRef ctx = context();
  if (!hasMotion || !ctx) return motion;
  const JSValueRef r = callIfDefined(QStringLiteral("motion"), {QVariant(settings)});
  if (!isObject(ctx, r)) return motion;
  const ProtectedValue keep(ctx, r);
  // Any word other than "top" means bottom.
  if (auto stack = textIn(ctx, r, "stack")) motion.stack = *stack == QLatin1String("top") ? ChatMotion::Stack::top : ChatMotion::Stack::bottom;
  motion.gap = numberIn(ctx, r, "gap", -200, 400).value_or(motion.gap);
  motion.life = numberIn(ctx, r, "life", 0, 600).value_or(motion.life);
  // Cuts off the fraction: 3.9 allows 3 cards, and a value below 1 becomes 0, which means no
  // limit.
  if (auto max = numberIn(ctx, r, "max", 0, 60)) motion.max = int(std::trunc(*max));
  // Both tables must keep the order of ChatMotion::From and ChatMotion::To, as named casts the
  // index: "side" at index 4 becomes From::side. A new enum value needs its name at the same
  // position.
  static const char* const froms[] = {"below", "above", "left", "right", "side", "none", "pop"};
  static const char* const tos[] = {"fade", "up", "down", "left", "right", "shrink"};
  const JSValueRef enter = property(ctx, r, "enter");
  if (isObject(ctx, enter)) {
    if (auto from = textIn(ctx, enter, "from")) motion.from = named<ChatMotion::From>(*from, froms).value_or(ChatMotion::From::below);
    motion.enter = numberIn(ctx, enter, "duration", 0, 5).value_or(motion.enter);
    motion.enterFade = flagIn(ctx, enter, "fade").value_or(motion.enterFade);
  }
  const JSValueRef exit = property(ctx, r, "exit");
  if (isObject(ctx, exit)) {
    if (auto to = textIn(ctx, exit, "to")) motion.to = named<ChatMotion::To>(*to, tos).value_or(ChatMotion::To::fade);
    motion.exit = numberIn(ctx, exit, "duration", 0, 5).value_or(motion.exit);
  }
  motion.fadeTop = flagIn(ctx, r, "fadeTop").value_or(motion.fadeTop);
  motion.always = flagIn(ctx, r, "always").value_or(motion.always);
  motion.frameLive = flagIn(ctx, r, "frameLive").value_or(motion.frameLive);
  motion.effects = numberIn(ctx, r, "effects", 0, 600).value_or(motion.effects);
  motion.effectsLive = flagIn(ctx, r, "effectsLive").value_or(motion.effectsLive);
  return motion;
}

// Each field the script leaves out stays empty in the answer, so the caller can tell "not set"
// from 0. Only alpha and scale are read with bounds; positions and rotation may take any number.
std::optional<ChatPlace> ChatScript::place(const ChatPlaceInfo& info, const QVariantMap& settings) {
  std::lock_guard guard(lock);
  JSContextRef ctx = context();
  if (!hasPlace || !ctx) return std::nullopt;
  const QVariantMap r{{QStringLiteral("index"), info.index},   {QStringLiteral("age"), info.age},
                      {QStringLiteral("leaving"), info.leaving}, {QStringLiteral("x"), info.x},
                      {QStringLiteral("y"), info.y},           {QStringLiteral("width"), info.width},
                      {QStringLiteral("height"), info.height}, {QStringLiteral("boxW"), info.boxW},
                      {QStringLiteral("boxH"), info.boxH},     {QStringLiteral("now"), info.now}};
  const JSValueRef result = callIfDefined(QStringLiteral("place"), {QVariant(r), QVariant(settings)});
  if (!isObject(ctx, result)) return std::nullopt;
  ChatPlace place;
  place.x = numberIn(ctx, result, "x");
  place.y = numberIn(ctx, result, "y");
  place.rotate = numberIn(ctx, result, "rotate");
  place.alpha = numberIn(ctx, result, "alpha", 0, 1);
  place.scale = numberIn(ctx, result, "scale", 0, 8);
  return place;
}

// Stops at the first address in asked for which PagePics has no picture yet. With no address asked
// for, nothing is pending.
bool ChatScript::waitingForPictures() {
  std::lock_guard guard(lock);
  for (const QString& address : asked)
    if (!PagePics::image(address, 96)) return true;
  return false;
}

// Writes "#RRGGBB", and adds the alpha only when it is below 0.999. Channels are clamped to 0 to 1
// and rounded: (1, 0.5, 0) gives "#FF8000", and with an alpha of 0.5 "#FF800080".
QString hexColorText(const RGBA& color) {
  auto channel = [](double v) { return int(std::round(std::clamp(v, 0.0, 1.0) * 255)); };
  QString out = QString::asprintf("#%02X%02X%02X", channel(color.r), channel(color.g), channel(color.b));
  if (color.a < 0.999) out += QString::asprintf("%02X", channel(color.a));
  return out;
}

// Only the parts that are set get a key. chatSettingsObject relies on this: a key that is present
// overrides the default of the declared setting with the same id.
QVariantMap partStyleObject(const PartStyle& style) {
  QVariantMap o;
  if (style.font) o.insert(QStringLiteral("font"), *style.font);
  // Stored as a plain int, as a number setting accepts only Double and Int variants.
  if (style.weight) o.insert(QStringLiteral("weight"), int(*style.weight));
  if (style.color) o.insert(QStringLiteral("color"), hexColorText(*style.color));
  if (style.nameColor) {
    o.insert(QStringLiteral("namecolor"), hexColorText(*style.nameColor));
    // A chosen name colour also switches "names" to 1. A look that declares a "names" setting
    // receives this unless the layer stores its own value for it.
    o.insert(QStringLiteral("names"), 1);
  }
  if (style.fill) o.insert(QStringLiteral("fill"), hexColorText(*style.fill));
  if (style.border) o.insert(QStringLiteral("border"), hexColorText(*style.border));
  if (style.borderWidth) o.insert(QStringLiteral("borderwidth"), *style.borderWidth);
  if (style.radius) o.insert(QStringLiteral("radius"), *style.radius);
  if (style.shadow) o.insert(QStringLiteral("shadow"), *style.shadow);
  if (style.spacing) o.insert(QStringLiteral("spacing"), *style.spacing);
  if (style.uppercase) o.insert(QStringLiteral("uppercase"), *style.uppercase);
  if (style.enter) o.insert(QStringLiteral("enter"), int(*style.enter));
  return o;
}

// Builds the settings object the script sees. For a declared setting the layer's stored value
// comes first, then the part style, then the setting's own default. The value is then fitted to
// the declared kind, so a script never gets text where it declared a number.
QVariantMap chatSettingsObject(const std::vector<KitSetting>& settings, const ChatLookStyle& box) {
  QVariantMap styleDict = box.style ? partStyleObject(*box.style) : QVariantMap();
  // 0.8 is the default of ChatLookStyle and counts as "not chosen". If a look declares background
  // with a default of 0.5, a box at 0.8 gives 0.5 and a box at 0.6 gives 0.6. Icons work alike,
  // with true as the unchosen state.
  if (box.background != 0.8) styleDict.insert(QStringLiteral("background"), box.background);
  if (!box.icons) styleDict.insert(QStringLiteral("icons"), false);
  QSet<QString> declared;
  for (const KitSetting& setting : settings) declared.insert(setting.id);
  QVariantMap s;
  // Style keys the look does not declare are passed on as they are, without a check of their kind.
  for (auto it = styleDict.begin(); it != styleDict.end(); ++it)
    if (!declared.contains(it.key())) s.insert(it.key(), it.value());
  for (const KitSetting& setting : settings) {
    QVariant v;
    if (auto stored = box.values.constFind(setting.id); stored != box.values.constEnd()) {
      v = std::visit([](const auto& x) { return QVariant(x); }, stored->value);
    } else if (styleDict.contains(setting.id)) {
      v = styleDict.value(setting.id);
    }
    // The type decides whether a value can be used. For a slider, 3 stays 3, true becomes 1, and a
    // text is dropped for the default. With no value at all the variant is invalid, all three
    // flags are false, and the default is taken as well.
    const bool isNumber = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int;
    const bool isFlag = v.typeId() == QMetaType::Bool;
    const bool isText = v.typeId() == QMetaType::QString;
    if (std::holds_alternative<KitSetting::Slider>(setting.kind) || std::holds_alternative<KitSetting::Choice>(setting.kind))
      s.insert(setting.id, isNumber ? v.toDouble() : isFlag ? (v.toBool() ? 1.0 : 0.0) : setting.number);
    else if (std::holds_alternative<KitSetting::Text>(setting.kind))
      s.insert(setting.id, isText ? v.toString() : setting.string);
    else if (std::holds_alternative<KitSetting::Color>(setting.kind))
      s.insert(setting.id, isText ? v.toString() : setting.color);
    else
      s.insert(setting.id, isNumber ? v.toDouble() > 0.5 : isFlag ? v.toBool() : setting.number > 0.5);
  }
  // size, alignRight and events always come from the box and replace a declared setting of the
  // same id. icons and background only fill a gap, so that a declared setting keeps the value
  // worked out above.
  s.insert(QStringLiteral("size"), box.size);
  s.insert(QStringLiteral("alignRight"), box.alignRight);
  if (!s.contains(QStringLiteral("icons"))) s.insert(QStringLiteral("icons"), box.icons);
  if (!s.contains(QStringLiteral("background"))) s.insert(QStringLiteral("background"), box.background);
  s.insert(QStringLiteral("events"), box.events);
  return s;
}

namespace {

// Binds a script, which may be shared through the cache, to the settings declared by one kit. The
// settings object is built anew for each drawing call, so a changed layer style takes effect
// without a new script.
class ScriptChatLook final : public ChatLook {
 public:
  ScriptChatLook(std::shared_ptr<ChatScript> script, std::vector<KitSetting> settings)
      : script_(std::move(script)), settings_(std::move(settings)) {}

  QString key() const override { return script_->key; }
  ChatMotion motion(const ChatLookStyle& s) override { return script_->motion(chatSettingsObject(settings_, s)); }
  std::optional<ChatRow> row(const ChatMessage& m, double width, const ChatLookStyle& s, double scale) override {
    return script_->row(m, chatSettingsObject(settings_, s), width, scale);
  }
  bool hasPlace() const override { return script_->hasPlace; }
  std::optional<ChatPlace> place(const ChatPlaceInfo& info, const ChatLookStyle& s) override {
    return script_->place(info, chatSettingsObject(settings_, s));
  }
  bool hasFrame() const override { return script_->hasFrame; }
  std::optional<QImage> frame(double width, double height, const ChatLookStyle& s, double t, double scale) override {
    // Locked here, while motion, place and row take the same lock inside ChatScript.
    std::lock_guard guard(script_->lock);
    // Starting at -40 keeps (0, 0) at the layer's top-left corner: a 300 × 200 layer gets a canvas
    // of 380 × 280 points. The script still receives the plain width and height.
    auto image = script_->renderFrame(std::nullopt, false, QRectF(-40, -40, width + 80, height + 80), scale, width,
                                      height, chatSettingsObject(settings_, s), t);
    if (!image) return std::nullopt;
    return std::get<QImage>(std::move(*image));
  }
  bool hasEffects() const override { return script_->hasEffects; }
  std::optional<QImage> effects(double width, double height, const ChatLookStyle& s, double t,
                                const std::vector<ChatEffectCard>& cards, double scale) override {
    // Built before the lock is taken, since it reads only the caller's cards. The keys are the
    // names the script uses on each card.
    QVariantList list;
    for (const ChatEffectCard& c : cards)
      list.append(QVariantMap{{QStringLiteral("id"), c.id},         {QStringLiteral("index"), c.index},
                              {QStringLiteral("age"), c.age},       {QStringLiteral("x"), c.x},
                              {QStringLiteral("y"), c.y},           {QStringLiteral("width"), c.width},
                              {QStringLiteral("height"), c.height}, {QStringLiteral("kind"), c.kind},
                              {QStringLiteral("platform"), c.platform}});
    std::lock_guard guard(script_->lock);
    // The same scheme as frame with a margin of 240 points: a 300 × 200 layer gets 780 × 680. Card
    // positions in the list need no shift, as (0, 0) is still the layer's corner.
    auto image = script_->renderEffects(std::nullopt, false, QRectF(-240, -240, width + 480, height + 480), scale,
                                        width, height, chatSettingsObject(settings_, s), t, list);
    if (!image) return std::nullopt;
    return std::get<QImage>(std::move(*image));
  }
  bool hasPendingImages() const override { return script_->waitingForPictures(); }
  std::optional<QString> takeError() override { return script_->takeError(); }

 private:
  std::shared_ptr<ChatScript> script_;
  std::vector<KitSetting> settings_;
};

}  // namespace

std::shared_ptr<ChatLook> makeScriptChatLook(std::shared_ptr<ChatScript> script, std::vector<KitSetting> settings) {
  return std::make_shared<ScriptChatLook>(std::move(script), std::move(settings));
}

}  // namespace pellavo
