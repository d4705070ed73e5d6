/*
 * Turns genres, engines and candidates to and from their stored text, fills the chat signals of a
 * recording and cuts its transcript into sentences. Chat items enter through fillChats, which
 * writes one full set of lists and one reduced set for use off the machine; mergingOffDevice later
 * puts the reduced set in place of the full one. The timed words go through sentences, whose
 * output findOnDevice scores and joins into windows, with lengthRange and wantedCount limiting how
 * long and how many they are. Apart from constant tables nothing is kept between calls.
 */
#include "shorts/finder/ShortFinder.h"

#include "output/takes/TakeFormat.h"
#include "support/Localized.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace pellavo::shorts {

namespace {

// One row of names per genre. raw and prompt are decoded as Latin-1, so they have to stay plain
// ASCII; title goes through localized instead and may hold Turkish letters.
struct GenreName {
  ShortGenre genre;
  const char* raw;
  const char* prompt;
  const char* title;
};
// Raw texts are the case names; "auto" is a keyword in C++, hence the underscore.
constexpr GenreName kGenres[] = {
    {ShortGenre::auto_, "auto", nullptr, "Otomatik"},
    {ShortGenre::tutorial, "tutorial", "tutorial / education", "Eğitim"},
    {ShortGenre::talk, "talk", "podcast / interview / talk", "Sohbet ve podcast"},
    {ShortGenre::gaming, "gaming", "gaming stream", "Oyun"},
    {ShortGenre::chatting, "chatting", "just chatting / IRL stream", "Sohbet yayını"},
    {ShortGenre::vlog, "vlog", "vlog / review", "Vlog ve inceleme"},
};

// The enum value is the row index, so kGenres must keep the declaration order of ShortGenre: talk
// has the value 2 and finds the third row. A new genre needs its row at the matching position.
const GenreName& genreName(ShortGenre g) { return kGenres[static_cast<size_t>(g)]; }

// A title or an initial before a name ("Mr. John", "Dr. Ayşe", "J. Smith")
// carries a dot that ends no sentence: a short cut there stops mid-name.
bool abbreviation(const QString& word) {
  // Entries are lower case and without the dot, because the word is compared after both have been
  // removed from it.
  static const QStringList known{QStringLiteral("mr"),   QStringLiteral("mrs"), QStringLiteral("ms"),
                                 QStringLiteral("dr"),   QStringLiteral("prof"), QStringLiteral("st"),
                                 QStringLiteral("jr"),   QStringLiteral("sr"),  QStringLiteral("vs"),
                                 QStringLiteral("av"),   QStringLiteral("sn"),  QStringLiteral("doç"),
                                 QStringLiteral("yrd"),  QStringLiteral("op")};
  QString stem = word;
  // Relies on the caller having seen a final dot; whatever the last character is, it goes. The
  // loop below then strips opening punctuation, so "(Dr." is looked up as "dr".
  stem.chop(1);
  while (!stem.isEmpty() && !stem.front().isLetterOrNumber()) stem.remove(0, 1);
  // Tested before lower-casing, since the capital is what marks an initial: "J." counts as one,
  // "j." does not.
  if (stem.size() == 1 && stem.front().isUpper()) return true;
  return known.contains(stem.toLower());
}

bool endsSentence(const QString& word) {
  const QString w = word.trimmed();
  // Two or more dots skip the abbreviation test: "Dr." leaves the sentence open, while "Dr..."
  // ends it.
  if (w.endsWith(QLatin1Char('.')) && !w.endsWith(QStringLiteral("..")) && abbreviation(w)) return false;
  return w.endsWith(QLatin1Char('.')) || w.endsWith(QLatin1Char('!')) || w.endsWith(QLatin1Char('?')) ||
         w.endsWith(QChar(0x2026));
}

QJsonArray strings(const QStringList& list) { return QJsonArray::fromStringList(list); }

// Anything other than an array gives an empty list, and entries that are not strings are dropped,
// not turned into empty ones.
QStringList stringList(const QJsonValue& v) {
  QStringList out;
  for (const QJsonValue& e : v.toArray())
    if (e.isString()) out << e.toString();
  return out;
}

// None for a missing key, a value of another type (the string "12" is no number here) or a number
// that is not finite, so callers can tell absence from a real 0.
std::optional<double> optNumber(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isDouble() || !std::isfinite(v.toDouble())) return std::nullopt;
  return v.toDouble();
}

}  // namespace

