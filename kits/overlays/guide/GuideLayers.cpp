// Topic "layers": the scene document, backgrounds, shared fields, motion and
// every layer type.

#include "kits/overlays/guide/GuideParts.h"

#include "kits/library/KitLibrary.h"
#include "kits/scenes/KitScene.h"
#include "kits/validation/KitReport.h"
#include "vision/looks/Look.h"

#include <algorithm>

namespace pellavo::guide {

namespace {

// Builds the guide page for scenes: the document, backgrounds, data sources, shared fields,
// motion, and then a section for each layer type. The template below holds $[key] markers, and
// layersText fills them with limits and name lists taken from the scene, library and look headers.
// Two local helpers shape values that need more than a plain number: range writes a pair of
// bounds, and officialLookList pairs look ids with their titles. Numbers typed directly in the
// text, such as the chat `size` 14…80, are not linked to a constant and need editing by hand.
const char* const kLayers = R"md(## The scene document

```json
{"kit": $[version], "type": "scene", "name": {"tr": "…", "en": "…"},
 "background": {…}, "data": [ … ], "layers": [ … ]}
```

- `name`: at most $[nameLength] characters, not empty.
- `layers`: at most $[maxLayers], listed back to front (the first is at the
  back). More than about 25 layers draws a warning: simpler scenes read better
  on a stream.
- Layer types: $[types].

## Backgrounds

`background` is one of:

- `{"type": "color", "color": "#RRGGBB"}`
- `{"type": "gradient", "from": "#…", "to": "#…", "angle": 90}` (angle 0…360
  degrees, default 90)
- `{"type": "image", "asset": "back.jpg", "verticalAsset": "back-tall.jpg"}`:
  an image asset, with an optional image for the portrait output
- `{"type": "shader", "asset": "aurora.metal", "base": "#…", "p": [ … ],
  "speed": 1}`: a background shader of this draft (see "shaders"); `p` holds
  up to four numbers, speed 0.05…4
- `{"type": "animated", "item": "…", "speed": 1, "base": "#…", "accent": "#…"}`:
  an animated background kit (see "backgrounds"), speed 0.25…3

## A scene's own data sources

`data` lists at most $[dataSources] web sources of the scene itself:
`{"key": "hava", "url": "https://…", "every": 300}` (key up to 20 characters,
https address, polled every 30…86400 s). Texts then read `{{hava.field}}`. See
"data" for the built-in paths that need no source.

## Fields every layer has

- `type` (required), `name` (up to $[layerName] characters)
- `frame` (required): {"x", "y", "w", "h"} as fractions of the canvas from the
  top-left; x and y $[place], w and h $[size]
- `opacity` 0…1 (default 1)
- `cornerRadius` $[corner] pixels
- `border`: {"width": $[border] pixels, "color": "#…"}
- `shadow`: true for a soft drop shadow
- `rotate`: $[rotate] degrees
- `enter`, `animate`: motion (below)
- `group`: a name shared by layers that belong together; the layers of one
  group must be next to each other in the list, and the user moves them as one
- `vertical`: {"frame": {…}} places the layer in the portrait output,
  {"hidden": true} leaves it out there (see "design")

## Motion

`enter` plays once when the scene comes on; `animate` repeats every `loop`
seconds ($[loop]). Each holds tracks `x`, `y` (offsets as fractions of the
canvas, $[offset]), `scale` ($[scale]), `rotate` (degrees, $[turn]) and
`opacity` (0…1). A track is a list of up to $[maxKeys] keys
`{"t": seconds, "v": value, "ease": "out"}` in time order; the ease of a key
shapes the move that arrives at it: $[eases]. A track's values combine with
the layer's own frame, rotation and opacity. The last key of a loop should
equal its first, or the layer jumps when the loop restarts. A layer with
`enter` that also has `animate` needs a `loop` there.

```json
"enter": {"y": [{"t": 0, "v": 0.05}, {"t": 0.6, "v": 0, "ease": "expoOut"}],
          "opacity": [{"t": 0, "v": 0}, {"t": 0.4, "v": 1}]},
"animate": {"loop": 6, "scale": [{"t": 0, "v": 1}, {"t": 3, "v": 1.03, "ease": "sine"}, {"t": 6, "v": 1, "ease": "sine"}]}
```

## camera

`slot` 1…$[cameras] (default 1), `fit`: "fill" (default, cropped to the frame) or
"fit" (letterboxed), `circle`: true for a round camera (the frame is made
square), `backdrop`: "keep", "blur" (the room behind the person blurred) or
"remove" (only the person is shown). Also `look` and `shader` (below).

## guest

`slot` 1…$[screens]: the picture of the guest in that seat of a call. Same picture
options as camera.

## screen

`slot` 1…$[screens]: a screen or window capture. Same picture options.

## image

`asset`: an image asset of this draft (png, jpg, jpeg, heic, webp, gif, tiff)
or a video asset (mp4, mov, m4v) up to $[video] s, which loops silently.

## text

`text`: up to $[textLength] characters, may hold live-data tokens ({{yayin.baslik}}).
`style`:

- `size` $[textSize] pixels (default 64)
- `weight`: regular, medium, semibold, bold, heavy
- `color` "#…", `align` leading, center or trailing, `valign` top, center or
  bottom, `uppercase`, `shadow`, `wrap` (true: lines break inside the frame)
- `font`: a family installed with Pellavo: Inter (the default), DejaVu Sans,
  DejaVu Serif, DejaVu Sans Mono, Noto Sans, Noto Serif, Roboto. Kit version
  $[version] bundles no fonts; a family that is not installed draws a warning
  and falls back to Inter.

A text that does not fit its frame draws a warning and the frame is shrunk to
the text.

## shape

`fill` (required) and an optional second colour `fill2` for a gradient; with
`cornerRadius`, `border` and `shadow` it makes cards, plates and bars.

## clock

`format`: an ICU time pattern (default "HH:mm"), plus `style` as for text.

## ticker

`items`: 1…$[tickerItems] texts (each up to 200 characters, live-data tokens
allowed), `separator` (up to 20 characters), `speed` $[tickerSpeed] pixels a
second (default 120), `background` "#…", plus `style`.

## chat

The merged live chat of every platform. `look`: "cards" (default), "bubbles",
"clean" or the name of a chat look saved in this draft (see "chats");
`platform`: a list of youtube, twitch, kick, x (default all); `size` 14…80
(default 30), `life` 0…120 s (0 keeps messages), `alignRight`, `icons`,
`events` (follows and gifts as rows), `background` 0…1; and a `style` of
colours (`color`, `nameColor`, `fill`, `border`, `borderWidth` 0…12, `radius`
0…1, `shadow`, `uppercase`, `spacing` 0.3…3, `enter` rise, slide or pop).

## captions

Live captions of what the host says. `look` box, clean or highlight; `size`
20…120 (default 42); `lines` 1…4; `align`; `hold` 1…20 s; `background` 0…1;
`accent` "#…"; `show` both, translation or original; and a `style` like the
chat's (with `translationColor` and `outline`, `outlineWidth`).

## 3d

`item`: the name of a 3D interaction saved in this draft (see "3d"), and
`values`: {setting id: value} for its settings.

## metric

A live number drawn big. `path` (required): a data path such as
yayin.izleyici.toplam; `display`: number, bar or ring; `goal` (bar and ring,
default 1000); `format`: one of $[metricFormats] (default kisa); `label`,
`prefix`, `suffix` (up to 12 characters); `countUp`, `pulse`, `arrow`,
`bubble`; `accent` and `track` colours.

## Looks (for camera, screen, image)

A picture layer may carry a colour look: `"look": {"id": "film", "amount": 0.8}`
(amount 0…1). The official looks (id, then the name the user sees):
$[looks].

A scene can name only these; looks you make (see "looks") are offered to the
user under Filtre (Filter). A picture layer may also run a shader of this draft:
`"shader": {"asset": "glow.metal", "amount": 1, "p": [ … ]}`.
)md";

// Writes both bounds around a single ellipsis character, so limits of 0 and 1 come out as 0…1, the
// same form the template uses for its hand-typed ranges. No spaces or units are added; where a
// unit is needed the template puts it after the marker, as in "$[corner] pixels". The ellipsis is
// not ASCII, which is why it is decoded with fromUtf8: taken as Latin-1, its three bytes would
// turn into three wrong characters.
QString range(const KitSceneRange& r) { return num(r.min) + QString::fromUtf8("…") + num(r.max); }

// Lists the looks a scene may name, each as its id followed by the title in parentheses. Two
// sources are joined: builtinLookNames decides which looks appear and in what order, and
// Look::officialTitles supplies the title. A look that is present in the titles alone is therefore
// not listed. The id comes first because that is what the author has to type in `"look": {"id":
// …}`, while the title is what the user sees.
QString officialLookList() {
  QStringList items;
  for (const QString& id : builtinLookNames()) {
    // A linear search per id is enough here: the lists are walked just to build a page of text,
    // and the order of the names is kept.
    const auto& table = Look::officialTitles();
    // Held in one variable so that begin() and end() below come from the same container; iterators
    // taken from two separate calls could belong to two different copies if the function returned
    // by value.
    const auto row = std::find_if(table.begin(), table.end(), [&](const auto& r) { return r.first == id; });
    // Addition binds tighter than <<, so the id, the parentheses and the title are first put
    // together and then appended as one item. An id film with the title Film would become the
    // single entry "film (Film)".
    items << id + QStringLiteral(" (") + row->second + QLatin1Char(')');
  }
  // Uses the same joining helper as the layer types and ease names, so the lists on the page look
  // alike.
  return joined(items);
}

}  // namespace

