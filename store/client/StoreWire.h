#pragma once
// The values the store service sends and the two small record files the
// store client keeps, read strictly: a required member that is missing, null
// or of another kind, and an optional one of another kind, make the whole
// reply unreadable. Only a collection's English texts and a category's
// leading items are read leniently. Plain values, compared whole.

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace pellavo::store {

struct Creator {
  std::optional<QString> id;
  std::optional<QString> slug;
  QString name;
  std::optional<QString> handle;
  std::optional<bool> official;
  std::optional<QString> avatar;
  bool operator==(const Creator&) const = default;

  // The name, else "@" and the handle (even an empty one), else "Adsız yaratıcı".
  QString displayName() const;
};

struct Rating {
  double average = 0;
  int64_t count = 0;
  bool operator==(const Rating&) const = default;
};

struct ReviewState {
  QString submission;
  QString status;  // "waiting", "in_review", "rejected", "withdrawn"
  QString version;
  std::optional<QString> reason;
  bool operator==(const ReviewState&) const = default;
};

struct Content {
  QString type;
  QString path;  // identity
  QString title;
  std::optional<int64_t> cameras;
  std::optional<int64_t> screens;
  std::optional<QStringList> on;
  std::optional<QString> preview;
  std::optional<QString> previewVertical;
  std::optional<QString> previewVideo;
  bool operator==(const Content&) const = default;
};

struct Item {
  QString id;
  QString slug;
  QString kind;
  QString title;
  QString summary;
  QStringList tags;
  int64_t priceCents = 0;
  QString currency;
  QString status;
  QString version;
  int64_t kit = 1;
  QStringList features;
  Creator creator;
  std::vector<Content> contents;
  QString cover;
  std::optional<QString> video;
  QString sha256;
  int64_t bytes = 0;
  int64_t acquisitions = 0;
  bool owned = false;
  bool mine = false;
  std::optional<QString> sourceId;
  std::optional<Rating> rating;
  std::optional<bool> editorsChoice;
  std::optional<QString> editorsNote;
  std::optional<QString> releaseNotes;
  std::optional<QString> category;
  std::optional<QString> updatedAt;
  std::optional<ReviewState> review;
  bool operator==(const Item&) const = default;
};

struct Collection {
  QString id;
  QString slug;
  QString kind;
  QString title;     // in the application's language
  QString subtitle;  // empty when absent
  std::vector<Item> items;
  bool operator==(const Collection&) const = default;
};

struct Home {
  std::vector<Collection> hero;
  std::vector<Item> editorsChoice;
  std::vector<Item> trending;
  std::vector<Item> topRated;
  std::vector<Item> fresh;  // "new" on the wire
  std::vector<Collection> rows;
  bool operator==(const Home&) const = default;

  // Every item of the page in its reading order: hero collections, picks,
  // trending, top rated, new, rows. Duplicates stay.
  std::vector<const Item*> allItems() const;
};

struct Category {
  QString id;
  std::optional<QString> kind;
  QString title;
  int64_t count = 0;
  std::optional<bool> soon;
  std::optional<std::vector<Item>> top;
  bool operator==(const Category&) const = default;
};

struct Review {
  QString id;
  int64_t rating = 0;
  QString title;
  QString body;
  QString version;
  QString author;
  std::optional<QString> avatar;
  std::optional<bool> mine;
  std::optional<QString> reply;
  QString updatedAt;
  bool operator==(const Review&) const = default;
};

struct Reviews {
  double average = 0;
  int64_t count = 0;
  std::vector<int64_t> histogram;  // index 0: one star
  std::vector<Review> reviews;
  bool more = false;
  std::optional<Review> mine;
  bool canRate = false;
  bool operator==(const Reviews&) const = default;
};

struct Published {
  QString item;
  QString slug;
  QString version;
  QString digest;
  QString owner;
  QString at;
  bool operator==(const Published&) const = default;
};

namespace draft {
struct Live { Published record; bool operator==(const Live&) const = default; };
struct Changed { Published record; bool operator==(const Changed&) const = default; };
struct Unpublished { bool operator==(const Unpublished&) const = default; };
}  // namespace draft
using DraftState = std::variant<draft::Live, draft::Changed, draft::Unpublished>;

namespace phase {
struct Failed { QString message; bool operator==(const Failed&) const = default; };
struct Idle { bool operator==(const Idle&) const = default; };
struct Loading { bool operator==(const Loading&) const = default; };
struct Ready { bool operator==(const Ready&) const = default; };
struct Closed { bool operator==(const Closed&) const = default; };
}  // namespace phase
using Phase = std::variant<phase::Failed, phase::Idle, phase::Loading, phase::Ready, phase::Closed>;

// Reply wrappers; read, never written.
struct ListReply {
  std::vector<Item> items;
  bool open = false;
};
struct HomeReply { Home home; };
struct CategoriesReply { std::vector<Category> categories; };
struct MineReply { std::vector<Item> items; };
struct ItemReply { Item item; };
struct AcquireReply {
  QString id;  // the acquisition's
  Item item;
};
struct LibraryAcquisition {
  QString id;
  QString source;  // "owner" for the account's own listing
  std::optional<Item> item;
};
struct LibraryReply { std::vector<LibraryAcquisition> acquisitions; };

// Readers: each takes a decoded value (or a reply body) and gives the value,
// or none when a reading rule is broken anywhere inside it. `english` picks a
// collection's English texts; by default the application's language decides,
// read once per process.
struct Reading {
  bool english;
  static Reading application();
};

std::optional<Creator> readCreator(const QJsonValue& json);
// One content entry, for the review records that carry them.
std::optional<Content> readContentOf(const QJsonValue& json);
std::optional<Item> readItem(const QJsonValue& json);
std::optional<Collection> readCollection(const QJsonValue& json, Reading reading = Reading::application());
std::optional<Category> readCategory(const QJsonValue& json);
std::optional<Reviews> readReviews(const QJsonValue& json);
std::optional<Published> readPublished(const QJsonValue& json);

std::optional<ListReply> readListReply(const QByteArray& body);
std::optional<HomeReply> readHomeReply(const QByteArray& body, Reading reading = Reading::application());
std::optional<CategoriesReply> readCategoriesReply(const QByteArray& body);
std::optional<MineReply> readMineReply(const QByteArray& body);
std::optional<ItemReply> readItemReply(const QByteArray& body);
std::optional<AcquireReply> readAcquireReply(const QByteArray& body);
std::optional<LibraryReply> readLibraryReply(const QByteArray& body);
std::optional<Reviews> readReviewsReply(const QByteArray& body);
// A record file's bytes (".creator.json", ".store.json").
std::optional<Creator> readCreatorFile(const QByteArray& bytes);
// The record files' names, appended to a kit's folder.
inline const QString kCreatorFile = QStringLiteral("/.creator.json");
inline const QString kPublishedFile = QStringLiteral("/.store.json");
std::optional<Published> readPublishedFile(const QByteArray& bytes);

// The studio's own sentence for a refusal of the store service, by its error
// code, in the interface's language; a code it does not know keeps the
// service's message, whatever language that is written in.
QString refusalText(const QString& code, const QString& message);

// One compact object with the members in field order; absent optional fields
// are left out.
QByteArray writeCreator(const Creator& creator);
QByteArray writePublished(const Published& record);

}  // namespace pellavo::store