const std::vector<ShortGenre>& allShortGenres() {
  static const std::vector<ShortGenre> all{ShortGenre::auto_, ShortGenre::tutorial, ShortGenre::talk,
                                           ShortGenre::gaming, ShortGenre::chatting, ShortGenre::vlog};
  return all;
}

QString toString(ShortGenre genre) { return QString::fromLatin1(genreName(genre).raw); }

// The match is exact, case included: "talk" is found, "Talk" gives none.
std::optional<ShortGenre> shortGenreFromString(const QString& text) {
  for (const GenreName& g : kGenres)
    if (text == QLatin1String(g.raw)) return g.genre;
  return std::nullopt;
}

// The null in the table becomes none here, so a caller has to handle auto_ apart and cannot print
// an empty label by accident.
std::optional<QString> promptText(ShortGenre genre) {
  const char* p = genreName(genre).prompt;
  if (!p) return std::nullopt;
  return QString::fromLatin1(p);
}

QString title(ShortGenre genre) { return localized(genreName(genre).title); }

QString toString(ShortEngine engine) {
  switch (engine) {
    case ShortEngine::claude: return QStringLiteral("claude");
    case ShortEngine::codex: return QStringLiteral("codex");
    case ShortEngine::device: return QStringLiteral("device");
  }
  // Reached only by a value outside the enum. Leaving out a default case lets the compiler warn
  // when a new engine has no name above.
  return {};
}

// Compares against toString, so both directions share one spelling. A new engine must also join
// this list, or its text will not be read back.
std::optional<ShortEngine> shortEngineFromString(const QString& text) {
  for (ShortEngine e : {ShortEngine::claude, ShortEngine::codex, ShortEngine::device})
    if (toString(e) == text) return e;
  return std::nullopt;
}

QString formatShortTime(double seconds) {
  // Rounded to the tenth before the split: 59.96 s is "01:00.0", not "00:60.0".
  const double tenths = std::round(seconds * 10) / 10;
  // Worked through for 125.46: tenths is 125.5, minutes 2 and rest 5.5, which prints as "02:05.5".
  const double minutes = std::trunc(tenths / 60);
  // For a negative time the minutes already carry the sign, and abs keeps a second one out of the
  // seconds: -65 prints as "-1:05.0".
  const double rest = std::abs(tenths - minutes * 60);
  return QString::asprintf("%02d:%04.1f", static_cast<int>(minutes), rest);
}

std::vector<std::pair<double, double>> ShortFinder::Candidate::pieceRanges() const {
  std::vector<std::pair<double, double>> out;
  if (segments)
    for (const std::vector<double>& s : *segments)
      if (s.size() == 2 && s[1] > s[0]) out.emplace_back(s[0], s[1]);
  // With segments {5, 9} and {12, 11} the result is 5 to 9 alone; with just {12, 11} the
  // candidate's own range takes over. Segments keep their stored order and are not merged.
  if (out.empty()) out.emplace_back(start, end);
  return out;
}

QStringList ShortFinder::Candidate::signalSummary() const {
  // Missing flags and missing subscores are treated like empty ones, so a candidate without
  // evidence gives an empty summary.
  const QStringList f = flags.value_or(QStringList{});
  const std::vector<int> sub = subscores.value_or(std::vector<int>{});
  QStringList out;
  if (f.contains(QStringLiteral("moment"))) out << localized("Efekt tetiklendi");
  if (f.contains(QStringLiteral("support"))) out << localized("Destek geldi");
  if (f.contains(QStringLiteral("chat"))) out << localized("Sohbet hızlandı");
  if (f.contains(QStringLiteral("loud"))) out << localized("Ses yükseldi");
  // Subscores are read by position, 0 for the hook and 3 for the value, hence the size checks.
  // Candidates from findOnDevice carry none, so these two names do not appear for them.
  if (!sub.empty() && sub[0] >= 4) out << localized("Güçlü açılış");
  if (sub.size() >= 4 && sub[3] >= 4) out << localized("Değerli içerik");
  if (f.contains(QStringLiteral("query"))) out << localized("Aranan konu");
  return out;
}

