/*
 * Serves the kit manual by topic name: a fixed table pairs each key with the function that builds
 * its text. A request looks up the key, builds the text under that topic's once_flag on first use,
 * and returns the stored text from then on. The helpers at the top turn the topic files' prose
 * templates into finished text, and the language note, also available by itself, goes into the
 * "start" topic.
 */
#include "kits/overlays/guide/KitDocs.h"
#include "kits/overlays/guide/GuideParts.h"

#include "kits/validation/KitReport.h"
#include "support/Localized.h"

#include <array>
#include <mutex>

namespace pellavo {

namespace guide {

QString versionHeading(const QString& title) {
  return QStringLiteral("# ") + title + QStringLiteral(" (kit version ") + num(kKitFormatVersion) +
         QStringLiteral(")\n\n");
}

QString num(double value) { return kitNumberText(value); }

QString joined(const QStringList& items) { return items.join(QStringLiteral(", ")); }

QString fill(const char* prose, std::initializer_list<std::pair<const char*, QString>> values) {
  QString text = QString::fromUtf8(prose);
  // Replacements run one after another on the same string, so a value inserted early is searched
  // again for the names that follow.
  for (const auto& [name, value] : values)
    text.replace(QStringLiteral("$[") + QString::fromLatin1(name) + QLatin1Char(']'), value);
  return text;
}

}  // namespace guide

namespace {

struct Topic {
  const char* key;
  QString (*build)();
};

QString buildStart() { return guide::startText(KitDocs::languageNote()); }

// The order here is the order topics() reports, and an entry's index also selects its Slot. The
// size is explicit: raise it with each new topic, and lower it on removal, or the last entry would
// hold null pointers.
constexpr std::array<Topic, 16> kTopics{{
    {"start", buildStart},
    {"layers", guide::layersText},
    {"design", guide::designText},
    {"data", guide::dataText},
    {"moments", guide::momentsText},
    {"shaders", guide::shadersText},
    {"transitions", guide::transitionsText},
    {"looks", guide::looksText},
    {"lenses", guide::lensesText},
    {"backgrounds", guide::backgroundsText},
    {"pages", guide::pagesText},
    {"interactions", guide::interactionsText},
    {"3d", guide::threeText},
    {"chats", guide::chatsText},
    {"alerts", guide::alertsText},
    {"package", guide::packageText},
}};

// One slot per topic: its text, built once under its own flag.
struct Slot {
  std::once_flag once;
  QString text;
};

// Process-wide: the topic texts, built once and then only read.
std::array<Slot, kTopics.size()>& topicSlots() {
  static std::array<Slot, kTopics.size()> built;
  return built;
}

const QString& glossary() {
  static const QString text = QString::fromUtf8(
      "Mağaza = Store, Ürettiklerim = My Creations, \"Ekle\" = \"Add\", Ayarlar = Settings, Önizleme = Preview, "
      "Düzenleyici = Editor, Sahneler = Scenes, Anlar = Moments, Geçişler = Transitions, Filtre = Filter, "
      "Mercek = Lens, Arka Plan › Hareketli = Background › Animated, Sayfa Görünümü = Page View, "
      "Canlı Veri = Live Data, Yayın = Stream.");
  return text;
}

}  // namespace

const QStringList& KitDocs::topics() {
  static const QStringList keys = [] {
    QStringList out;
    for (const Topic& topic : kTopics) out << QString::fromLatin1(topic.key);
    return out;
  }();
  return keys;
}

std::optional<QString> KitDocs::text(const QString& topic) {
  for (size_t i = 0; i < kTopics.size(); ++i) {
    if (topic != QLatin1String(kTopics[i].key)) continue;
    Slot& slot = topicSlots()[i];
    // Threads asking for the same topic wait here until its text is ready; other topics are not
    // held up. If build throws, the flag stays unset and the next call tries again. A build
    // function must not request its own topic, as it would wait for itself.
    std::call_once(slot.once, [&] { slot.text = kTopics[i].build(); });
    return slot.text;
  }
  return std::nullopt;
}

QString KitDocs::languageNote() { return languageNote(appLanguage()); }

QString KitDocs::languageNote(const QString& language) {
  // Only exactly "en" selects English; "tr", an empty string or any other code takes the Turkish
  // wording.
  const bool english = language == QLatin1String("en");
  QString note = QStringLiteral("The user's Pellavo is set to ") +
                 (english ? QStringLiteral("English") : QStringLiteral("Turkish")) +
                 QStringLiteral(". These texts name the app's screens in Turkish; when you tell the user where to "
                                "look, use the names of their language");
  note += english ? QStringLiteral(": ")
                  : QStringLiteral(" (Turkish, as written). In English the same places are: ");
  return note + glossary();
}

}  // namespace pellavo
