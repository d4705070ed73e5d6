#include "shorts/making/ShortTitle.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace pellavo::shorts {

namespace {

QStringList titleWords(const QString& text) {
  QStringList out;
  QString word;
  const auto flush = [&] {
    if (!word.isEmpty()) out << word.toCaseFolded();
    word.clear();
  };
  for (const QChar c : text) {
    if (c.isLetterOrNumber()) word += c;
    // An apostrophe joins a suffix to its word ("Ayşe'nin"), as speech does not split it.
    else if (c != QLatin1Char('\'') && c != QChar(0x2019)) flush();
  }
  flush();
  return out;
}

// Whether `run` appears in `words` with nothing between its words.
bool holdsRun(const QStringList& words, const QStringList& run) {
  if (run.isEmpty() || run.size() > words.size()) return false;
  for (qsizetype i = 0; i + run.size() <= words.size(); ++i) {
    qsizetype k = 0;
    while (k < run.size() && words[i + k] == run[k]) ++k;
    if (k == run.size()) return true;
  }
  return false;
}

}  // namespace

bool repeatsSpokenWords(const QString& line, const QString& text,
                        const std::vector<std::vector<SilenceCut::Span>>& spoken) {
  const QStringList own = titleWords(line);
  if (own.isEmpty()) return false;
  std::vector<QStringList> said{titleWords(text)};
  for (const auto& list : spoken) {
    QStringList words;
    for (const SilenceCut::Span& w : list) if (w.text) words << titleWords(*w.text);
    said.push_back(std::move(words));
  }
  const qsizetype length = std::min<qsizetype>(3, own.size());
  for (qsizetype i = 0; i + length <= own.size(); ++i) {
    const QStringList run = own.mid(i, length);
    if (std::any_of(said.begin(), said.end(), [&](const QStringList& words) { return holdsRun(words, run); }))
      return true;
  }
  return false;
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
