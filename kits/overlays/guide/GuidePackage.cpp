// Topic "package": the package folder, drafts, the manifest and the store's rules.

#include "kits/overlays/guide/GuideParts.h"

#include "kits/library/KitLibrary.h"
#include "kits/validation/KitReport.h"

namespace pellavo::guide {

namespace {

// A template for fill: packageText replaces $[version], which occurs twice, $[assets] and
// $[imageMiB], while the JSON braces and <name> stay as written. The source must be stored as
// UTF-8, because fill decodes these bytes with QString::fromUtf8, and the Turkish letters, × and …
// would come out garbled otherwise. In the raw string, quotes and backslashes need no escaping.
const char* const kPackage = R"md(Everything you make lives in a package: one folder that travels as a whole
to other people's computers through the Store (Mağaza).

## The package folder

```
manifest.json
scenes/<name>.json
moments/<name>.json
transitions/<name>.json
looks/<name>.json
lenses/<name>.json
backgrounds/<name>.json
pages/<name>.json
interactions/<name>.json
chats/<name>.json
alerts/<name>.json
assets/        images, videos, sounds, shaders, scripts, 3D files
previews/      the store's pictures and loops
```

One folder per kind, one <name>.json per item. No deeper folders.

## Drafts

Drafts live under the user's packages folder, with ids that start "local."
(such as "local.cozy-stream"). A package may hold several items of several
kinds; saving a name again replaces that item. The user sees drafts in the
Store under My Creations (Ürettiklerim) and adds them with "Ekle".

The manifest records the package's id, version, author, what it needs of the
app (the kit version $[version] and the features its items use) and a SHA-256
digest of every file. The tools write it; never edit it by hand.

## Two languages

The package's title, summary and tags are given in both languages, like every
text: {"tr": "…", "en": "…"}.

## What the store shows: the media standard

- Every save draws a cover of the item; you do not make covers yourself.
- Preview loops are 320×180, 2 to 4 s, 30 frames a second, silent, H.264, at
  most 300 KB each.
- A promo video is 960×540.
- Interactions are shown alone, framed on their place box, on a dark
  backdrop.

## What a package may not contain

- No web addresses, except the sources of live data.
- No absolute paths.
- No fonts for scene texts in kit version $[version]: scenes use the fonts
  installed with Pellavo (chat looks and alerts may bring their own).
- Code only as shaders, page scripts and interaction scripts (and the scripts
  of chat looks and alerts).
- Images only as assets: at most $[assets] images and other assets per
  package, at most $[imageMiB] MB each.

## Other people's property

Use only images, sounds, fonts, logos and music you made or may share. Do not
imitate a platform's or a brand's logo. Describe what you made honestly.
)md";

}  // namespace

QString packageText() {
  // Each token needs an entry here with exactly its spelling. fill walks this table, not the
  // prose, so a token without an entry stays visible in the finished text, and an entry without a
  // token changes nothing. The asset limits follow KitLibrary's constants, but the preview and
  // promo video figures are plain prose and have to be edited by hand.
  return versionHeading(QStringLiteral("Packages")) +
         fill(kPackage, {{"version", num(kKitFormatVersion)},
                         {"assets", num(KitLibrary::kMaxAssets)},
                         {"imageMiB", num(KitLibrary::kMaxImageMiB)}});
}

}  // namespace pellavo::guide
