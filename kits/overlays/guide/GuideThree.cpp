// Topic "3d": interactions that draw with three.js.

#include "kits/overlays/guide/GuideParts.h"

#include "kits/interactions/InteractionItem.h"
#include "kits/library/KitLibrary.h"

namespace pellavo::guide {

namespace {

// Four tokens are filled in: $[three], $[margin], $[fileMiB] and $[totalMiB]. The list of attached
// add-ons is plain text, so it must be changed by hand together with what is attached to THREE; a
// name listed here but not attached would fail in a script that trusts the manual. The frame
// costs, the steps from 30 down to 15 frames a second and the 1 MB for saved values are fixed
// wording as well. Shared interaction rules are left to the "interactions" topic, so a change to
// those does not belong here.
const char* const kThree = R"md(An interaction whose document says `"render": "3d"` draws with three.js
$[three] on WebGL 2 instead of returning nodes. Code written for three.js in a
browser works. The add-ons are already attached to `THREE`: write
`new THREE.GLTFLoader()`, never import them. Attached: GLTFLoader, OBJLoader,
FontLoader, RGBELoader, TextGeometry, RoundedBoxGeometry, ConvexGeometry,
ParametricGeometry, EffectComposer, RenderPass, ShaderPass, UnrealBloomPass,
OutputPass, FilmPass, GlitchPass, AfterimagePass, BokehPass, SMAAPass,
FXAAPass, OutlinePass, RenderPixelatedPass, HalftonePass, DotScreenPass,
TexturePass, Pass, FullScreenQuad, RoomEnvironment, Sky, Water, Reflector,
Lensflare, MarchingCubes, GPUComputationRenderer, SimplexNoise,
ImprovedNoise, MeshSurfaceSampler, BufferGeometryUtils, SkeletonUtils,
CopyShader, RGBShiftShader, VignetteShader, FXAAShader, GammaCorrectionShader.

Everything in topic "interactions" holds; this topic adds what is different.

## Steps

1. Gather the assets: models (.glb, .gltf with .bin, .obj with .mtl), an
   environment light (.hdr), images, fonts (typeface .json) and data files.
   Each file is at most $[fileMiB] MB, all of them together at most
   $[totalMiB] MB. Add each with add_asset.
2. Write the document and the script; list the files in `files`.
3. Validate and preview as for every interaction; look at the pictures.

## Document

```json
{"kit": 1, "type": "interaction", "render": "3d", "name": {"tr": "Zar", "en": "Dice"},
 "script": {"asset": "zar.js"}, "files": ["zar.glb", "oda.hdr"],
 "place": {"at": "bottomRight", "w": 0.3, "h": 0.4, "margin": 0.04},
 "permissions": ["chat"]}
```

`margin` is 0…$[margin] of the canvas.

## The script

All the callbacks of an interaction (start, message, support, follow, tick,
action) work as there; `view` is optional (nodes it returns are drawn over
the 3D picture). Added:

- `frame(t, dt)`: draw one frame; `t` seconds since start, `dt` since the
  last frame.
- `resize(w, h)`: the box changed size.

What S adds:

- `S.scene`, `S.camera` (a perspective camera, field of view 45, at z 10,
  looking at the origin) and `S.renderer` (transparent, antialiased, sized to
  the box); `S.width`, `S.height`, `S.pixelRatio` (lowered under load),
  `S.time`.
- `S.bloom(…)`: a bloom pass in one call (it sets `S.composer`).
- `S.gltf(name)`, `S.texture(name)`, `S.font(name)` and `S.fontFile(name)`:
  the draft's files, loaded and ready to add to the scene; `S.text3d(…)`,
  `S.textTexture(…)` and `S.label(…)` make text.
- `S.avatar(user)`: a texture of a chat user's picture.
- `S.save(key, value)`, `S.load(key)`, `S.forget(key)`: values remembered
  across streams, up to 1 MB per package.
- `S.asset(name)`: a file's bytes; `fetch(name)` works as in a browser, for
  the draft's own files.
- `S.dt` and `S.frameCount` beside `S.time`.

## Cost (read this)

The 3D picture is drawn off the stream's thread and the newest finished frame
is shown. When a frame takes more than about 9 ms of script or 6 ms of GPU,
the resolution is halved, then the frame rate goes from 30 to 24, 20 and 15
frames a second. Aim under 3 ms each: few lights, no shadows unless they
matter, merged geometry, textures of 1024 px or less.

## Recipes

- A trophy that turns: load a model with `S.gltf`, add RoomEnvironment for light, rotate it
  in `frame`.
- Dice thrown by chat: one mesh per die, a simple bounce in `frame`, the result
  in `S.say`.
- Names that fly in: TextGeometry from a loaded font, one mesh per name,
  removed when it leaves the box.

## Three ways to use 3D

1. An interaction the streamer starts (this topic).
2. A scene layer: `{"type": "3d", "item": "<name>", "values": {…}}` (see
   "layers").
3. An animated background with a three.js script, reacting to the program
   sound through `S.audio`.

## Rules

- Return quickly from every callback; load files once, in `start`.
- Dispose what you remove (geometry, material, texture).
- No network: only the draft's files and the chat users' pictures.
)md";

}  // namespace

// The topic is requested as "3d", but a C++ function name cannot begin with a digit, hence the
// different name here. The link between the two is the entry in kTopics, so renaming either side
// means changing that entry.
QString threeText() {
  // Bytes in one MiB, 1048576. It is a double so that the division below keeps a fraction: 1572864
  // bytes become 1.5, where whole-number division would give 1.
  constexpr double kMiB = 1024.0 * 1024.0;
  // The title is written out instead of coming from versionHeading, so it carries no kit version
  // and has to bring its own two line breaks before the prose. Only the total limit is divided, as
  // it is kept in bytes while the limit per file is already in MiB. The three.js version is
  // converted to a QString because fill takes its values in that type. A $[version] token added to
  // the prose would stay unreplaced until it gets an entry here.
  return QStringLiteral("# 3D interactions (three.js)\n\n") +
         fill(kThree, {{"three", QString::fromLatin1(interaction::InteractionItem::kThreeVersion)},
                       {"margin", num(interaction::InteractionItem::kMaxPlaceMargin)},
                       {"fileMiB", num(KitLibrary::kMaxModelFileMiB)},
                       {"totalMiB", num(double(interaction::InteractionItem::kMaxFileBytes) / kMiB)}});
}

}  // namespace pellavo::guide
