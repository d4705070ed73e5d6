/*
 * Checks that a kit value keeps its JSON type through reading and writing, and that other JSON is
 * refused. The cases centre on values that look alike across types, such as 1, true and "true".
 */
#include "engine/model/values/KitValue.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

using namespace pellavo;

TEST(KitValue, ReadsEachTypeAsItselfAndWritesItBack) {
  struct Case { QJsonValue json; KitValue expected; };
  const Case cases[] = {
      {QJsonValue(true), KitValue::flag(true)},
      {QJsonValue(false), KitValue::flag(false)},
      {QJsonValue(0), KitValue::number(0)},  // a zero stays a number, never a flag
      {QJsonValue(1), KitValue::number(1)},
      {QJsonValue(2.5), KitValue::number(2.5)},
      {QJsonValue("true"), KitValue::text("true")},  // a text that looks like a flag stays a text
      {QJsonValue("12"), KitValue::text("12")},
      {QJsonValue(""), KitValue::text("")},
  };
  for (const Case& c : cases) {
    auto v = kitValueFromJson(c.json);
    // Stops the test before a failed result is dereferenced below.
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(*v, c.expected);
    EXPECT_EQ(toJson(*v), c.json);
  }
}

TEST(KitValue, OtherJsonFails) {
  // In order: null, an array and an object, none of which a setting can hold.
  for (const QJsonValue& bad : {QJsonValue(), QJsonValue(QJsonArray{1}), QJsonValue(QJsonObject{})}) {
    auto v = kitValueFromJson(bad);
    ASSERT_FALSE(v.ok());
    EXPECT_EQ(v.failure().code, "typeMismatch");
  }
}
