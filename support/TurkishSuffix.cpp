#include "support/TurkishSuffix.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>

namespace pellavo {
namespace {

using namespace Qt::StringLiterals;

// Names spelled otherwise than Turkish reads them, by their spoken form.
const QHash<QString, QString>& spokenNames() {
  static const QHash<QString, QString> names{
      {QStringLiteral("youtube"), QStringLiteral("yutub")},   {QStringLiteral("facebook"), QStringLiteral("feysbuk")},
      {QStringLiteral("google"), QStringLiteral("gugıl")},    {QStringLiteral("twitter"), QStringLiteral("tvitır")},
      {QStringLiteral("linkedin"), QStringLiteral("linkdin")}, {QStringLiteral("restream"), QStringLiteral("ristrim")},
      {QStringLiteral("apple"), QStringLiteral("epıl")},      {QStringLiteral("discord"), QStringLiteral("diskord")},
      {QStringLiteral("com"), QStringLiteral("kom")},         {QStringLiteral("tv"), QStringLiteral("tivi")},
      {QStringLiteral("io"), QStringLiteral("ayo")},
  };
  return names;
}

// How Turkish says a letter of an abbreviation ("OBS" → "...se", "X" → "iks").
QString letterName(QChar letter) {
  static const QHash<QChar, QString> names{
      {u'a', u"a"_s},  {u'b', u"be"_s}, {u'c', u"ce"_s}, {u'ç', u"çe"_s}, {u'd', u"de"_s}, {u'e', u"e"_s},
      {u'f', u"fe"_s}, {u'g', u"ge"_s}, {u'ğ', u"ğe"_s}, {u'h', u"he"_s}, {u'ı', u"ı"_s},  {u'i', u"i"_s},
      {u'j', u"je"_s}, {u'k', u"ke"_s}, {u'l', u"le"_s}, {u'm', u"me"_s}, {u'n', u"ne"_s}, {u'o', u"o"_s},
      {u'ö', u"ö"_s},  {u'p', u"pe"_s}, {u'q', u"kü"_s}, {u'r', u"re"_s}, {u's', u"se"_s}, {u'ş', u"şe"_s},
      {u't', u"te"_s}, {u'u', u"u"_s},  {u'ü', u"ü"_s},  {u'v', u"ve"_s}, {u'w', u"ve"_s}, {u'x', u"iks"_s},
      {u'y', u"ye"_s}, {u'z', u"ze"_s},
  };
  return names.value(letter);
}

// The last word of a number as Turkish says it: 2 "iki", 30 "otuz", 500 "yüz", 4000 "bin".
QString numberEnd(const QString& digits) {
  static const QStringList ones{u"sıfır"_s, u"bir"_s,  u"iki"_s,  u"üç"_s,   u"dört"_s,
                                u"beş"_s,   u"altı"_s, u"yedi"_s, u"sekiz"_s, u"dokuz"_s};
  static const QStringList tens{QString(),   u"on"_s,     u"yirmi"_s,  u"otuz"_s,  u"kırk"_s,
                                u"elli"_s, u"altmış"_s, u"yetmiş"_s, u"seksen"_s, u"doksan"_s};
  qsizetype last = digits.size() - 1;
  while (last > 0 && digits[last] == u'0') --last;
  const qsizetype zeros = digits.size() - 1 - last;
  if (zeros == 0 || digits[last] == u'0') return ones[digits[last].digitValue()];
  if (zeros == 1) return tens[digits[last].digitValue()];
  if (zeros == 2) return u"yüz"_s;
  if (zeros <= 5) return u"bin"_s;
  if (zeros <= 8) return u"milyon"_s;
  return u"milyar"_s;
}

bool isVowel(QChar c) { return QStringView(u"aeıioöuü").contains(c); }

// The name's end as it is spoken, in lower-case Turkish letters; empty when nothing in it can be said.
QString spokenEnd(const QString& name) {
  static const QRegularExpression lastWord(QStringLiteral("([\\p{L}\\p{N}]+)[^\\p{L}\\p{N}]*$"));
  const QRegularExpressionMatch m = lastWord.match(name);
  if (!m.hasMatch()) return {};
  const QString word = m.captured(1);
  if (word.back().isDigit()) {
    qsizetype first = word.size();
    while (first > 0 && word[first - 1].isDigit()) --first;
    return numberEnd(word.mid(first));
  }
  static const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
  const QString lower = turkish.toLower(word);
  if (const auto it = spokenNames().constFind(lower); it != spokenNames().constEnd()) return *it;
  // A short word in capitals is said letter by letter ("OBS", "RTMP", "X").
  if (word.size() <= 4 && word == turkish.toUpper(word)) return letterName(lower.back());
  QString spoken = lower;
  // Letters Turkish writes otherwise at the end of a foreign name.
  static const QList<std::pair<QString, QString>> endings{
      {u"tch"_s, u"ç"_s}, {u"ch"_s, u"ç"_s}, {u"sh"_s, u"ş"_s}, {u"ck"_s, u"k"_s},
      {u"x"_s, u"ks"_s},  {u"q"_s, u"k"_s},  {u"w"_s, u"v"_s},
  };
  for (const auto& [written, said] : endings)
    if (spoken.endsWith(written)) {
      spoken = spoken.chopped(written.size()) + said;
      break;
    }
  bool hasVowel = false;
  for (QChar c : spoken) hasVowel = hasVowel || isVowel(c);
  return hasVowel ? spoken : letterName(spoken.back());
}

struct Sound {
  QChar lastVowel;
  bool endsInVowel = false;
  bool endsVoiceless = false;
};

std::optional<Sound> soundOf(const QString& name) {
  const QString spoken = spokenEnd(name);
  Sound s;
  for (qsizetype i = spoken.size() - 1; i >= 0 && s.lastVowel.isNull(); --i)
    if (isVowel(spoken[i])) s.lastVowel = spoken[i];
  if (s.lastVowel.isNull()) return std::nullopt;
  s.endsInVowel = isVowel(spoken.back());
  s.endsVoiceless = QStringView(u"fstkçşhp").contains(spoken.back());
  return s;
}

QString ending(const Sound& s, TurkishCase c) {
  const bool back = QStringView(u"aıou").contains(s.lastVowel);
  const QChar a = back ? u'a' : u'e';
  // The four-way vowel: ı after a ı, i after e i, u after o u, ü after ö ü.
  static const QHash<QChar, QChar> narrow{{u'a', u'ı'}, {u'ı', u'ı'}, {u'e', u'i'}, {u'i', u'i'},
                                          {u'o', u'u'}, {u'u', u'u'}, {u'ö', u'ü'}, {u'ü', u'ü'}};
  const QChar i = narrow.value(s.lastVowel);
  const QString d = s.endsVoiceless ? u"t"_s : u"d"_s;
  switch (c) {
    case TurkishCase::genitive: return (s.endsInVowel ? u"n"_s : QString()) + i + u'n';
    case TurkishCase::accusative: return (s.endsInVowel ? u"y"_s : QString()) + i;
    case TurkishCase::dative: return (s.endsInVowel ? u"y"_s : QString()) + a;
    case TurkishCase::locative: return d + a;
    case TurkishCase::ablative: return d + a + u'n';
    case TurkishCase::instrumental: return (s.endsInVowel ? u"y"_s : QString()) + u'l' + a;
  }
  return {};
}

}  // namespace

QString withTurkishCase(const QString& name, TurkishCase c) {
  const std::optional<Sound> s = soundOf(name);
  // Nothing to say (an emoji, a sign): the front vowel reads least oddly after it.
  return name + u'\'' + ending(s.value_or(Sound{u'e', false, false}), c);
}

std::optional<QString> turkishEndingFor(const QString& name, const QString& written) {
  // The longest case ending first: "dan" before "da", "nın" before "ın".
  static const QRegularExpression shapes(QStringLiteral(
      "^(?:(?<abl>[dt][ae]n)|(?<loc>[dt][ae])|(?<ins>y?l[ae])|(?<gen>n?[ıiuü]n)|(?<dat>y?[ae])|(?<acc>y?[ıiuü]))"));
  const QRegularExpressionMatch m = shapes.match(written);
  if (!m.hasMatch()) return std::nullopt;
  const std::optional<Sound> s = soundOf(name);
  if (!s) return std::nullopt;
  static const std::pair<const char*, TurkishCase> kinds[]{
      {"abl", TurkishCase::ablative}, {"loc", TurkishCase::locative}, {"ins", TurkishCase::instrumental},
      {"gen", TurkishCase::genitive}, {"dat", TurkishCase::dative},   {"acc", TurkishCase::accusative}};
  for (const auto& [group, kind] : kinds)
    if (m.capturedLength(QString::fromLatin1(group)) > 0) return ending(*s, kind) + written.mid(m.capturedLength(0));
  return std::nullopt;
}

}  // namespace pellavo
