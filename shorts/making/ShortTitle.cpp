#include "shorts/making/ShortTitle.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace pellavo::shorts {

namespace {

// Folded so that a capital does not hide a word: Turkish "İ" folds to "i"
// with a combining dot and "I" to "i" where Turkish writes "ı"; both are
// taken as the plain "i" on either side.
QString folded(const QString& word) {
  QString out = word.toCaseFolded();
  out.remove(QChar(0x0307));
  out.replace(QChar(0x0131), QLatin1Char('i'));
  return out;
}

QStringList titleWords(const QString& text) {
  QStringList out;
  QString word;
  const auto flush = [&] {
    if (!word.isEmpty()) out << folded(word);
    word.clear();
  };
  for (const QChar c : text) {
    if (c.isLetterOrNumber() || c.isMark()) word += c;
    // An apostrophe joins a suffix to its word ("Ayşe'nin"), as speech does not split it.
    else if (c != QLatin1Char('\'') && c != QChar(0x2019)) flush();
  }
  flush();
  return out;
}

}  // namespace

bool repeatsSpokenWords(const QString& line, const QString& text,
                        const std::vector<std::vector<SilenceCut::Span>>& spoken) {
  // One word is enough: three spoken keywords in a row are no title either,
  // and the captions already show every word said.
  QSet<QString> said;
  for (const QString& w : titleWords(text)) said.insert(w);
  for (const auto& list : spoken)
    for (const SilenceCut::Span& w : list)
      if (w.text)
        for (const QString& part : titleWords(*w.text)) said.insert(part);
  const QStringList own = titleWords(line);
  return std::any_of(own.begin(), own.end(), [&](const QString& w) { return said.contains(w); });
}

QString shortOpeningTitle(const ShortFinder::Candidate& c, const std::vector<std::vector<SilenceCut::Span>>& spoken) {
  // The post text is a paragraph: its first sentence is the summary a title takes.
  QString post = c.postText.section(QRegularExpression(QStringLiteral("[.!?…\\n]")), 0, 0).trimmed();
  if (post.size() > 60) post.clear();
  QStringList keywords;
  for (const QString& k : c.keywords) {
    if (keywords.size() == 3) break;
    if (!k.trimmed().isEmpty()) keywords << k.trimmed();
  }
  const QString joined = keywords.size() >= 2 ? keywords.join(QStringLiteral(" · ")) : QString();
  for (const QString& line : {c.hookLine.trimmed(), c.title.trimmed(), post, joined})
    if (!line.isEmpty() && !repeatsSpokenWords(line, c.text, spoken)) return line;
  return {};
}

}  // namespace pellavo::shorts