QJsonObject ShortFinder::Candidate::toJson() const {
  QJsonObject o{{QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper()},
                {QStringLiteral("start"), start},
                {QStringLiteral("end"), end},
                {QStringLiteral("text"), text},
                {QStringLiteral("signal"), signal},
                {QStringLiteral("title"), title},
                {QStringLiteral("hookLine"), hookLine},
                {QStringLiteral("why"), why},
                {QStringLiteral("kind"), kind},
                {QStringLiteral("postText"), postText},
                {QStringLiteral("hashtags"), strings(hashtags)},
                {QStringLiteral("keywords"), strings(keywords)},
                {QStringLiteral("score"), score}};
  // Optional fields are written only when set. That keeps "not set" and "set but empty" apart when
  // fromJson reads the object back.
  if (subscores) {
    QJsonArray a;
    for (int v : *subscores) a.append(v);
    o.insert(QStringLiteral("subscores"), a);
  }
  if (segments) {
    QJsonArray a;
    for (const std::vector<double>& s : *segments) {
      QJsonArray pair;
      for (double v : s) pair.append(v);
      a.append(pair);
    }
    o.insert(QStringLiteral("segments"), a);
  }
  if (coldStart) o.insert(QStringLiteral("coldStart"), *coldStart);
  if (coldEnd) o.insert(QStringLiteral("coldEnd"), *coldEnd);
  if (flags) o.insert(QStringLiteral("flags"), strings(*flags));
  return o;
}

std::optional<ShortFinder::Candidate> ShortFinder::Candidate::fromJson(const QJsonObject& o) {
  Candidate c;
  c.id = QUuid::fromString(o.value(QStringLiteral("id")).toString());
  const std::optional<double> start = optNumber(o, "start"), end = optNumber(o, "end");
  // Only these three are required, and an id that does not parse counts as missing. All other
  // fields fall back to empty, 0 or none.
  if (c.id.isNull() || !start || !end) return std::nullopt;
  c.start = *start;
  c.end = *end;
  c.text = o.value(QStringLiteral("text")).toString();
  c.signal = optNumber(o, "signal").value_or(0);
  c.title = o.value(QStringLiteral("title")).toString();
  c.hookLine = o.value(QStringLiteral("hookLine")).toString();
  c.why = o.value(QStringLiteral("why")).toString();
  c.kind = o.value(QStringLiteral("kind")).toString();
  c.postText = o.value(QStringLiteral("postText")).toString();
  c.hashtags = stringList(o.value(QStringLiteral("hashtags")));
  c.keywords = stringList(o.value(QStringLiteral("keywords")));
  // toInt takes whole numbers only: 87 is kept, while 87.5 or a string becomes 0.
  c.score = o.value(QStringLiteral("score")).toInt();
  if (o.value(QStringLiteral("subscores")).isArray()) {
    std::vector<int> sub;
    for (const QJsonValue& v : o.value(QStringLiteral("subscores")).toArray()) sub.push_back(v.toInt());
    c.subscores = sub;
  }
  if (o.value(QStringLiteral("segments")).isArray()) {
    std::vector<std::vector<double>> segs;
    for (const QJsonValue& s : o.value(QStringLiteral("segments")).toArray()) {
      std::vector<double> pair;
      for (const QJsonValue& v : s.toArray())
        if (v.isDouble() && std::isfinite(v.toDouble())) pair.push_back(v.toDouble());
      // A segment that lost a bad number is still stored, only shorter: [3, "x"] becomes {3},
      // which pieceRanges later skips because it does not have two numbers.
      segs.push_back(pair);
    }
    c.segments = segs;
  }
  c.coldStart = optNumber(o, "coldStart");
  c.coldEnd = optNumber(o, "coldEnd");
  if (o.value(QStringLiteral("flags")).isArray()) c.flags = stringList(o.value(QStringLiteral("flags")));
  return c;
}

