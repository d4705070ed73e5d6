// Topic "interactions": chat games, polls and giveaways drawn on air.

#include "kits/overlays/guide/GuideParts.h"

#include "kits/interactions/InteractionItem.h"
#include "kits/interactions/InteractionNode.h"
#include "kits/interactions/InteractionReplay.h"
#include "kits/interactions/InteractionScript.h"
#include "kits/library/KitSetting.h"
#include "kits/validation/KitReport.h"

#include <cmath>

namespace pellavo::guide {

namespace {

// Builds the guide page that teaches how to write a chat game: its JSON document, its script with
// the functions, nodes and tools it can use, and how to check the result. The page is one long
// Markdown template; interactionsText puts a heading before it and supplies a value for each
// $[key] marker, mostly from constants in the interaction headers. Markers are written $[ ] so
// that they stand apart from the JSON braces and from live-data tokens such as
// {{etkilesim.anket.choices.1}}, which the reader has to see as written. Nothing is stored between
// calls, so no call order matters.
const char* const kInteractions = R"md(An interaction is a small live game the audience plays through the chat: a
poll, a giveaway, a quiz, a race. The streamer starts it from the
Interactions section of the studio (ETKİLEŞİMLER) or from a scene; it reads
every platform's chat at once, draws a box on the program and ends by itself.

An interaction is two files: the document (interactions/<name>.json) and its
script (a .js asset, added with add_interaction_script). The script never draws pixels: it returns a list of
nodes (rectangles, circles, texts, images), and the program draws them and
moves them smoothly between calls. For three.js, read topic "3d".

## The document

```json
{"kit": $[version], "type": "interaction", "name": {"tr": "Anket", "en": "Poll"},
 "note": {"tr": "İzleyiciler seçeneğin adını yazarak oy verir.", "en": "Viewers vote by typing a choice."},
 "symbol": "chart.bar.fill", "script": {"asset": "anket.js"},
 "settings": [
   {"id": "soru", "name": {"tr": "Soru", "en": "Question"}, "type": "text", "max": 60, "default": "Bu akşam ne oynayalım?"},
   {"id": "sure", "name": {"tr": "Süre", "en": "Length"}, "type": "slider", "min": 10, "max": 300, "default": 60}
 ],
 "actions": [{"id": "bitir", "name": {"tr": "Kazanan", "en": "Winner"}, "symbol": "flag.checkered"}],
 "place": {"at": "right", "w": 0.32, "h": 0.5, "margin": 0.035},
 "sim": {"say": ["evet", "hayır", "@lider"], "rate": 6, "viewers": 40, "support": 0.02},
 "permissions": ["chat"], "images": ["kupa.png"], "sounds": ["oy.wav"]}
```

- `name`: at most $[name] characters; `note`: at most $[note]; `symbol`.
- `settings`: what the streamer sets before starting: the kinds of moments
  (slider, choice, toggle, color) plus up to $[texts] texts of up to $[textLength]
  letters (`"lines": true` for several lines, up to $[multiLine]), at most
  $[settings] in all. Add a `note` to explain a setting.
- `actions`: up to $[actions] buttons the streamer can press while it runs.
- `place`: where the box sits: `at` one of $[anchors]; `w`, `h` $[placeMin]…$[placeMax] of
  the canvas; `margin` 0…$[margin].
- `sim`: the simulated chat of previews and tests: `say` (texts viewers
  type), `join`, `rate` 0.5…20 a second, `support` 0…0.5, `viewers` 5…200.
- `permissions`: what it may do: "chat" (post to the chat), "moments" (fire
  the streamer's moments) and "polls" (open Twitch's own polls).
- `images`: pictures of this draft, used in image nodes as "asset:kupa.png".
  `sounds`: sounds it may play.

## The script

Plain functions, each optional except `view`:

- `start(settings)`: once, with the settings' values by id.
- `message(e)`: a chat message. `e.user` (id, name, platform, avatar, mod,
  owner), `e.text`, `e.time`, and `e.command` when the text starts with "!":
  {name, args}.
- `support(e)`: a gift, tip, subscription or cheer; `e.label` says which and
  `e.points` how much, where 1 point is about one US cent.
- `follow(e)`: a new follower.
- `tick(dt)`: $[ticks] times a second; `S.time` is the seconds since start.
- `action(id)`: the streamer pressed a button.
- `view(box)` (required): called after every change and every tick, once for
  each output, with `box` = {w, h, at} in 1080p pixels. It returns
  `{nodes: [ … ], data: { … }}`.

### Nodes

At most $[nodes] nodes are read. Every node has `id` (stable: a node whose id
is new fades in, one that disappears fades out, the rest move), `type`, `x`,
`y`, `opacity`, `rotate`, `z`, and `ease` (seconds of smoothing, default
$[ease]).

- rect: `w`, `h`, `r` (corner radius), `fill`, `fill2` with `dir` "v" or "h"
  (a gradient), `stroke` and `line`, `shadow`, `blur`, `shine`.
- circle: `r`, and the colours of rect.
- poly: `points` [[x, y], …] as fractions of the node, 3 to $[corners] corners.
- text: `text` (up to 400 characters, "\n" breaks a line), `size`, `weight`
  100–900, `color`, `align` left, center or right.
- image: `src` ("asset:name.png", or a user's avatar address), `w`, `h`, `r`.

### Publishing data

`data` from `view` is published for text layers as
{{etkilesim.<name>.<field>}}, where <name> is the item's name in lower case
with "_" for other characters; arrays are counted from 1
({{etkilesim.anket.choices.1}}).

### The tools in S

`S.say(text)` posts to the chat (at most $[says] per call, only with the "chat"
permission), `S.moment(id)`, `S.end()`, `S.platformPoll(title, choices,
seconds)` and `S.endPlatformPoll()` (Twitch's own poll, with the "polls"
permission), `S.sound(name)`,
`S.loop(name, on)`, `S.silence()`, `S.clean(text)` (strips what should not be
shown), `S.random()` and `S.pick(list)` (seeded, so a replay repeats),
`S.t(tr, en)` (the text of the user's language), `S.lang`, `S.clamp`,
`S.align(box, h)`, `S.clock(seconds)`, `S.lower(text)` (Turkish-aware).

Each call into the script has at most $[callMs] ms. Settings are filled with
list_interactions and set_interaction_settings.

## Design

- One card: a solid dark fill such as "#111114EB", corners of 24–32 px, one
  accent colour such as "#30D158".
- Text at least 20 px; titles 32 px.
- Always show what to type ("type !vote A").
- End by itself: a timer or a winner, then `S.end()`.

## Checking

validate_interaction plays 14 s of simulated chat and reports errors,
exceptions and the script's cost. preview_interaction draws it at 1 s, 4 s,
8 s, in the portrait output, 1.5 s after the first action and at 14 s, in
Turkish and in English. Look at every picture.
)md";

}  // namespace

// A marker and its value are tied by the spelling of the key, which the compiler does not check,
// so adding or renaming one means editing both the template and the list below. Numbers typed
// straight into the template, such as `rate` 0.5…20 or `viewers` 5…200, do not follow any constant
// and have to be changed by hand when the accepted range changes. The template is a raw string:
// the "\n" it shows for text nodes stays a backslash and an n, and the literal ends at the first
// closing parenthesis followed by md and a quote.
QString interactionsText() {
  // Interactions have their own set of setting limits, fetched once here because four markers read
  // from it: texts, textLength, multiLine and settings. The lens page asks for Limits::plain()
  // instead, so swapping one for the other would print the numbers of a different kind of item. In
  // the text, maxTextSettings is a share within maxSettings, not an addition to it: the page says
  // "at most $[settings] in all".
  const KitSetting::Limits limits = KitSetting::Limits::interaction();
  // Two values change unit on the way. kTick is the length of one step in seconds, so its
  // reciprocal is the number of ticks a second, and rounding hides the error of a stored fraction:
  // a step of 0.0333 gives 30.03 and is shown as 30. kTimeLimit is in seconds while the page
  // speaks of ms, hence the factor 1000: 0.05 would be shown as 50. The default ease is read from
  // a freshly constructed InteractionNode, so the page quotes the same smoothing a node has before
  // anything sets it.
  return versionHeading(QStringLiteral("Interactions")) +
         fill(kInteractions, {{"version", num(kKitFormatVersion)},
                              {"texts", num(limits.maxTextSettings)},
                              {"textLength", num(limits.singleLineLimit)},
                              {"multiLine", num(limits.multiLineLimit)},
                              {"settings", num(limits.maxSettings)},
                              {"actions", num(double(interaction::InteractionItem::kMaxActions))},
                              {"name", num(double(interaction::InteractionItem::kMaxNameLength))},
                              {"note", num(double(interaction::InteractionItem::kMaxNoteLength))},
                              {"placeMin", num(interaction::InteractionItem::kMinPlaceSize)},
                              {"placeMax", num(interaction::InteractionItem::kMaxPlaceSize)},
                              {"margin", num(interaction::InteractionItem::kMaxPlaceMargin)},
                              {"anchors", joined(interaction::InteractionItem::anchors())},
                              {"ticks", num(std::round(1 / interaction::InteractionReplay::kTick))},
                              {"nodes", num(interaction::InteractionScript::kMaxNodes)},
                              {"ease", num(interaction::InteractionNode{}.ease)},
                              {"corners", num(double(interaction::InteractionNode::kMaxCorners))},
                              {"says", num(double(interaction::InteractionScript::kMaxSaysPerCall))},
                              {"callMs", num(interaction::InteractionScript::kTimeLimit * 1000)}});
}

}  // namespace pellavo::guide
