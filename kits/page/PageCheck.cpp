// The page check draws what the page view would draw, on sample data, and
// keeps only the findings and the times.
#include "kits/page/PageCheck.h"

#include <QDateTime>

#include <chrono>
#include <cmath>

namespace pellavo {

namespace {

// Cuts toward zero instead of rounding, so 719.9 is reported as "719".
QString wholeText(double v) { return QString::number(qint64(std::trunc(v))); }

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// `aspect` is height divided by width, so 16:9 is 9 / 16 = 0.5625 and a value below 1 means the
// wide output.
struct Output {
  const char* name;
  double aspect;
};
constexpr Output kOutputs[] = {{"16:9", 0.5625}, {"9:16", 1.7777777777777777}};

}  // namespace

PageSample pageSample() {
  PageSample s;
  PageData& d = s.data;
  d.title = QStringLiteral("Building a game engine from scratch, episode 12: shadows, fog and the first boss");
  d.channel = QStringLiteral("Pixel Forge");
  d.subscribers = 158400;
  d.viewers = 6372;
  d.likes = 9432;
  // 7500 seconds is 125 minutes, the same figure the check passes to base() as `minutes`. The
  // start is relative to now, so the stream keeps the same age whenever the sample is made.
  d.started = QDateTime::currentDateTime().addSecs(-7500);
  d.details = QStringLiteral("Tonight we add shadow maps and fog to the engine.\nQuestions in the chat are welcome.");
  d.viewer = QStringLiteral("Deniz Aydın");
  d.comment = QStringLiteral("This looks great, well done 👏");
  d.related = {{QStringLiteral("Episode 11: the physics step"), std::nullopt, QStringLiteral("1,5 B"), QStringLiteral("3 gün önce")},
               {QStringLiteral("Writing a tiny shader compiler"), std::nullopt, QStringLiteral("12 B"),
                QStringLiteral("2 hafta önce")}};
  d.handle = QStringLiteral("@pixelforge");
  d.category = QStringLiteral("Software & Game Development");
  d.verified = true;
  const QStringList authors{QStringLiteral("Ada"),         QStringLiteral("Mert Kaya"), QStringLiteral("Lina"),
                            QStringLiteral("Pixel Forge"), QStringLiteral("Kerem"),     QStringLiteral("Sofia Reyes"),
                            QStringLiteral("Emre"),        QStringLiteral("Noor")};
  const QStringList texts{
      QStringLiteral("Hello from Izmir!"),
      QStringLiteral("The fog looks amazing already"),
      QStringLiteral("Which shadow technique is this, cascaded shadow maps or something simpler that still looks good?"),
      QStringLiteral("Thanks for watching everyone"),
      QStringLiteral("first time here 👋"),
      QStringLiteral("can you show the code again"),
      QStringLiteral("lol the boss"),
      QStringLiteral("🔥🔥🔥"),
      QStringLiteral("Will you upload the source?"),
      QStringLiteral("GG")};
  // The bound has to match the ten entries of `texts`, since texts[i] has no fallback past the
  // end.
  for (int i = 0; i < 10; ++i) s.messages.push_back(PageMessage::sample(i, texts[i], authors));
  s.messages[8].at = 101.5;
  s.messages[9].at = 102.3;
  return s;
}

// Runs both outputs one after the other and goes on after a finding, so one call reports as much
// as it can. Only an unusable layout skips the rest of its output, because every later step needs
// the rectangles. The returned times come from the wide output and stay 0 if its layout failed.
PageCheckTimes pageQualityCheck(const PageItem& item, KitReport& report) {
  PageCheckTimes times;
  const auto script = item.script();
  if (!script) return times;
  const PageSample sample = pageSample();
  const QString at = QStringLiteral("script");
  // Takes the pending script error, so one failure is reported once and isn't blamed on the next
  // function. The return value tells the caller to hold back its own "drew nothing" finding.
  auto failed = [&](const QString& label) {
    if (auto error = script->takeError()) {
      KitObject::error(report, at, label + QStringLiteral(" failed: ") + *error);
      return true;
    }
    return false;
  };
  constexpr double kScale = 1.5;
  for (const Output& output : kOutputs) {
    const QString name = QLatin1String(output.name);
    const bool wide = output.aspect < 1;
    auto label = [&](const char* fn) { return QLatin1String(fn) + QStringLiteral("() (") + name + u')'; };
    const auto layout = script->layout(sample.data, output.aspect);
    if (!layout) {
      // layout() leaves an error when the script threw or its values were out of range, but none
      // when the call returned something other than an object. The second message covers that
      // case.
      if (auto error = script->takeError())
        KitObject::error(report, at, QStringLiteral("layout() for the ") + name + QStringLiteral(" output failed: ") + *error);
      else
        KitObject::error(report, at, QStringLiteral("layout() returned nothing usable for the ") + name + QStringLiteral(" output"));
      continue;
    }
    const double W = layout->size.width(), H = layout->size.height();
    // With a width of 1280 and an aspect of 0.5625 the height should be 720. Anything from 718.5
    // to 721.5 passes, which leaves room for scripts that round.
    if (std::abs(H - output.aspect * W) > 1.5)
      KitObject::error(report, at,
                       QStringLiteral("layout(): size.height must be size.width × aspect so the page fills the frame (") +
                           name + QStringLiteral(": got ") + wholeText(W) + QStringLiteral(" × ") + wholeText(H) +
                           QStringLiteral(", aspect ") + QString::number(output.aspect, 'f', 4) + u')');
    // One point of slack on each side keeps a rectangle that touches the page edge, or is rounded
    // just past it, from being reported.
    const QRectF box = QRectF(0, 0, W, H).adjusted(-1, -1, 1, 1);
    std::vector<std::pair<const char*, QRectF>> rects{{"player", layout->player},     {"sub", layout->sub},
                                                      {"subDone", layout->subDone},   {"list", layout->list},
                                                      {"inputBar", layout->inputBar}, {"pill", layout->pill},
                                                      {"send", layout->send}};
    // A null `like` means the page has no like button, so it is left out instead of being reported
    // as empty.
    if (!layout->like.isNull()) rects.push_back({"like", layout->like});
    for (const auto& [key, r] : rects) {
      if (box.contains(r) && r.width() >= 2 && r.height() >= 2) continue;
      QString text = QStringLiteral("layout().") + QLatin1String(key) + QStringLiteral(" (") + wholeText(r.x()) +
                     QStringLiteral(", ") + wholeText(r.y()) + QStringLiteral(", ") + wholeText(r.width()) +
                     QStringLiteral(" × ") + wholeText(r.height()) + QStringLiteral(") is outside the page or empty in the ") +
                     name + QStringLiteral(" output (page ") + wholeText(W) + QStringLiteral(" × ") + wholeText(H) + u')';
      if (wide)
        KitObject::error(report, at, text);
      else
        KitObject::warning(report, at, text + QStringLiteral("; in portrait the cursor would click off the picture"));
    }
    const QRectF& player = layout->player;
    // A player 640 wide passes at a height of 367 (0.5734) and is warned about at 368 (0.575). The
    // width test comes first to avoid dividing by zero.
    if (wide && player.width() > 2 && std::abs(player.height() / player.width() - 0.5625) > 0.012)
      KitObject::warning(report, at,
                         QStringLiteral("layout().player is ") + wholeText(player.width()) + QStringLiteral(" × ") +
                             wholeText(player.height()) +
                             QStringLiteral("; the stream is 16:9 and is stretched to fill it. Give the player height = "
                                            "width × 9 / 16"));
    // A bare reference: the layout's token keeps the object alive, so L must not be used after
    // `layout` goes out of scope at the end of this pass.
    const JSValueRef L = layout->token->get();

    // base(), timed.
    {
      const auto start = std::chrono::steady_clock::now();
      std::optional<CanvasImage> drawn;
      {
        // The lock covers both building the script value and drawing with it, as callBase takes no
        // lock itself. The block ends before failed() asks the script for its error.
        std::lock_guard guard(script->lock);
        const JSValueRef d = script->toScriptValue(script->dataObject(sample.data, 125));
        // Keeps `d` from being collected while the script allocates during the drawing.
        const script::ProtectedValue keep(script->context(), d);
        drawn = script->render(QStringLiteral("base"), false, QRectF(0, 0, W, H), kScale,
                               [&](CanvasScript&, double) { script->callBase(d, L); });
      }
      const double ms = millisecondsSince(start);
      if (wide) times.base = ms;
      if (!failed(label("base")) && !drawn)
        KitObject::error(report, at, QStringLiteral("base() drew nothing (") + name + u')');
    }

    double animated = 0;
    // Draws one animated layer and keeps the slowest time seen in this output. Converting the data
    // is part of the measured time, and the picture itself is dropped.
    auto timed = [&](const char* fn, const QRectF& rect, const std::optional<QString>& part,
                     const std::function<void(JSValueRef d)>& call) {
      const auto start = std::chrono::steady_clock::now();
      {
        std::lock_guard guard(script->lock);
        const JSValueRef d = script->toScriptValue(script->dataObject(sample.data, 1));
        const script::ProtectedValue keep(script->context(), d);
        (void)script->render(part, false, rect, kScale, [&](CanvasScript&, double) { call(d); });
      }
      animated = std::max(animated, millisecondsSince(start));
      failed(label(fn));
    };
    // The script's own `subCanvas` wins, then its `subArea`. Otherwise the canvas is the union of
    // both button shapes with 12 points around it, leaving room for effects that spill over the
    // edge.
    const QRectF subCanvas =
        layout->subCanvas.value_or(layout->subArea.value_or(layout->sub.united(layout->subDone).adjusted(-12, -12, 12, 12)));
    // Before the click, early in the animation with the pointer over the button, and close to the
    // end at 1.3 seconds.
    for (const PageSubState& s : {PageSubState{-1, false, false}, PageSubState{0.3, true, false},
                                  PageSubState{1.2, false, false}})
      timed("sub", subCanvas, std::nullopt, [&](JSValueRef d) { script->callSub(L, s, d); });
    if (!layout->like.isNull()) {
      const QRectF likeCanvas = layout->likeArea.value_or(layout->seg.adjusted(-30, -30, 30, 30));
      // -1 is the state before the click and gives liked = false; 0.2 and 0.5 are past 0.09 and
      // give liked = true.
      for (double t : {-1.0, 0.2, 0.5}) {
        PageLikeState s;
        s.t = t;
        s.liked = t > 0.09;
        s.hover = 1;
        timed("like", likeCanvas, std::nullopt, [&](JSValueRef d) {
          if (script->hasLike) script->callLike(L, s, d);
        });
      }
    }
    // Draws the empty, unfocused field first and then the focused one holding the sample comment,
    // so both branches of a typical input() run.
    for (const QString& text : {QString(), sample.data.comment}) {
      PageInputState s;
      s.text = text;
      s.caret = true;
      s.focused = !text.isEmpty();
      timed("input", layout->inputBar, QStringLiteral("input"), [&](JSValueRef d) { script->callInput(L, s, d); });
    }

    std::vector<PageRow> rows(sample.messages.begin(), sample.messages.end());
    // Goes in before the last two messages: with ten messages the welcome row gets index 8 and the
    // list has eleven rows.
    if (layout->joinedRow) rows.insert(rows.end() - 2, PageWelcome{});
    const auto listStart = std::chrono::steady_clock::now();
    const PageScript::ListPicture list = script->list(rows, layout->list.width(), kScale);
    const double listTime = millisecondsSince(listStart);
    // PageScript::list turns a missing or non-finite height into 1, so a script that forgets it
    // falls under this limit. A script error is reported instead of the warning, not beside it.
    if (!failed(label("list")) && list.height < 8)
      KitObject::warning(report, at,
                         QStringLiteral("list() returned a height of ") + wholeText(list.height) + QStringLiteral(" for ") +
                             QString::number(rows.size()) + QStringLiteral(" rows; the chat would be empty"));
    if (script->hasOverlay) {
      (void)script->overlay(sample.data, *layout, kScale);
      failed(label("overlay"));
    }
    (void)script->mine(sample.data, QStringLiteral("hello"), 0);
    failed(QStringLiteral("mine()"));
    // Only a quarter of the list time counts: 40 ms adds a candidate of 10 ms, under the limit of
    // 14, while 60 ms gives 15 and warns.
    if (wide) times.animated = std::max(animated, listTime / 4);
  }
  // Tested after the loop, so a slow page is reported once and not for each output.
  if (times.base > kPageBaseWarnMs)
    KitObject::warning(report, at,
                       QString::asprintf("base() takes %.0f ms on this computer; the page opens late. Draw less, or draw "
                                         "simpler shapes",
                                         times.base));
  if (times.animated > kPageAnimatedWarnMs)
    KitObject::warning(report, at,
                       QString::asprintf("the animated layers (sub, like, input) take up to %.0f ms on this computer; they "
                                         "are drawn on every frame while they animate, so the stream stutters. Keep them "
                                         "small: only the button itself",
                                         times.animated));
  return times;
}

}  // namespace pellavo