ShortFinder::Input ShortFinder::Input::mergingOffDevice(const Input& input) {
  // fillChats sets the off-device part even when it ends up empty, so an input that went through
  // it takes the path below. The result has no such part any more, and a second call changes
  // nothing.
  if (!input.offDevice) return input;
  Input out = input;
  out.chats = input.offDevice->chats;
  out.supports = input.offDevice->supports;
  out.chatLog = input.offDevice->chatLog;
  out.supportLog = input.offDevice->supportLog;
  out.offDevice.reset();
  return out;
}

// findOnDevice treats both ends as allowed, so a window of exactly 30 seconds fits short_ as well
// as medium.
std::pair<double, double> ShortFinder::lengthRange(Length length) {
  switch (length) {
    case Length::auto_: return {20, 60};
    case Length::short_: return {12, 30};
    case Length::medium: return {30, 60};
    case Length::long_: return {60, 90};
  }
  return {20, 60};
}

QString ShortFinder::title(Length length) {
  switch (length) {
    case Length::auto_: return localized("Otomatik");
    case Length::short_: return localized("30 sn'ye kadar");
    case Length::medium: return localized("30–60 sn");
    case Length::long_: return localized("60–90 sn");
  }
  return {};
}

void ShortFinder::fillChats(Input& input, const std::vector<TakeFormat::Chat>& items,
                            const std::vector<double>& extraSupports, double clockStart) {
  Input::OffDevice all, off;
  bool youtube = false;
  for (const TakeFormat::Chat& item : items) {
    // Items from before clockStart get a negative time and stay in the lists. extraSupports are
    // not shifted, so they must arrive in take time already.
    const double t = item.at - clockStart;
    const bool fromYouTube = item.platform == QLatin1String("youtube");
    youtube = youtube || fromYouTube;
    // Each item goes into the full lists, and into the reduced ones too unless it came from
    // YouTube. Both are filled by the same loop so their rules cannot differ.
    std::vector<Input::OffDevice*> into{&all};
    if (!fromYouTube) into.push_back(&off);
    const bool isChat = item.kind == QLatin1String("chat");
    // Support is whatever is neither chat nor follow, so a kind added later counts as support
    // until it is excluded here.
    const bool support = !isChat && item.kind != QLatin1String("follow");
    for (Input::OffDevice* list : into) {
      // chats takes items of all kinds, follows and supports included, as a measure of activity;
      // the text logs below are narrower.
      list->chats.push_back({t, item.author});
      if (support) {
        list->supports.push_back(t);
        list->supportLog.push_back({t, item.author, item.kind, item.detail.value_or(QString())});
      }
      // Demo messages still count as activity in chats, but their text stays out of the log.
      if (isChat && !item.demo.value_or(false)) list->chatLog.push_back({t, item.author, item.text});
    }
  }
  // These are bare times, so they get no supportLog line. Being appended at the end, they can
  // leave supports out of time order.
  all.supports.insert(all.supports.end(), extraSupports.begin(), extraSupports.end());
  // Extra support times carry no platform; with YouTube items among them
  // they could be YouTube's, which may not leave the machine.
  if (!youtube) off.supports.insert(off.supports.end(), extraSupports.begin(), extraSupports.end());
  // The four lists are replaced, not extended, so calling this again with new items leaves nothing
  // of the earlier ones.
  input.chats = std::move(all.chats);
  input.supports = std::move(all.supports);
  input.chatLog = std::move(all.chatLog);
  input.supportLog = std::move(all.supportLog);
  input.offDevice = std::move(off);
}

