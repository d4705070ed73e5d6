/*
 * Gathers the warnings for a title or description, from the limits of YouTube and Twitch, and only
 * when that destination is enabled and uses its account. The text is measured and never altered;
 * an empty list means that nothing applies.
 */
#include "live/golive/LiveCenter.h"

#include "live/golive/LiveFormatting.h"
#include "support/Localized.h"

#include <QTextBoundaryFinder>

using namespace Qt::Literals::StringLiterals;

namespace pellavo {

namespace {
// Counts user-visible characters, so an emoji joined from several code points is 1 where size()
// would give its UTF-16 units. The finder returns -1 past the end, so empty text gives 0.
qsizetype graphemes(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype n = 0;
  while (finder.toNextBoundary() >= 0) ++n;
  return n;
}
}  // namespace

QStringList LiveCenter::checkTitle(const QString& text, bool isTitle) const {
  QStringList warnings;
  const PlatformAccount& youtube = destinations_.account(Platform::youtube);
  if (youtube.enabled() && youtube.useAccount()) {
    if (text.contains(u'<') || text.contains(u'>'))
      warnings << localized("YouTube < ve > kabul etmez. Orada \"<3\" yerine ❤️, ötekilerin yerine ‹ › yazılacak.");
    if (!isTitle) {
      // Measured in UTF-8 bytes, not characters: 3000 times "ş" is 6000 bytes and warns.
      if (text.toUtf8().size() > 5000) warnings << localized("YouTube açıklamanın yalnız başını alır (5000 bayt).");
      return warnings;
    }
    if (graphemes(text) > 100) warnings << localized("YouTube başlığın ilk 100 karakterini alır.");
  } else if (!isTitle) {
    return warnings;
  }
  const PlatformAccount& twitch = destinations_.account(Platform::twitch);
  if (twitch.enabled() && twitch.useAccount() && graphemes(text) > 140)
    warnings << localized("Twitch başlığın ilk 140 karakterini alır.");
  return warnings;
}

}  // namespace pellavo
