// Topic "looks": colour looks (grades and film effects).

#include "kits/overlays/guide/GuideParts.h"

#include "kits/looks/KitLook.h"
#include "kits/looks/KitLookCube.h"
#include "kits/validation/KitReport.h"

namespace pellavo::guide {

namespace {

// Builds the guide page for looks, the colour filters for a camera, a screen or an image: the
// document, the grade steps, what a save measures, and advice. looksText fills the five $[key]
// markers of this template with the step limit, the operation names and the cube sizes. The names
// come from the code, but the bullets explaining each operation are plain text, so a new operation
// appears in the list by itself and still needs its own bullet.
const char* const kLooks = R"md(A look is a colour filter the user puts on a camera, a screen or an image
(under Filtre, Filter): a grade, a chain of colour steps applied to every
pixel, plus optional spatial effects such as grain, bloom and vignette. Looks
are previewed live on the user's own camera, so they must be cheap and
flattering on skin.

## The document

```json
{"kit": $[version], "type": "look", "name": {"tr": "Kış", "en": "Winter"},
 "note": {"tr": "…", "en": "…"}, "category": "cinema",
 "grade": [
   {"op": "temperature", "warm": -0.3, "tint": 0.1},
   {"op": "contrast", "amount": 1.15, "pivot": 0.45},
   {"op": "saturation", "amount": 0.9, "range": "highlights"}
 ],
 "grain": 0.02, "vignette": 0.25}
```

- `name`: 1…24 characters; `note`: at most 140.
- `category`: cinema (default), stock, social or retro.
- Effects, each 0…1 unless said: `grain` 0…0.06 (above 0.035 it reads as TV
  static on a webcam), `grainSize` 0.5…3, `vignette`, `halation`, `bloom` with
  `bloomTint`, `skin` (protects skin tones from the grade), `soften`, `weave`,
  `flicker`, `vhs`.

## Grade steps

`grade` is a list of at most $[steps] steps, applied in order. Each is
`{"op": …}` with the fields of its operation: $[ops].

- exposure: `stops` −3…3.
- temperature: `warm` −1…1 (cool to warm), `tint` −1…1 (green to magenta).
- contrast: `amount` 0.4…2.5 (1 leaves it), `pivot` 0.1…0.9, `luma` (true:
  contrast of brightness only).
- curve: points of a tone curve; cdl: `slope` 0…4, `offset` −1…1, `power`
  0.2…5 (a number or [r, g, b]) and `saturation`; wheels: `lift` −0.5…0.5,
  `gamma` 0.2…5, `gain` 0…4 (numbers or [r, g, b]).
- saturation `amount` 0…3; vibrance −1…2; density 0.5…2; tone (split toning
  of `shadows` and `highlights` colours, `amount` 0…0.6); hue (turn or tint
  one hue range); axis; shoulder 0.5…2 (highlight roll-off); gamma 0.3…3;
  lift 0…0.5; mono (black and white, `amount` 0…1, channel `weights`);
  matrix (three `rows` of three numbers).
- lut: `{"op": "lut", "asset": "film.cube"}`, a 3D .cube file of this draft
  with LUT_3D_SIZE $[cubeMin]…$[cubeMax].
- Every step may take `opacity` 0…1 (how much of it applies) and `range`:
  "shadows", "midtones", "highlights" or [low, high] of luminance, with
  `feather` 0.01…0.5, to apply it to part of the tones only.

## What is measured

Every save measures the look: a grey ramp (does it stay neutral, does it clip
or crush?), three skin tones from light to dark (do they stay skin?), the
colour cast of a neutral grey, and the cost of one 1080p frame. Under 4 ms is
good. The report quotes the numbers; read them.

## Craft

- Subtle wins: a look is on for hours. Most good looks move a few steps a
  little, not one step a lot.
- Keep greys near neutral unless the cast is the point.
- Protect skin (`skin`) when you push saturation or hue.
- Grain and effects are seasoning; a webcam already has noise.

## Workflow

Add a .cube file with add_asset if you use one, save the look, read the
measurements, adjust, save again. The user finds it under Filtre (Filter) in
the picture layer's settings.
)md";

}  // namespace

// The ranges in the effect and step bullets, such as `grain` 0…0.06 or `stops` −3…3, are typed by
// hand, so a changed limit in the look code has to be repeated in the template. The same goes for
// the name and note lengths.
QString looksText() {
  // The `ops` marker receives one joined string in the order gradeOps returns it, and the template
  // closes the sentence with a full stop, so the value should not end with one. The cube bounds
  // are passed as two separate numbers because the template writes the ellipsis between them
  // itself. They refer to LUT_3D_SIZE, the points along one edge: a size of 33 means 33 × 33 × 33
  // = 35937 entries.
  return versionHeading(QStringLiteral("Looks: color filters")) +
         fill(kLooks, {{"version", num(kKitFormatVersion)},
                       {"steps", num(double(KitLook::kMaxGradeSteps))},
                       {"ops", joined(KitLook::gradeOps())},
                       {"cubeMin", num(KitLookCube::kMinSize)},
                       {"cubeMax", num(KitLookCube::kMaxSize)}});
}

}  // namespace pellavo::guide
