/*
 * Runs a page's JavaScript and turns what its functions return into layouts, messages and
 * pictures. make() hands out a cached script or compiles one and checks that the needed functions
 * exist. layout() comes before the drawing, because the object it returns is kept as a token and
 * passed back to the script as L. The public layout and picture methods take the script's lock
 * themselves, while the call… helpers take none and rely on the caller holding it inside a render.
 * Data passed to the script also adds its picture addresses to `allowed`.
 */
#include "kits/page/PageScript.h"

#include "support/HexDigest.h"
#include "support/KitLanguage.h"
#include "support/Localized.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>

namespace pellavo {

using namespace script;

namespace {

// Process-wide: the lock of this file's own cache.
std::mutex pageCacheLock;
// Process-wide: a cache of what is decoded, compiled or loaded once and then only read, by whichever view or renderer
// asks.
std::map<QString, std::shared_ptr<PageScript>>& pageCache() {
  // Allocated once and never deleted, so the map isn't destroyed at exit while another thread
  // might still use it. Callers must hold pageCacheLock for as long as they use the reference.
  static auto* scripts = new std::map<QString, std::shared_ptr<PageScript>>;  // kept for the process
  return *scripts;
}

bool isObjectValue(JSContextRef ctx, JSValueRef v) { return v && JSValueIsObject(ctx, v); }

// A layout rectangle: numeric x and width, y and height that convert to finite numbers.
std::optional<QRectF> layoutRect(JSContextRef ctx, JSValueRef owner, const char* key) {
  const JSValueRef v = property(ctx, owner, key);
  if (!isObjectValue(ctx, v)) return std::nullopt;
  const JSValueRef x = property(ctx, v, "x"), w = property(ctx, v, "width");
  // `x` and `width` must be real JavaScript numbers, while `y` and `height` may be anything that
  // converts: "12" is taken as 12. A missing `y` is undefined, converts to NaN and fails the
  // finite test below.
  if (!JSValueIsNumber(ctx, x) || !JSValueIsNumber(ctx, w)) return std::nullopt;
  const double values[] = {JSValueToNumber(ctx, x, nullptr), JSValueToNumber(ctx, property(ctx, v, "y"), nullptr),
                           JSValueToNumber(ctx, w, nullptr), JSValueToNumber(ctx, property(ctx, v, "height"), nullptr)};
  for (double n : values)
    if (!std::isfinite(n)) return std::nullopt;
  return QRectF(values[0], values[1], values[2], values[3]);
}

// The fallback covers only a missing value. Text such as "abc" comes back as NaN, so callers have
// to cope with that: layout() through its range test, list() through isfinite.
double numberOr(JSContextRef ctx, JSValueRef owner, const char* key, double fallback) {
  const JSValueRef v = property(ctx, owner, key);
  if (!v || JSValueIsUndefined(ctx, v)) return fallback;
  return JSValueToNumber(ctx, v, nullptr);
}

// Doesn't convert: a number or null counts as absent, so the caller's own value stays.
std::optional<QString> textIn(JSContextRef ctx, JSValueRef owner, const char* key) {
  const JSValueRef v = property(ctx, owner, key);
  if (!JSValueIsString(ctx, v)) return std::nullopt;
  return toQString(ctx, v);
}

// `text` and `next` are left out, so the script's like() doesn't see them.
QVariantMap likeObject(const PageLikeState& s) {
  return {{QStringLiteral("liked"), s.liked}, {QStringLiteral("t"), s.t}, {QStringLiteral("hover"), s.hover},
          {QStringLiteral("press"), s.press}};
}

}  // namespace

// These words are also the keys of "labels" in a page document, so changing one changes which
// documents are understood.
QString rawValue(PageSceneAction action) {
  switch (action) {
    case PageSceneAction::like: return QStringLiteral("like");
    case PageSceneAction::subscribe: return QStringLiteral("subscribe");
    case PageSceneAction::comment: return QStringLiteral("comment");
  }
  return {};
}

// Compares with rawValue, so the two can't drift apart. The match is exact: "Like" gives none.
std::optional<PageSceneAction> pageSceneAction(const QString& raw) {
  for (PageSceneAction a : {PageSceneAction::like, PageSceneAction::subscribe, PageSceneAction::comment})
    if (rawValue(a) == raw) return a;
  return std::nullopt;
}

PageData PageData::init() {
  PageData d;
  d.title = localized("Canlı yayın");
  d.channel = localized("Kanalım");
  d.viewer = localized("izleyici");
  d.comment = localized("Harika yayın! 🔥");
  return d;
}

const QString& PageScript::layoutMessage() {
  static const QString text = QStringLiteral(
      "layout() must return {size: {width, height}, player, sub, list, inputBar, pill, send, …} with rect(x, y, w, h) "
      "values");
  return text;
}

// The names are sorted because QHash has no fixed order, and the same set must give the same key.
// Images b.png and a.png add "a.png|b.png|" and then the language, so changing the language leads
// to a separate script.
QString PageScript::cacheKey(const QString& source, const QHash<QString, QString>& images) {
  QStringList names = images.keys();
  names.sort();
  return sha256Hex(source + names.join(QLatin1Char('|')) + QLatin1Char('|') + kitLanguage());
}

// Returns null only when the engine can't start. An error thrown by the script's top-level code is
// left for make() to collect.
std::shared_ptr<PageScript> PageScript::init(const QString& source, const QString& key,
                                             const QHash<QString, QString>& images) {
  Setup setup;
  setup.source = source;
  setup.key = key;
  setup.images = images;
  setup.timeLimit = kTimeLimit;
  setup.logTag = QStringLiteral("sayfa");
  std::shared_ptr<PageScript> script(new PageScript(setup));
  if (!script->start(setup)) return nullptr;
  // Asking for a function goes into the script context, so the lock is held. The flags are set
  // once here and let later calls skip functions the page doesn't define.
  std::lock_guard guard(script->lock);
  script->hasOverlay = script->hasFunction(QStringLiteral("overlay"));
  script->hasLike = script->hasFunction(QStringLiteral("like"));
  script->hasMine = script->hasFunction(QStringLiteral("mine"));
  return script;
}

// The size is tested before anything is hashed or compiled. A script reaches the cache only after
// every check has passed, so a failed one is compiled again and reports its problem on each try.
Result<std::shared_ptr<PageScript>> PageScript::make(const QString& source, const QHash<QString, QString>& images) {
  if (source.size() > kMaxSource)
    return makeFailure(QStringLiteral("- the script is %1 characters; at most %2").arg(source.size()).arg(kMaxSource));
  const QString key = cacheKey(source, images);
  {
    // The cache lock is let go before compiling, so a slow script doesn't hold up others. Two
    // threads may then compile the same source; both get a working script and the later one stays
    // in the cache.
    std::lock_guard guard(pageCacheLock);
    if (auto it = pageCache().find(key); it != pageCache().end()) return it->second;
  }
  const auto script = init(source, key, images);
  if (!script) return makeFailure(QStringLiteral("- JavaScript could not be started"));
  if (auto error = script->takeError()) return makeFailure(QStringLiteral("- ") + *error);
  QStringList missing;
  {
    std::lock_guard guard(script->lock);
    // Collects every missing name before failing, so the author sees them all in one message.
    // overlay, like and mine are optional and are covered by the flags set in init().
    for (const char* name : {"layout", "base", "sub", "list", "input"})
      if (!script->hasFunction(QLatin1String(name))) missing << QLatin1String(name);
  }
  if (!missing.isEmpty())
    return makeFailure(QStringLiteral("- the script must define these functions: ") + missing.join(QStringLiteral(", ")) +
                       QStringLiteral(" (see get_guide(\"pages\"))"));
  std::lock_guard guard(pageCacheLock);
  // At the limit the whole cache is emptied, not just its oldest entry. Scripts in use live on
  // through their shared pointers and are merely compiled again when next asked for.
  if (int(pageCache().size()) >= kCacheLimit) pageCache().clear();
  pageCache()[key] = script;
  return script;
}

void PageScript::clearCache() {
  std::lock_guard guard(pageCacheLock);
  pageCache().clear();
}

int PageScript::cacheSize() {
  std::lock_guard guard(pageCacheLock);
  return int(pageCache().size());
}

// Optional values that aren't set are left out, so the script reads undefined and not 0 or an
// empty text. Call it with the lock held, as it also changes `allowed`.
QVariantMap PageScript::dataObject(const PageData& data, int minutes) {
  QVariantMap d{{QStringLiteral("title"), data.title},     {QStringLiteral("channel"), data.channel},
                {QStringLiteral("details"), data.details}, {QStringLiteral("viewer"), data.viewer},
                {QStringLiteral("comment"), data.comment}, {QStringLiteral("verified"), data.verified},
                {QStringLiteral("minutes"), minutes}};
  QVariantList related;
  for (const PageData::Related& r : data.related) {
    QVariantMap o{{QStringLiteral("title"), r.title}, {QStringLiteral("age"), r.age}};
    if (r.thumb) {
      o.insert(QStringLiteral("thumb"), *r.thumb);
      // Each address given to the script is recorded alongside, here and for the avatars.
      allowed.insert(*r.thumb);
    }
    if (r.views) o.insert(QStringLiteral("views"), *r.views);
    related.append(o);
  }
  d.insert(QStringLiteral("related"), related);
  if (data.avatar) {
    d.insert(QStringLiteral("avatar"), *data.avatar);
    allowed.insert(*data.avatar);
  }
  if (data.subscribers) d.insert(QStringLiteral("subscribers"), qlonglong(*data.subscribers));
  if (data.viewers) d.insert(QStringLiteral("viewers"), qlonglong(*data.viewers));
  if (data.likes) d.insert(QStringLiteral("likes"), qlonglong(*data.likes));
  if (data.handle) d.insert(QStringLiteral("handle"), *data.handle);
  if (data.category) d.insert(QStringLiteral("category"), *data.category);
  return d;
}

// A row that isn't a message becomes just {joined: true}, which is how the script's list() tells
// the welcome row from the others. An empty handle is left out like an unset colour.
QVariantMap PageScript::rowObject(const PageRow& row) {
  const auto* m = std::get_if<PageMessage>(&row);
  if (!m) return {{QStringLiteral("joined"), true}};
  QVariantMap o{{QStringLiteral("id"), m->id},       {QStringLiteral("author"), m->author},
                {QStringLiteral("text"), m->text},   {QStringLiteral("owner"), m->owner},
                {QStringLiteral("verified"), m->verified}};
  if (m->avatar) {
    o.insert(QStringLiteral("avatar"), *m->avatar);
    allowed.insert(*m->avatar);
  }
  if (!m->handle.isEmpty()) o.insert(QStringLiteral("handle"), m->handle);
  if (m->color) o.insert(QStringLiteral("color"), *m->color);
  return o;
}

std::optional<PageLayout> PageScript::layout(const PageData& data, double aspect) {
  std::lock_guard guard(lock);
  JSContextRef ctx = context();
  if (!ctx) return std::nullopt;
  const JSValueRef r = callIfDefined(QStringLiteral("layout"), {QVariant(dataObject(data, 1)), QVariant(aspect)});
  // Leaves without setting an error of its own, unlike the range failure further down.
  if (!isObjectValue(ctx, r)) return std::nullopt;
  // Protected right away, since the property reads that follow can run script code and allocate.
  auto token = std::make_shared<ProtectedValue>(ctx, r);
  PageLayout out;
  bool ok = false;
  const JSValueRef size = property(ctx, r, "size");
  const double w = isObjectValue(ctx, size) ? numberOr(ctx, size, "width", 0) : 0;
  const double h = isObjectValue(ctx, size) ? numberOr(ctx, size, "height", 0) : 0;
  // NaN fails each comparison, so a size that isn't a number is refused here too. A page of 1280 ×
  // 720 or 1080 × 1920 passes; one 150 wide does not.
  if (w >= 200 && w <= 4096 && h >= 100 && h <= 8192) {
    out.size = QSizeF(w, h);
    ok = true;
    // The six rectangles a page can't do without. The first bad one ends the loop and rejects the
    // whole layout.
    for (auto [key, field] : {std::pair{"player", &PageLayout::player}, std::pair{"sub", &PageLayout::sub},
                              std::pair{"list", &PageLayout::list}, std::pair{"inputBar", &PageLayout::inputBar},
                              std::pair{"pill", &PageLayout::pill}, std::pair{"send", &PageLayout::send}}) {
      const auto rect = layoutRect(ctx, r, key);
      if (!rect) {
        ok = false;
        break;
      }
      out.*field = *rect;
    }
  }
  if (!ok) {
    // An error the script itself raised says more than the general message, so it is kept.
    if (!lastError) lastError = layoutMessage();
    return std::nullopt;
  }
  out.like = layoutRect(ctx, r, "like").value_or(QRectF());
  out.dislike = layoutRect(ctx, r, "dislike").value_or(QRectF());
  // With like at (0, 0, 40, 30) and dislike at (44, 0, 40, 30) this is (0, 0, 84, 30). Without a
  // like button it stays null, even if a dislike rectangle was given.
  out.seg = out.like.isNull() ? QRectF() : out.dislike.isNull() ? out.like : out.like.united(out.dislike);
  // This and `chat` fall back on `sub` and `list`, which are known to be filled in by now.
  out.subDone = layoutRect(ctx, r, "subDone").value_or(out.sub);
  out.chat = layoutRect(ctx, r, "chat").value_or(out.list);
  const QRectF whole(0, 0, w, h);
  out.focusMeta = layoutRect(ctx, r, "focusMeta").value_or(whole);
  out.focusChat = layoutRect(ctx, r, "focusChat").value_or(whole);
  out.listTop = JSValueToBoolean(ctx, property(ctx, r, "listTop"));
  if (const JSValueRef radius = property(ctx, r, "playerRadius"); JSValueIsNumber(ctx, radius))
    out.playerRadius = JSValueToNumber(ctx, radius, nullptr);
  out.subArea = layoutRect(ctx, r, "subArea");
  // The script's key is "likeCanvas", although the member is called likeArea.
  out.likeArea = layoutRect(ctx, r, "likeCanvas");
  out.subCanvas = layoutRect(ctx, r, "subCanvas");
  out.joinedRow = JSValueToBoolean(ctx, property(ctx, r, "joinedRow"));
  out.sendNeedsText = JSValueToBoolean(ctx, property(ctx, r, "sendNeedsText"));
  out.token = std::move(token);
  return out;
}

std::optional<QImage> PageScript::pass(const std::optional<QString>& part, const QRectF& rect, double scale,
                                       const CanvasScript::Routine& routine) {
  auto image = render(part, false, rect, scale, routine);
  if (!image) return std::nullopt;
  // std::get throws if the picture is held as another type, so the `false` passed to render and
  // the QImage asked for here have to stay in step.
  return std::get<QImage>(std::move(*image));
}

// The canvas covers just the player's rectangle. Nothing is drawn without the script's overlay()
// or without the token, as the script expects L as its third argument.
std::optional<QImage> PageScript::overlay(const PageData& data, const PageLayout& layout, double scale) {
  std::lock_guard guard(lock);
  if (!hasOverlay || !layout.token || !context()) return std::nullopt;
  const JSValueRef d = toScriptValue(dataObject(data, 1));
  const ProtectedValue keep(context(), d);
  return pass(std::nullopt, layout.player, scale, [&](CanvasScript& s, double) {
    // Looked up inside the routine, so the script gets the global `c` as it stands while this
    // drawing runs.
    const JSValueRef c = property(s.context(), s.vm()->global(), "c");
    s.callIfDefined(QStringLiteral("overlay"), {c, d, layout.token->get()});
  });
}

std::optional<QImage> PageScript::like(const PageData& data, const PageLayout& layout, const PageLikeState& state,
                                       double scale) {
  std::lock_guard guard(lock);
  if (!hasLike || layout.like.isNull() || !layout.token || !context()) return std::nullopt;
  const JSValueRef d = toScriptValue(dataObject(data, 1));
  const ProtectedValue keep(context(), d);
  // pageQualityCheck picks its canvas by the same rule; keep the two alike, or the check times a
  // different area from the one drawn here.
  const QRectF area = layout.likeArea.value_or(layout.seg.adjusted(-30, -30, 30, 30));
  return pass(std::nullopt, area, scale, [&](CanvasScript&, double) { callLike(layout.token->get(), state, d); });
}

// Works in two steps: the script's list() first returns an object with a height and a `draw`
// function, and `draw` is then called on a canvas of that height. The height has to be known
// before the canvas can be made.
PageScript::ListPicture PageScript::list(const std::vector<PageRow>& rows, double width, double scale) {
  std::lock_guard guard(lock);
  JSContextRef ctx = context();
  if (!ctx) return {};
  QVariantList objects;
  for (const PageRow& row : rows) objects.append(rowObject(row));
  const JSValueRef r = callIfDefined(QStringLiteral("list"), {QVariant(objects), QVariant(width)});
  if (!isObjectValue(ctx, r)) return {};
  // Holds the returned object through the drawing, and with it the `draw` function stored on it.
  const ProtectedValue keep(ctx, r);
  double height = numberOr(ctx, r, "height", 1);
  // Heights of 0 and NaN both become 1 and 50000 becomes 20000, so a script can't ask for an empty
  // or huge canvas.
  height = std::clamp(std::isfinite(height) ? height : 1.0, 1.0, 20000.0);
  const JSValueRef draw = property(ctx, r, "draw");
  ListPicture out;
  out.height = height;
  out.picture = pass(QStringLiteral("list"), QRectF(0, 0, width, height), scale, [&](CanvasScript& s, double) {
    // Without a `draw` object nothing is painted, but the height is still returned.
    if (!isObjectValue(ctx, draw)) return;
    JSValueRef args[] = {property(ctx, s.vm()->global(), "c")};
    s.vm()->call(draw, args, 1);
  });
  return out;
}

// Builds a complete message first and lets the script adjust it, so a page without mine(), or one
// whose mine() fails, still gets a usable row. The script can't change the id, text or time; n = 3
// gives the id "sayfa-3".
PageMessage PageScript::mine(const PageData& data, const QString& text, int n) {
  std::lock_guard guard(lock);
  PageMessage m;
  m.id = QStringLiteral("sayfa-") + QString::number(n);
  m.author = data.viewer;
  m.text = text;
  m.time = QDateTime::currentDateTime();
  JSContextRef ctx = context();
  if (!hasMine || !ctx) return m;
  const JSValueRef r = callIfDefined(QStringLiteral("mine"), {QVariant(dataObject(data, 1)), QVariant(text), QVariant(n)});
  if (!isObjectValue(ctx, r)) return m;
  const ProtectedValue keep(ctx, r);
  if (auto author = textIn(ctx, r, "author")) m.author = *author;
  if (auto handle = textIn(ctx, r, "handle")) m.handle = *handle;
  if (auto color = textIn(ctx, r, "color")) m.color = *color;
  // Unlike the texts above, these two are overwritten as soon as an object comes back: a missing
  // field reads as false.
  m.verified = JSValueToBoolean(ctx, property(ctx, r, "verified"));
  m.owner = JSValueToBoolean(ctx, property(ctx, r, "owner"));
  return m;
}

// 0 is the base and 1 the list; any other number means the input. A part with nothing recorded
// gives an empty list.
QStringList PageScript::asked(int part) {
  std::lock_guard guard(lock);
  const QString name = part == 0 ? QStringLiteral("base") : part == 1 ? QStringLiteral("list") : QStringLiteral("input");
  return askedBy.value(name);
}

// base() gets its arguments as c, d, L, whereas sub(), like() and input() get c, L, state, d. Page
// scripts rely on both orders.
void PageScript::callBase(JSValueRef d, JSValueRef L) {
  const JSValueRef c = property(context(), vm()->global(), "c");
  callIfDefined(QStringLiteral("base"), {c, d, L});
}

void PageScript::callSub(JSValueRef L, const PageSubState& s, JSValueRef d) {
  const JSValueRef c = property(context(), vm()->global(), "c");
  const QVariantMap state{{QStringLiteral("t"), s.t}, {QStringLiteral("hover"), s.hover},
                          {QStringLiteral("press"), s.press}};
  callIfDefined(QStringLiteral("sub"), {c, L, QVariant(state), d});
}

void PageScript::callLike(JSValueRef L, const PageLikeState& s, JSValueRef d) {
  const JSValueRef c = property(context(), vm()->global(), "c");
  callIfDefined(QStringLiteral("like"), {c, L, QVariant(likeObject(s)), d});
}

// `extra` isn't passed on: it makes two otherwise equal states differ once more pictures have
// loaded, so a cached drawing isn't reused.
void PageScript::callInput(JSValueRef L, const PageInputState& s, JSValueRef d) {
  const JSValueRef c = property(context(), vm()->global(), "c");
  const QVariantMap state{{QStringLiteral("text"), s.text},     {QStringLiteral("caret"), s.caret},
                          {QStringLiteral("focused"), s.focused}, {QStringLiteral("hover"), s.hover},
                          {QStringLiteral("press"), s.press}};
  callIfDefined(QStringLiteral("input"), {c, L, QVariant(state), d});
}

}  // namespace pellavo
