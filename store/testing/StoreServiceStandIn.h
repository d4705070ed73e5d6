#pragma once
// A local stand-in of the maker's store service on 127.0.0.1, on the account
// routes of MakerStandIn (so sign-in works on the same port). Listings are
// made from kit package folders; accounts, acquisitions and purchases are
// kept as the service would keep them, with its refusals: an account route
// without a known bearer is 401, a paid item not bought is 402
// "payment_required", a package not acquired is 403. The served archive
// hashes to its listing's digest unless `tamper` is on. Every request is
// recorded by the maker stand-in.

#include "platforms/account/testing/MakerStandIn.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace pellavo::testing {

class StoreServiceStandIn : public QObject {
 public:
  struct Account {
    QString token;
    QString userId;
    QString name;
    QString role;  // "user" or "reviewer"
  };
  // A version sent for review; the listing's live version stays until it is approved.
  struct Submission {
    QString id;          // 36 lower-case hexadecimal characters and hyphens
    QString status;      // "waiting", "in_review", "approved", "rejected", "withdrawn"
    std::optional<QString> reason;  // the reviewer's, with a rejection
    QJsonObject item;    // the listing as it would read once approved
    QByteArray archive;
    QJsonObject meta;    // the upload's metadata
    QMap<QString, QByteArray> previews;  // item path → clip
    QByteArray video;
    QString developer;  // the sending account's user id
    QString submittedAt;
  };
  struct Listing {
    QJsonObject item;  // the service's item, without the per-account flags
    QByteArray archive;
    std::optional<Submission> submission;
  };
  // One part of a multipart/form-data body, its name and file name as sent.
  struct FormPart {
    QByteArray name;
    std::optional<QByteArray> fileName;
    QByteArray contentType;
    QByteArray bytes;
  };

  StoreServiceStandIn();
  MakerStandIn& maker() { return maker_; }
  const MakerStandIn& maker() const { return maker_; }
  QUrl base() const { return maker_.base(); }

  // A listing of the package folder: its manifest's title and version, its
  // first item's type as the kind, its archive packed as the store would.
  // Gives the new listing's id, or an empty text when the folder does not pack.
  QString addPackage(const QString& folder, int64_t priceCents = 0);
  // Replaces a listing's archive (and its digest) with a new package version.
  bool updatePackage(const QString& id, const QString& folder, const QString& version);
  Listing* listing(const QString& id);
  const QList<QString>& order() const { return order_; }

  // A new account; its token. The maker stand-in's sign-in hands it out next.
  Account& addAccount(const QString& name, const QString& role = QStringLiteral("user"));
  // The account of that name, made on first use and handed out again after:
  // its token, and so its acquisitions and submissions, stay. A role given
  // later than the first time replaces the account's.
  Account& signInAccount(const QString& name, const QString& role = QStringLiteral("user"));
  const Account* accountOf(const QString& token) const;
  void purchase(const QString& token, const QString& id) { purchases_[token].insert(id); }
  void acquire(const QString& token, const QString& id);
  QStringList acquisitionsOf(const QString& token) const { return acquisitions_.value(token); }

  // The parts of a multipart/form-data body with the boundary of its content
  // type; none when the body does not read as one.
  static std::optional<QList<FormPart>> readForm(const QByteArray& body, const QByteArray& contentType);
  // Refused uploads with "terms_required" while off.
  bool termsAccepted = true;
  // Told of every submission received.
  std::function<void(const QString& listing, const QString& submission)> onSubmission;

  QJsonArray categories;  // the category list, as sent
  bool tamper = false;  // the served archive's last byte flipped
  bool open = true;     // the list's "open"
  bool listMissing = false;  // the list route answers 404
  std::optional<StandInReply> listReply;  // served instead of the list
  // Replaces the library reply's acquisitions (owner entries, missing items, duplicates).
  std::optional<QJsonArray> libraryOverride;
  // Replies by item id for the package route, served instead of the archive.
  QMap<QString, StandInReply> packageReplies;
  // Replies by item id for the review save route, served instead of the summary.
  QMap<QString, StandInReply> reviewReplies;
  // Replies by item id for the acquire route.
  QMap<QString, StandInReply> acquireReplies;
  // Changes every submission as the review routes send it (an id that is no submission id).
  std::function<void(QJsonObject& submission)> rewriteSubmission;
  // Requests to this path wait until release() (none: nothing waits).
  QByteArray holdPath;
  int held() const;
  void release();

  // The item as `token`'s account sees it ("owned", "mine").
  QJsonObject itemFor(const QString& id, const QString& token) const;

 private:
  bool serve(QTcpSocket* socket, const StandInRequest& request);
  StandInReply answer(const StandInRequest& request);
  StandInReply upload(const StandInRequest& request, const Account& account);
  StandInReply developer(const StandInRequest& request, const Account* account);
  StandInReply review(const StandInRequest& request, const Account* account);
  QJsonObject submissionJson(const Listing& listing) const;
  QJsonObject reviewsJson(const QString& id, const QString& token) const;
  QString bearer(const StandInRequest& request) const;
  void handOut(const Account& account);

  MakerStandIn maker_;
  QMap<QString, Listing> listings_;
  QList<QString> order_;
  QList<Account> accounts_;
  QMap<QString, QSet<QString>> purchases_;
  QMap<QString, QStringList> acquisitions_;
  QMap<QString, QMap<QString, QJsonObject>> ratings_;  // item id → token → review
  QList<QPair<QPointer<QTcpSocket>, StandInRequest>> held_;
  int nextAcquisition_ = 1;
};

}  // namespace pellavo::testing
