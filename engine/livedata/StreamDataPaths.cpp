/*
 * Holds the fixed catalogue of "yayin." paths that links each path to the name people see. A row
 * stores a function for its name instead of a text, because a constant table is built before any
 * language is known and the name must follow the interface language at each call. Rows differing
 * only in platform or guest slot share one catalogue text and pass the difference in: "Takipçi ›
 * %@" with Twitch or Kick. The first twenty rows carry a guide line and the flag for kits; the
 * fourteen after them have an empty line and false.
 */
#include "engine/livedata/StreamDataPaths.h"

#include "support/Localized.h"

namespace pellavo {

using namespace Qt::StringLiterals;

namespace {

// A package is installed on other people's computers: the guide names only
// the paths every studio fills the same way, whatever platforms it streams to.
constexpr StreamDataPath kPaths[] = {
    {"yayin.izleyici.toplam", [] { return localized("İzleyici › Toplam"); }, "viewers right now, all platforms", true},
    {"yayin.izlenme.toplam", [] { return localized("İzlenme › Toplam"); }, "total views of this stream", true},
    {"yayin.takipci.twitch", [] { return localized("Takipçi › %@", u"Twitch"_s); }, "Twitch followers", true},
    {"yayin.takipci.kick", [] { return localized("Takipçi › %@", u"Kick"_s); }, "Kick followers", true},
    {"yayin.abone.youtube", [] { return localized("Abone › %@", u"YouTube"_s); }, "YouTube subscribers", true},
    {"yayin.abone.twitch", [] { return localized("Abone › %@", u"Twitch"_s); }, "Twitch subscribers", true},
    {"yayin.abone.kick", [] { return localized("Abone › %@", u"Kick"_s); }, "Kick subscribers", true},
    {"yayin.abone.toplam", [] { return localized("Abone › Toplam"); }, "subscribers, all platforms", true},
    {"yayin.baslik", [] { return localized("Yayın başlığı"); }, "stream title", true},
    {"yayin.sure", [] { return localized("Yayın süresi"); }, "time on air", true},
    {"yayin.canli", [] { return localized("Yayında mı"); }, "on air or not", true},
    {"yayin.altyazi", [] { return localized("Altyazı"); }, "the sentence just spoken (live captions)", true},
    {"yayin.altyazi.ceviri", [] { return localized("Altyazı › Çeviri"); }, "its translation", true},
    {"yayin.sohbet.yazar", [] { return localized("Sohbet › Yazar"); }, "author of the highlighted chat message", true},
    {"yayin.sohbet.mesaj", [] { return localized("Sohbet › Mesaj"); }, "the highlighted chat message", true},
    {"yayin.son.takipci", [] { return localized("Son takipçi"); }, "latest follower", true},
    {"yayin.son.abone", [] { return localized("Son abone"); }, "latest subscriber", true},
    {"yayin.konuk.1.ad", [] { return localized("Konuk %@ › Ad", u"1"_s); },
     "name of the guest in guest slot 1 (2, 3, 4 likewise; empty when nobody is on air there)", true},
    {"yayin.konuk.1.kullanici", [] { return localized("Konuk %@ › Kullanıcı adı", u"1"_s); },
     "that guest's @handle, may be empty", true},
    {"yayin.konuk.sayi", [] { return localized("Konuk › Sayı"); }, "how many guests are on air", true},

    {"yayin.izleyici.youtube", [] { return localized("İzleyici › %@", u"YouTube"_s); }, "", false},
    {"yayin.izleyici.twitch", [] { return localized("İzleyici › %@", u"Twitch"_s); }, "", false},
    {"yayin.izleyici.kick", [] { return localized("İzleyici › %@", u"Kick"_s); }, "", false},
    {"yayin.izleyici.x", [] { return localized("İzleyici › %@", u"X"_s); }, "", false},
    {"yayin.izlenme.youtube", [] { return localized("İzlenme › %@", u"YouTube"_s); }, "", false},
    {"yayin.izlenme.twitch", [] { return localized("İzlenme › %@", u"Twitch"_s); }, "", false},
    {"yayin.izlenme.kick", [] { return localized("İzlenme › %@", u"Kick"_s); }, "", false},
    {"yayin.izlenme.x", [] { return localized("İzlenme › %@", u"X"_s); }, "", false},
    {"yayin.konuk.2.ad", [] { return localized("Konuk %@ › Ad", u"2"_s); }, "", false},
    {"yayin.konuk.2.kullanici", [] { return localized("Konuk %@ › Kullanıcı adı", u"2"_s); }, "", false},
    {"yayin.konuk.3.ad", [] { return localized("Konuk %@ › Ad", u"3"_s); }, "", false},
    {"yayin.konuk.3.kullanici", [] { return localized("Konuk %@ › Kullanıcı adı", u"3"_s); }, "", false},
    {"yayin.konuk.4.ad", [] { return localized("Konuk %@ › Ad", u"4"_s); }, "", false},
    {"yayin.konuk.4.kullanici", [] { return localized("Konuk %@ › Kullanıcı adı", u"4"_s); }, "", false},
};

}  // namespace

// The span views the static table, so it stays valid for the whole run and nothing is copied; its
// length comes from the array, so a new row needs no count here. Callers see the rows in table
// order, which is why a path for kits belongs in the first block. Two rows must never give the
// same shown name in one language, because a name in a token is turned back into its path: "Abone
// › Toplam" and "İzleyici › Toplam" differ only in their first word. Paths and descriptions are
// plain C strings and never null.
std::span<const StreamDataPath> streamDataPaths() { return kPaths; }

}  // namespace pellavo
