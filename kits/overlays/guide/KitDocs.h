#pragma once
// The kit manual handed to the outside coding agent: one English Markdown
// text per topic. Every limit, range and list a text states is read from the
// constant or table of the reader that enforces it, so the manual cannot
// drift from the checks. Any thread may ask; each text is built once.

#include <QString>
#include <QStringList>

#include <optional>

namespace pellavo {

class KitDocs {
 public:
  // The sixteen topic keys, in the manual's order.
  static const QStringList& topics();
  // The topic's text, or nothing for a key that is not one of topics()
  // (compared exactly). Built on first use, the same text afterwards.
  static std::optional<QString> text(const QString& topic);
  // The note on the user's interface language, made anew from appLanguage().
  static QString languageNote();
  // The same note for a language code ("en"; anything else reads as Turkish).
  static QString languageNote(const QString& language);
};

}  // namespace pellavo
