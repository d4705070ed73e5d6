// Topic "data": live-data tokens, the built-in paths and the formats.

#include "kits/overlays/guide/GuideParts.h"

#include "engine/livedata/StreamDataPaths.h"
#include "kits/validation/KitReport.h"

namespace pellavo::guide {

namespace {

// Two kinds of marks meet here: {{path}} is sample text the reader must see unchanged, and
// $[paths] and $[formats] are filled in by dataText(). The bullets that explain the formats are
// typed by hand, so a new format needs a line here as well.
const char* const kData = R"md(Texts, ticker items and metric layers can show live values of the stream. Put a
data path in double braces inside a text: `{{yayin.izleyici.toplam}}`. A
vertical bar after the path chooses a format: `{{yayin.izleyici.toplam|kisa}}`.
A metric layer takes the bare path in its `path` field.

```json
{"type": "text", "text": {"tr": "{{yayin.izleyici.toplam|kisa}} izleyici", "en": "{{yayin.izleyici.toplam|kisa}} watching"}, …}
```

Before the stream starts, and whenever a value is unknown, a token shows "—".
In previews the paths show sample values: a title of 41 characters, 1284
viewers, and so on, so you can judge the layout. A real stream title can reach
140 characters: give title texts room, or `wrap`, or a smaller size.

## Built-in paths

Every user has these; a package that others install should use only them.

$[paths]

## Formats

$[formats]

- tam: the whole number with digit grouping (1.284 / 1,284)
- 2: two decimals
- kisa: short (1,3 B / 1.3K)
- yuzde: a percentage
- buyuk: upper case
- kucuk: lower case
- tarih: a date
- tarihsaat: a date and time
- once: how long ago ("5 dakika önce" / "5 minutes ago")

Numbers and dates follow the user's language.

## Other paths

Any other path needs a data source of the user's own with that key (set up in
Ayarlar › Canlı Veri), or a source in the scene's own `data` list (see
"layers"). A path that starts with "yayin." but is not built in always shows
"—".
)md";

// Lists just the paths a kit may name, since packages are told to rely on these alone. Path and
// description are read as Latin-1, so a UTF-8 letter such as ı would come out garbled.
QString pathLines() {
  QStringList lines;
  for (const StreamDataPath& row : streamDataPaths())
    if (row.kitMayName)
      lines << QStringLiteral("- ") + QLatin1String(row.path) + QStringLiteral(": ") + QLatin1String(row.description);
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

// mid(1) leaves the first format out of the list shown; the order of kitDataFormats() therefore
// matters here.
QString dataText() {
  return versionHeading(QStringLiteral("Live data")) +
         fill(kData, {{"paths", pathLines()}, {"formats", joined(kitDataFormats().mid(1))}});
}

}  // namespace pellavo::guide
