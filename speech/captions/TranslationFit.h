#pragma once
// What of a translated caption line may be shown: the line without the
// phrases recognisers invent, and nothing when it does not fit the line it
// came from (no words to translate, far more words or letters than those, far
// fewer, one word or phrase said again and again, or the source said
// back word for word).

#include <QString>

namespace pellavo {

// The text to show for `translated`, the translation of `source`; empty when none.
QString fittedTranslation(const QString& source, const QString& translated);

}  // namespace pellavo
