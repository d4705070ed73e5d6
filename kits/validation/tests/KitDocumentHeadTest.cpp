/*
 * Pins down how kit documents are opened, first through openKitDocument alone and then through
 * readKitDocument with a report that already holds a finding. Findings are compared as whole lines
 * and in order, so a changed message, path or order of checks in the validation code fails here.
 */
#include "kits/validation/KitDocumentHead.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace pellavo {
namespace {

// Names up to 8 characters, notes up to 20; the 8 reappears in the message expected for a blank
// name.
constexpr KitHeadRule kRule{"alert", "the alert", 8, 20};

// Text that does not parse comes out as an empty array, so a typing error in a row shows up as a
// document that is not an object.
QJsonValue json(const char* text) {
  const QJsonDocument document = QJsonDocument::fromJson(text);
  return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

QStringList lines(const KitReport& report) {
  QStringList out;
  // An empty path leaves a blank before the colon, as in "error : the alert must be a JSON
  // object".
  for (const KitIssue& issue : report.issues) out << toString(issue.level) + " " + issue.path + ": " + issue.message;
  return out;
}

// The head every kind's document opens with, read the one way.
TEST(KitDocumentHead, OpensObjectsAndReadsTheirHead) {
  struct Case {
    const char* what;
    const char* document;
    // Stays true for rows with head errors; only a document that is not a JSON object gives false.
    bool opened;
    QString title, note;
    QStringList issues;
  };
  const Case cases[] = {
      {"whole", R"({"kit": 1, "type": "alert", "name": "  Zil ", "note": "Çalar"})", true, "Zil", "Çalar", {}},
      {"the note defaults to the name", R"({"kit": 1, "type": "alert", "name": "Zil"})", true, "Zil", "Zil", {}},
      {"not an object", "[1, 2]", false, {}, {}, {"error : the alert must be a JSON object"}},
      {"a newer format", R"({"kit": 2, "type": "alert", "name": "Zil"})", true, "Zil", "Zil",
       {"error kit: this app reads kit version 1"}},
      {"another kind's document", R"({"kit": 1, "type": "chat", "name": "Zil"})", true, "Zil", "Zil",
       {"error type: must be one of: \"alert\""}},
      {"a blank name", R"({"kit": 1, "type": "alert", "name": "   "})", true, "", "", {"error name: 1 to 8 characters"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto report = std::make_shared<KitReport>();
    const std::optional<KitOpenedDocument> opened = openKitDocument(json(c.document), kRule, report);
    // A mismatch ends the whole test, later rows included.
    ASSERT_EQ(opened.has_value(), c.opened);
    if (opened) {
      EXPECT_EQ(opened->head.title, c.title);
      EXPECT_EQ(opened->head.note, c.note);
      EXPECT_EQ(&opened->doc.report(), report.get()) << "the object's findings go to the report handed in";
    }
    EXPECT_EQ(lines(*report), c.issues);
  }
}

// A reader over a copy of the caller's report hands every finding back,
// the caller's earlier ones first, whether it gave an item or not.
TEST(KitDocumentHead, ReadsOverACopyAndHandsTheFindingsBack) {
  KitReport report;
  KitObject::warning(report, "before", "kept");
  const auto read = [](bool give) {
    // `give` is captured by value because the returned lambda outlives this call.
    return [give](KitObject& doc, const KitObject::Head& head) -> std::optional<QString> {
      KitObject::warning(doc.report(), "during", head.title);
      if (!give) return std::nullopt;
      return head.title;
    };
  };
  EXPECT_EQ(readKitDocument<QString>(json(R"({"kit": 1, "type": "alert", "name": "Zil"})"), kRule, report, read(true)),
            QString("Zil"));
  EXPECT_EQ(lines(report), QStringList({"warning before: kept", "warning during: Zil"}));
  EXPECT_FALSE(readKitDocument<QString>(json(R"({"kit": 1, "type": "alert", "name": "Çan"})"), kRule, report,
                                        read(false)));
  // The same report goes in again, so the second reading adds its warning after the two already
  // there, even though it gives no item.
  EXPECT_EQ(lines(report), QStringList({"warning before: kept", "warning during: Zil", "warning during: Çan"}));
  bool called = false;
  EXPECT_FALSE(readKitDocument<QString>(json("[1]"), kRule, report, [&](KitObject&, const KitObject::Head&) {
    called = true;
    return std::optional<QString>();
  }));
  EXPECT_FALSE(called) << "nothing is read of a document that is not an object";
  EXPECT_EQ(lines(report).back(), "error : the alert must be a JSON object");
}

}  // namespace
}  // namespace pellavo