std::vector<ShortFinder::Sentence> ShortFinder::sentences(const std::vector<SilenceCut::Span>& words) {
  struct Heard {
    double start = 0, end = 0;
    QString text;
    bool glue = false;
  };
  std::vector<Heard> heard;
  for (const SilenceCut::Span& w : words) {
    if (!w.text) continue;
    QString text = w.text->trimmed();
    if (!text.isEmpty()) heard.push_back({w.start, w.end, std::move(text), w.glue.value_or(false)});
  }
  // Some recognisers write no punctuation at all. Their pauses are then the
  // only sentence ends there are, and a short may start on one; in a
  // punctuated transcript a pause only breaks a sentence that goes on.
  const bool marked = std::any_of(heard.begin(), heard.end(), [](const Heard& h) { return endsSentence(h.text); });
  // Without a mark or a long pause a sentence would run on for minutes and no
  // short could start or end inside it; past this it ends at its widest gap.
  constexpr double kLongest = 15;

  std::vector<Sentence> out;
  std::vector<Heard> current;
  bool cont = false;
  // Turns the first count words into a sentence and leaves the rest in current. It needs 1 <=
  // count <= current.size(), and it stamps the present value of cont, so callers update cont after
  // the call, for the piece that follows.
  const auto emitFirst = [&](size_t count) {
    Sentence s{current.front().start, current.front().end, QString(), 0, cont};
    for (size_t k = 0; k < count; ++k) {
      if (!s.text.isEmpty() && !current[k].glue) s.text += QLatin1Char(' ');
      s.text += current[k].text;
      // Word times may overlap; the maximum keeps the end from moving back when a later word stops
      // earlier.
      s.end = std::max(s.end, current[k].end);
    }
    s.words = static_cast<int>(count);
    out.push_back(std::move(s));
    current.erase(current.begin(), current.begin() + static_cast<std::ptrdiff_t>(count));
  };
  for (Heard& h : heard) {
    if (!current.empty()) {
      // A pause splits from 0.8 s on, and only after six words or 12 s of speech. A 1 s pause
      // after three quick words is taken as hesitation and the sentence goes on.
      const double lastEnd = current.back().end;
      // Recognisers without punctuation still pause between thoughts; a long
      // sentence is split there so that a short can start or end on it.
      if (h.start - lastEnd >= 0.8 && (current.size() >= 6 || lastEnd - current.front().start >= 12)) {
        emitFirst(current.size());
        cont = marked;
      }
      // Repeats because the words left after a cut can still reach more than 15 s back from the
      // new word. Each round removes at least one word, so it ends, at the latest with current
      // empty.
      while (!current.empty() && h.end - current.front().start > kLongest) {
        size_t cut = current.size();  // the gap before the new word
        double widest = h.start - current.back().end;
        // Searches from the latest gap to the earliest and replaces only on a strictly wider one,
        // so on a tie the later gap wins. With inner gaps of 0.1 and 0.5 s and 0.2 s before the
        // new word, the cut falls at 0.5.
        for (size_t k = current.size() - 1; k >= 1; --k) {
          if (const double gap = current[k].start - current[k - 1].end; gap > widest) widest = gap, cut = k;
        }
        emitFirst(cut);
        cont = marked;
      }
    }
    // Has to be read before h is moved into current, which takes its text away.
    const bool ends = endsSentence(h.text);
    current.push_back(std::move(h));
    if (ends) {
      emitFirst(current.size());
      cont = false;
    }
  }
  // Words after the last mark still form a sentence, so trailing speech is not lost.
  if (!current.empty()) emitFirst(current.size());
  return out;
}

// Negative durations count as 0 and still ask for one short. 150 s gives 1, 151 s gives 2, and
// everything past 3600 s gives 25.
int ShortFinder::wantedCount(double duration) {
  const double n = std::ceil(std::max(0.0, duration) / 150);
  return static_cast<int>(std::clamp(n, 1.0, 25.0));
}

}  // namespace pellavo::shorts
