// Topic "backgrounds": animated background kits.

#include "kits/overlays/guide/GuideParts.h"

#include "kits/background/KitBackShader.h"
#include "kits/background/KitBackgroundItem.h"
#include "kits/library/KitSetting.h"
#include "kits/validation/KitReport.h"

namespace pellavo::guide {

namespace {

// A template: each $[name] is replaced in backgroundsText(), while the rest appears as typed. It
// has no title of its own, since the heading is put in front there. The signatures are inserted
// between code fences, so those fence lines must stay around their placeholders. Not every figure
// is filled in: the lengths of name and note, the glyph ranges, the 48 bands and the frame times
// are typed by hand and need a manual edit when the limits change. Since a mesh costs vertices ×
// instances, doubling both makes it four times as dear.
const char* const kBackgrounds = R"md(An animated background fills a scene behind everything else: slow colour
fields, grids of glyphs, strands of light in space. It may follow the program
sound. The user picks it under Arka Plan › Hareketli (Background › Animated),
can change its colours and speed, and any scene may name it.

## The document

```json
{"kit": $[version], "type": "background", "name": {"tr": "Aurora", "en": "Aurora"},
 "note": {"tr": "…", "en": "…"}, "symbol": "sparkles", "tint": "#6E8BFF",
 "shader": {"asset": "aurora.metal"},
 "colors": {"base": "#0B0D18", "accent": "#6E8BFF",
            "palettes": [{"name": {"tr": "Gece", "en": "Night"}, "base": "#05060C", "accent": "#3D5AFE"}]},
 "speed": 1}
```

- `name`: 1…24 characters; `note`: at most 160; `symbol`, `tint`.
- `shader` (a pixel background) or `mesh` (strands in space), one of them.
- `colors`: `base`, `accent` (the user can change both), `accentName`, and up
  to $[palettes] `palettes` offered as presets.
- `speed` $[speed] (the user's default), `resolution` $[resolution] (the height
  it is drawn at; lower is cheaper and softer), `tileScale` $[tileScale].
- `glyphs`: `chars` (up to 256), `font`, `columns` 1…64, `rows` 6…160,
  `aspect` 0.3…1.6, `size` 0.3…1, `soft` 0…0.5, `mirror`.
- `images`: at most $[images], read as IMG1 and IMG2.
- `settings`: up to $[settings] (see "shaders"; the shader takes `KitSet s`).

## A pixel background

```
$[background]
```

Optional, run on the finished picture (vignettes, grain, glows):

```
$[finish]
```

`k` holds base and accent (the user's colours), light, the sound (level,
onset, bands, phase, and SPEC(k, f) and BAND(k, i) over 48 bands), scale
(k.scale: how large one pixel of the output is, multiply line widths by it),
quality and the glyph atlas. The rules of "shaders" hold.

## Glyphs

With `glyphs`, GLYPH(k, i, q) gives the coverage of character i of `chars`
at the cell position q (0…1), GLYPHSOFT(k, i, q) a soft copy for glows. Pick
the character from a hash of the cell and time; draw with k.accent.

## Strands in space

A `mesh` draws `instances` strands ($[instances]) of `vertices` points each
($[vertices]):

```
$[point]
$[light]
```

`point` places vertex v of strand i; `light` shades the segment between two
points; an optional `finish` grades the result. The cost grows with vertices ×
instances: start small.

## Rules the validator measures

A 1080p frame must take under 20 ms; under 4 ms is good. The save renders it
over several seconds and reports the cost, whether it moves, and whether it
holds still enough to sit behind people.

## What makes one good

Slow (a cycle of 10 s or more), dark enough for white text, no detail that
competes with the faces in front, and colours taken from `base` and `accent`
so the user's choice shows.

## Steps

add_shader with the .metal file, save the background, look at the frames and
the cost, adjust, save again; then tell the user where it is.
)md";

// Gives the same form as the ranges typed in the text, such as 1…64. Both ends are printed and
// read as allowed values. The ellipsis is not ASCII, hence fromUtf8.
QString range(double low, double high) { return num(low) + QString::fromUtf8("…") + num(high); }

}  // namespace

// The keys here and the $[name] marks in the template must match one to one; a new mark needs an
// entry here, and a renamed key a change in both places. Limits come from the constants of
// KitBackgroundItem and KitSetting, and signatures from the shader classes, so the guide follows
// them when they change. The pixel shader supplies background and finish, the mesh shader point
// and light. The heading is joined on after the fill, so its title takes no placeholders.
QString backgroundsText() {
  return versionHeading(QStringLiteral("Animated backgrounds")) +
         fill(kBackgrounds, {{"version", num(kKitFormatVersion)},
                             {"speed", range(KitBackgroundItem::kMinSpeed, KitBackgroundItem::kMaxSpeed)},
                             {"resolution", range(KitBackgroundItem::kMinResolution, KitBackgroundItem::kMaxResolution)},
                             {"tileScale", range(KitBackgroundItem::kMinTileScale, KitBackgroundItem::kMaxTileScale)},
                             {"instances", range(KitBackgroundItem::kMinInstances, KitBackgroundItem::kMaxInstances)},
                             {"vertices", range(KitBackgroundItem::kMinVertices, KitBackgroundItem::kMaxVertices)},
                             {"palettes", num(double(KitBackgroundItem::kMaxPalettes))},
                             {"images", num(double(KitBackgroundItem::kMaxImages))},
                             {"settings", num(KitSetting::Limits::plain().maxSettings)},
                             {"background", KitBackShader::backgroundSignature()},
                             {"finish", KitBackShader::finishSignature()},
                             {"point", KitMeshShader::pointSignature()},
                             {"light", KitMeshShader::lightSignature()}});
}

}  // namespace pellavo::guide