// Each marker in the template needs an entry with the same key here, and the match is by spelling,
// not by position: `video` stands between the motion and the corner entries in this list but
// appears much later in the text. One key may serve several places, as `screens` does for both the
// guest and the screen slots, so a change to kKitScreenSlots alters both sections. Guests and
// screens would need two keys if their slot counts ever had to differ.
QString layersText() {
  // The metric formats are a slice of the data formats: mid(1, 4) skips the entry at index 0 and
  // takes those at indexes 1 to 4. The page thus depends on the order of kitDataFormats: inserting
  // a format at the front or among these entries changes which four are offered here, and one
  // added after index 4 does not show up until the slice is widened. Should the list be shorter,
  // mid returns the entries it has.
  return versionHeading(QStringLiteral("Layers")) +
         fill(kLayers, {{"version", num(kKitFormatVersion)},
                        {"nameLength", num(double(kKitSceneMaxNameLength))},
                        {"maxLayers", num(double(kKitSceneMaxLayers))},
                        {"types", joined(kitLayerTypes())},
                        {"dataSources", num(double(kKitSceneMaxDataSources))},
                        {"maxKeys", num(double(kMaxTrackKeys))},
                        {"eases", joined(kitEaseNames())},
                        {"layerName", num(double(kKitMaxLayerNameLength))},
                        {"place", range(kKitFramePlace)},
                        {"size", range(kKitFrameSize)},
                        {"loop", range(kKitMotionLoop)},
                        {"offset", range(kKitMotionOffset)},
                        {"scale", range(kKitMotionScale)},
                        {"turn", range(kKitMotionTurn)},
                        {"video", num(KitLibrary::kMaxVideoSeconds)},
                        {"corner", range(kKitCornerRadius)},
                        {"border", range(kKitBorderWidth)},
                        {"rotate", range(kKitRotation)},
                        {"cameras", num(kKitCameraSlots)},
                        {"screens", num(kKitScreenSlots)},
                        {"textLength", num(double(kKitMaxTextLength))},
                        {"textSize", range(kKitTextSize)},
                        {"tickerItems", num(double(kKitMaxTickerItems))},
                        {"tickerSpeed", range(kKitTickerSpeed)},
                        {"metricFormats", joined(kitDataFormats().mid(1, 4))},
                        {"looks", officialLookList()}});
}

}  // namespace pellavo::guide
