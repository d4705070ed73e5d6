#include "platforms/webapi/KeyGuide.h"
#include "support/Localized.h"

using namespace Qt::Literals::StringLiterals;

namespace pellavo {

namespace {

const QString kInstagramSite = u"instagram.com"_s;

KeyGuide tiktok() {
  KeyGuide g;
  g.requirement = localized(
      "TikTok bilgisayardan yayını hesap hesap onaylar: 18 yaş, en az 1.000 takipçi ve çoğunlukla oyun "
      "içeriği ister. Sayfada yayın anahtarı seçeneğini görmüyorsan hesabın henüz onaylı değil; başvuru "
      "aynı sayfadan yapılır.");
  g.steps = {localized("TikTok LIVE Center'da bilgisayardan yayın oluştur; başlığı ve konuyu orada gir."),
             localized("Sayfanın verdiği sunucu adresini (Server URL) ve yayın anahtarını (Stream key) kopyala."),
             localized("İkisini aşağıya yapıştır ve yayına başla.")};
  g.page = KeyGuide::Page{localized("TikTok LIVE Center'ı Aç"), QUrl(u"https://livecenter.tiktok.com/producer"_s)};
  g.serverHint = u"rtmp://…tiktokcdn.com/…"_s;
  g.perStream = true;
  g.keyNote = localized("TikTok her yayın için yeni bir adres ve anahtar verir. Her yayından önce ikisini de yenile.");
  g.formatNote = localized("Dikey gider: 1080 × 1920, 6 Mbit/sn. Yatay görüntü TikTok'ta üstü altı boş görünür.");
  return g;
}

KeyGuide instagram() {
  KeyGuide g;
  g.requirement = localized("Herkese açık, profesyonel ve en az 1.000 takipçili bir Instagram hesabı gerekir.");
  g.steps = {
      localized("%@'da Oluştur › Canlı video › Yayın yazılımı yolunu aç ve başlığı gir.", kInstagramSite),
      localized("Sunucu adresini ve yayın anahtarını kopyala. Adres hesaba göre değişir; kendi sayfandakini kullan."),
      localized("İkisini aşağıya yapıştır ve yayına başla.")};
  g.page = KeyGuide::Page{localized("Instagram'ı Aç"), QUrl(u"https://www.instagram.com/"_s)};
  g.serverHint = u"rtmps://…fbcdn.net:443/rtmp/"_s;
  g.keyNote = localized("Instagram'da kalıcı anahtar seçersen bir kez girmen yeter.");
  g.afterStart = localized("Önizleme %@'da görününce orada \"Canlı Yayına Geç\"e bas.", kInstagramSite);
  g.beforeEnd =
      localized("Önce Instagram'da yayını bitir. Yalnız burada bitirirsen son kare birkaç dakika donuk kalır.");
  g.limitMinutes = 60;
  g.formatNote = localized(
      "Dikey gider: 720 × 1280, 4 Mbit/sn. Instagram yatay görüntüyü kırpar ve yazılımdan gelen yayını "
      "1 saatte bitirir.");
  return g;
}

KeyGuide facebook() {
  KeyGuide g;
  g.requirement =
      localized("Hesabın en az 60 günlük olmalı; Sayfa ya da profesyonel profilde en az 100 takipçi gerekir.");
  g.steps = {
      localized("Facebook Live Producer'da \"Yayın yazılımı\"nı seç. Profilin, Sayfan ya da bir Grup için aynı yol."),
      localized("\"Kalıcı yayın anahtarı kullan\"ı işaretle ve anahtarı kopyala."),
      localized("Anahtarı aşağıya yapıştır ve yayına başla.")};
  g.page = KeyGuide::Page{localized("Live Producer'ı Aç"), QUrl(u"https://www.facebook.com/live/producer"_s)};
  g.serverHint = u"rtmps://live-api-s.facebook.com:443/rtmp/"_s;
  g.server = g.serverHint;
  g.keyNote = localized("Kalıcı anahtarı bir kez girmen yeter. Kalıcı değilse her yayında yenisi gerekir.");
  g.afterStart = localized("Önizleme Live Producer'da görününce orada \"Canlı Yayına Geç\"e bas.");
  g.limitMinutes = 480;
  g.formatNote = localized(
      "Yatay önerilir: 1080p, 6 Mbit/sn, en çok 8 saat. Facebook canlı yayın kayıtlarını 30 gün sonra "
      "siler; kalıcı bir kopya için yayını bilgisayara da kaydet.");
  return g;
}

KeyGuide linkedin() {
  KeyGuide g;
  g.requirement = localized(
      "150'den fazla takipçi ya da bağlantı ve en az 30 günlük hesap gerekir. LinkedIn'de her canlı yayın "
      "önceden oluşturulmuş bir etkinliktir; etkinlik birkaç dakika sonrasına da planlanabilir.");
  g.steps = {localized("LinkedIn'de LinkedIn Live türünde bir etkinlik oluştur."),
             localized("Etkinliğin yönetim sayfasında Media Studio'yu aç, anahtar türünü seç ve \"Anahtar al\"a bas."),
             localized("Sunucu adresini ve yayın anahtarını aşağıya yapıştır ve yayına başla.")};
  g.page = KeyGuide::Page{localized("LinkedIn'in Yönergesi"),
                          QUrl(u"https://www.linkedin.com/help/linkedin/answer/128901"_s)};
  g.serverHint = u"rtmps://…linkedin.com:443/…"_s;
  g.perStream = true;
  g.keyNote = localized("Üyelere her etkinlik için yeni anahtar verilir; kalıcı anahtar yalnız Sayfalarda var.");
  g.afterStart = localized("Önizleme Media Studio'da görününce orada \"Canlı Yayına Geç\"e bas.");
  g.beforeEnd = localized("Önce Media Studio'da \"Canlıyı Bitir\"e bas, sonra burada bitir.");
  g.limitMinutes = 240;
  g.formatNote = localized(
      "Yalnız yatay gider: 1080p, 30 kare, 6 Mbit/sn, en çok 4 saat. Yayına planlanan saatten 15 dakika "
      "önce girilebilir.");
  return g;
}

KeyGuide telegram() {
  KeyGuide g;
  g.requirement =
      localized("Yöneticisi olduğun bir kanalda ya da grupta, ya da kendi canlı hikâyende yayın açabilirsin.");
  g.steps = {localized("Telegram'da kanalını ya da grubunu aç ve \"Canlı Yayın Başlat\"ı seç."),
             localized("Şununla Yayınla (Stream With…) seçeneğinde sunucu adresini ve yayın anahtarını kopyala."),
             localized("İkisini aşağıya yapıştır ve yayına başla; ardından Telegram'da yayını başlat.")};
  g.serverHint = u"rtmps://dc4-1.rtmp.t.me/s/"_s;
  g.keyNote = localized("Anahtar sen sıfırlayana kadar aynı kalır.");
  g.afterStart = localized("Telegram'da yayını başlatmadıysan şimdi başlat.");
  g.formatNote = localized("Kanal ve gruplarda yatay, canlı hikâyede dikey uygundur.");
  return g;
}

KeyGuide rumble() {
  KeyGuide g;
  g.requirement = localized("Rumble hesabınla bilgisayardan yayın açabilirsin; hesap doğrulaması istenebilir.");
  g.steps = {localized("Rumble'da Go Live'ı aç; başlığı ve kategoriyi orada gir."),
             localized("Sunucu adresini ve yayın anahtarını kopyala. Sabit anahtar seçersen her yayında aynı kalır."),
             localized("İkisini aşağıya yapıştır ve yayına başla.")};
  g.page = KeyGuide::Page{localized("Rumble'ı Aç"), QUrl(u"https://rumble.com/"_s)};
  g.serverHint = u"rtmp://…rumble.com/live/"_s;
  g.keyNote = localized("Sabit anahtarı bir kez girmen yeter.");
  g.formatNote = localized("Yatay gider: 1080p, 6 Mbit/sn.");
  return g;
}

}  // namespace

std::optional<KeyGuide> keyGuide(Platform platform) {
  switch (platform) {
    case Platform::tiktok:
      return tiktok();
    case Platform::instagram:
      return instagram();
    case Platform::facebook:
      return facebook();
    case Platform::linkedin:
      return linkedin();
    case Platform::telegram:
      return telegram();
    case Platform::rumble:
      return rumble();
    case Platform::youtube:
    case Platform::twitch:
    case Platform::kick:
    case Platform::x:
    case Platform::custom:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace pellavo
