// Topic "lenses": shaders on one camera's own picture.

#include "kits/overlays/guide/GuideParts.h"

#include "kits/lens/KitLensItem.h"
#include "kits/lens/KitLensShader.h"
#include "kits/lens/LensTrack.h"
#include "kits/library/KitSetting.h"
#include "kits/validation/KitReport.h"

namespace pellavo::guide {

namespace {

// Builds the guide page for lenses, shaders that draw on the picture of one camera: the document,
// the entry function, the tracking data and helpers a shader can use, and a worked example.
// lensesText fills the $[key] markers of this template from the lens, tracking and settings
// headers. The entry signature is inserted from KitLensShader, whereas the example further down
// spells its own signature out, so a changed parameter list has to be carried into the example by
// hand.
const char* const kLenses = R"md(A lens is a shader that sits on one camera's own picture, before any look and
before the scene is composed: glasses on the eyes, a glow around the hands, a
blurred room behind the person. The user picks it under Mercek (Lens) for a
camera, with one slider for its strength.

## The document

```json
{"kit": $[version], "type": "lens", "name": {"tr": "Gözlük", "en": "Glasses"},
 "note": {"tr": "…", "en": "…"}, "symbol": "eyeglasses", "tint": "#5E9BFF",
 "slider": {"tr": "Yoğunluk", "en": "Strength"},
 "shader": {"asset": "glasses.metal", "p": [0, 0, 0, 0]},
 "track": ["face"]}
```

- `name`: at most 24 characters; `note`: at most 160; `symbol` and `tint`
  for its tile; `slider`: the name of its strength slider (up to 16).
- `shader` (required): `asset` and `p` (four numbers for your own use).
- `images`: at most $[images] images of this draft the shader reads as IMG1
  and IMG2.
- `track`: what to follow: "face", "hands", "body" (each costs time; ask only
  for what the shader reads).
- `blur`: one or two blurred copies of the camera for BLUR1 and BLUR2:
  `[0.004]` or `[{"size": 0.03, "lens": true, "background": true}]` (size
  0.001…0.06 of the picture's height; lens: blurred like a lens; background:
  the person taken out first).
- `settings`: at most $[settings] (see "shaders"; the shader takes `KitSet s`).

## The shader

```
$[signature]
```

- `amount` is the slider, 0…1; at 0 return the camera untouched: PIC(uv).
- `time` is in seconds and wraps every hour.
- `k` holds the tracking, as `uv` places: eyeL, eyeR, mouth, mouthOpen, face,
  faceSize, faceOn, hand1, hand2, tip1, tip2, hand1On, hand2On, pinch1, pinch2,
  the head pose roll, yaw and pitch, and bodyOn. Fade your drawing with faceOn
  (or hand1On …): it falls to 0 when the face is lost.
- PT(k, i): point i of the dense table of $[points] points (x, y as uv): the
  first $[facePoints] are the face, from its outline inwards (eyes, brows,
  nose, lips); the hands and the body follow.
- kitSeg(p, a, b): the distance from p to the segment a–b, for lines.
- MASK(k, uv) and SOFT(k, uv): the person's matte, hard and soft (0…1).
- BLUR1(k, uv), BLUR2(k, uv): the blurred copies. IMG1(k, uv), IMG2(k, uv):
  the images (transparent outside 0…1).

## Rules

Every rule of "shaders" holds. A lens runs on every frame of a live camera:
it is measured when you validate, preview and save it, and a slow lens is
refused.

## Craft

Follow the face softly; never cover the eyes unless that is the point. Keep
the effect inside the person's outline or the face box. At amount 0.3 it
should already read.

## An example

```
float4 lens(sampler src, float2 size, float2 uv, float time, float amount, float4 p, KitLens k) {
  float4 c = PIC(uv);
  float aspect = size.y / size.x;
  float d = length(float2(uv.x - k.face.x, (uv.y - k.face.y) * aspect));
  float glow = (1.0 - smoothstep(0.0, k.faceSize.x, d)) * k.faceOn;
  return float4(mix(c.rgb, c.rgb * 1.15 + float3(0.04, 0.02, 0.0), glow * amount), 1.0);
}
```

## Workflow

add_shader with the .metal file, add images with add_asset, save the lens:
the save measures it on placeholder cameras and shows pictures. Fix, save
again, then tell the user where it is: Mercek (Lens) on a camera layer.
)md";

}  // namespace

// The example shader shows what the page asks for: at amount 0 the mix returns the camera's colour
// unchanged, and when faceOn falls to 0 the glow goes with it, so a lost face leaves no mark. Keep
// both properties if the example is edited. The lengths of `name`, `note` and `slider` are typed
// in the text and are not among the values passed below.
QString lensesText() {
  // The setting limit comes from Limits::plain(), not from the interaction limits used for chat
  // games. The signature lands between two code fences in the template, so it is shown as code and
  // must not bring fences of its own. Both point counts come from LensTrack, because the page
  // describes the face points as the first part of the whole table.
  return versionHeading(QStringLiteral("Lenses: effects that sit on the camera")) +
         fill(kLenses, {{"version", num(kKitFormatVersion)},
                        {"images", num(double(KitLensItem::kMaxImages))},
                        {"settings", num(KitSetting::Limits::plain().maxSettings)},
                        {"signature", KitLensShader::entrySignature()},
                        {"points", num(LensTrack::kPoints)},
                        {"facePoints", num(LensTrack::kFacePoints)}});
}

}  // namespace pellavo::guide
