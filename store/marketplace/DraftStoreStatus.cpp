/*
 * Works out where a draft stands and puts that state into words. draftStoreStatus() goes through
 * its sources in a fixed order, from an upload in progress through the account's own items to the
 * local publication record, and the first that decides gives the state. The remaining methods map
 * that state to texts, a filter group and a step, without asking the store again. Where the update
 * flag is set, an earlier version is already published, and the texts for waiting, in review and
 * rejected say so.
 */
#include "store/marketplace/DraftStoreStatus.h"

#include "store/client/StoreCenter.h"
#include "support/Localized.h"

namespace pellavo {

// The switch names each case and has no default, so compilers that check enum switches can point
// out a case added later. The empty return after it covers values outside the enum.
QString DraftStoreStatus::title() const {
  switch (case_) {
    case Case::withdrawn: return localized("Gönderim geri çekildi");
    case Case::waiting: return update_ ? localized("Güncelleme onay bekliyor") : localized("Onay bekliyor");
    case Case::inReview: return update_ ? localized("Güncelleme inceleniyor") : localized("İnceleniyor");
    case Case::rejected: return update_ ? localized("Güncelleme reddedildi") : localized("Reddedildi");
    case Case::live: return localized("Mağazada yayında");
    case Case::liveChanged: return localized("Yayında · değişiklikler gönderilmedi");
    case Case::notSent: return localized("Mağazaya gönderilmedi");
    case Case::sending: return localized("Gönderiliyor");
  }
  return {};
}

QString DraftStoreStatus::explanation() const {
  switch (case_) {
    case Case::withdrawn: return localized("Gönderimi geri çektin. Hazır olunca yeniden gönderebilirsin.");
    case Case::waiting:
      return update_ ? localized("Yeni sürüm sırada; onaylanana kadar mağazada eski sürüm kalır.")
                     : localized("Gönderildi, inceleme sırasında. Onaylanınca mağazada yayına girer.");
    case Case::inReview:
      return update_ ? localized("Pellavo ekibi yeni sürümü inceliyor; o sırada eski sürüm yayında.")
                     : localized("Pellavo ekibi şu an inceliyor.");
    case Case::rejected:
      return update_ ? localized("Yayındaki sürüm yerinde. Gerekçeye göre düzeltip yeniden gönder.")
                     : localized("Gerekçeye göre düzeltip yeniden gönder.");
    case Case::live: return localized("Herkes edinebilir. Taslağı değiştirirsen buradan güncelleme gönderirsin.");
    case Case::liveChanged:
      return localized(
          "Taslak, gönderdiğin sürümden sonra değişti. Güncellemeyi gönderene kadar mağazada eski sürüm kalır.");
    case Case::notSent: return localized("Gönderince Pellavo ekibi inceler; onaylanınca mağazada herkes edinebilir.");
    case Case::sending: return localized("Önizleme videoları çiziliyor ve paket yükleniyor…");
  }
  return {};
}

std::optional<QString> DraftStoreStatus::version() const {
  // notSent and sending carry no version from their factories. An empty version is also reported
  // as none, so the band hides its pill instead of drawing an empty one.
  if (case_ == Case::notSent || case_ == Case::sending || version_.isEmpty()) return std::nullopt;
  return version_;
}

std::optional<QString> DraftStoreStatus::rejectionReason() const {
  // The white space test decides whether there is a reason, but the text is returned untrimmed: "
  // Ses  " comes back with its spaces.
  if (case_ != Case::rejected || !reason_ || reason_->trimmed().isEmpty()) return std::nullopt;
  return reason_;
}

// Groups are coarser than steps. Sending still counts as not sent here, although currentStep()
// already puts it on step 1.
DraftStoreStatus::Group DraftStoreStatus::group() const {
  switch (case_) {
    case Case::waiting:
    case Case::inReview: return Group::pending;
    case Case::live:
    case Case::liveChanged: return Group::live;
    case Case::rejected: return Group::rejected;
    case Case::withdrawn:
    case Case::notSent:
    case Case::sending: return Group::notSent;
  }
  return Group::notSent;
}

QString DraftStoreStatus::groupTitle(Group group) {
  switch (group) {
    case Group::notSent: return localized("Gönderilmedi");
    case Group::pending: return localized("Onay bekliyor");
    case Group::live: return localized("Yayında");
    case Group::rejected: return localized("Reddedildi");
  }
  return {};
}

// The result is an index into stepLabels(), and the step row compares it with 0 to 3. A withdrawn
// draft goes back to the start, while a rejected one stays at the review step.
int DraftStoreStatus::currentStep() const {
  switch (case_) {
    case Case::notSent:
    case Case::withdrawn: return 0;
    case Case::sending:
    case Case::waiting: return 1;
    case Case::inReview:
    case Case::rejected: return 2;
    case Case::live:
    case Case::liveChanged: return 3;
  }
  return 0;
}

QStringList DraftStoreStatus::stepLabels() {
  return {localized("Taslak"), localized("Gönderildi"), localized("İnceleniyor"), localized("Yayında")};
}

DraftStoreStatus draftStoreStatus(const StoreCenter& store, const KitLibrary::Package& package) {
  const QString& id = package.manifest.id;
  // An upload in progress comes first; otherwise a draft being sent again after a refusal would
  // still read as rejected.
  if (store.busy().contains(StoreCenter::draftKey(id))) return DraftStoreStatus::sending();
  const auto mine = store.mineBySource().constFind(id);
  if (mine != store.mineBySource().constEnd()) {
    // A published listing under an open review means the review is about an update, so this value
    // becomes the update flag.
    const bool published = mine->status == QLatin1String("published");
    if (const auto& review = mine->review) {
      const QString& s = review->status;
      if (s == QLatin1String("waiting")) return DraftStoreStatus::waiting(review->version, published);
      if (s == QLatin1String("in_review")) return DraftStoreStatus::inReview(review->version, published);
      if (s == QLatin1String("rejected")) return DraftStoreStatus::rejected(review->version, review->reason, published);
      // A withdrawn update leaves the published version in place, so it is not reported here. That
      // review, like an approved one, falls through to the listing: listing 1.0.0 with a withdrawn
      // 1.0.1 gives live 1.0.0.
      if (s == QLatin1String("withdrawn") && !published) return DraftStoreStatus::withdrawn(review->version);
    }
    // With no review that decided the state, the listing's own refusal counts, and there is no
    // reason to pass on.
    if (mine->status == QLatin1String("rejected")) return DraftStoreStatus::rejected(mine->version, std::nullopt, false);
    if (published) {
      // The draft is compared with what was sent only at this point, since no earlier result
      // depends on it.
      const auto state = store.draftState(package);
      if (std::holds_alternative<store::draft::Changed>(state)) return DraftStoreStatus::liveChanged(mine->version);
      return DraftStoreStatus::live(mine->version);
    }
  }
  // Reached when the account has no item for this draft, or has one whose status and review
  // settled nothing. A local record shows that the draft was sent, so it counts as waiting for a
  // first approval.
  const auto record = store.published().find(id);
  if (record != store.published().end()) return DraftStoreStatus::waiting(record->second.version, false);
  return DraftStoreStatus::notSent();
}

}  // namespace pellavo
