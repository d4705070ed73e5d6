/*
 * Exercises ScriptVM with real scripts: results and error texts, the time limit, use from several
 * threads, and string conversion. The tests that run script get their machine from makeVM and read
 * exceptions as describeException words them.
 */
#include "platform/script/ScriptVM.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <thread>

using namespace pellavo::script;

namespace {

struct Collected {
  std::unique_ptr<ScriptVM> vm;
  QStringList errors;
};

Collected makeVM(double limit = 0.25) {
  Collected c;
  c.vm = ScriptVM::create(limit, QStringLiteral("deneme"));
  if (c.vm) {
    ScriptVM* vm = c.vm.get();
    QStringList* errors = &c.errors;
    vm->onException = [vm, errors](JSValueRef e) { errors->append(describeException(vm->context(), e)); };
  }
  return c;
}

}  // namespace

TEST(ScriptVM, EvaluatesAndReportsErrorsWithTheirLine) {
  // Without the limit function create returns null, so this check comes first and names the cause.
  ASSERT_TRUE(executionTimeLimitAvailable());
  Collected c = makeVM();
  ASSERT_TRUE(c.vm);
  JSValueRef v = c.vm->evaluate(QStringLiteral("1 + 2"));
  ASSERT_TRUE(v);
  EXPECT_EQ(JSValueToNumber(c.vm->context(), v, nullptr), 3);
  EXPECT_EQ(c.vm->evaluate(QStringLiteral("var a = 1;\n\nnoSuchName();")), nullptr);
  ASSERT_EQ(c.errors.size(), 1);
  EXPECT_EQ(c.errors[0], QStringLiteral("line 3: ReferenceError: Can't find variable: noSuchName"));
  // A thrown value without a line or text still reads as an error line.
  EXPECT_EQ(c.vm->evaluate(QStringLiteral("throw ''")), nullptr);
  // value(1) gives an empty string when there is no second error, so the comparison fails without
  // reading past the list.
  EXPECT_EQ(c.errors.value(1), QStringLiteral("line 0: error"));
}

TEST(ScriptVM, SyntaxCheckNamesTheLine) {
  EXPECT_EQ(syntaxError(QStringLiteral("function f() {\n  return 1;\n")).value_or(QString()),
            QStringLiteral("line 3: SyntaxError: Unexpected end of script"));
  // Just the seven characters of the line prefix are compared, leaving the engine's wording open.
  EXPECT_EQ(syntaxError(QStringLiteral("var x = 1;\nlet y = ;")).value_or(QString()).left(7), QStringLiteral("line 2:"));
  EXPECT_FALSE(syntaxError(QStringLiteral("while (true) {}")).has_value());
}

TEST(ScriptVM, EndlessLoopIsStoppedAndTheNextCallRuns) {
  Collected c = makeVM(0.25);
  ASSERT_TRUE(c.vm);
  c.vm->evaluate(QStringLiteral("function spin() { for (;;) {} }\nfunction ok() { return 7; }"));
  ASSERT_TRUE(c.errors.isEmpty());
  JSValueRef spin = property(c.vm->context(), c.vm->global(), "spin");
  // The loop ends by the 0.25 s limit, which arrives as an exception, so call reports it and
  // returns null.
  EXPECT_EQ(c.vm->call(spin, nullptr, 0), nullptr);
  ASSERT_EQ(c.errors.size(), 1);
  EXPECT_TRUE(c.errors[0].contains(QStringLiteral("JavaScript execution terminated."))) << c.errors[0].toStdString();
  // Each entry has its own allowance.
  JSValueRef ok = property(c.vm->context(), c.vm->global(), "ok");
  JSValueRef r = c.vm->call(ok, nullptr, 0);
  ASSERT_TRUE(r);
  EXPECT_EQ(JSValueToNumber(c.vm->context(), r, nullptr), 7);
}

TEST(ScriptVM, UsableFromOneThreadAfterAnother) {
  Collected c = makeVM(1.0);
  ASSERT_TRUE(c.vm);
  c.vm->evaluate(QStringLiteral("var n = 0; function bump() { return ++n; }"));
  for (int i = 0; i < 8; ++i) {
    std::thread t([&] {
      JSValueRef bump = property(c.vm->context(), c.vm->global(), "bump");
      c.vm->call(bump, nullptr, 0);
    });
    // Joining inside the loop keeps the uses one at a time, as the machine requires; the threads
    // differ but never overlap.
    t.join();
  }
  std::thread stopper([&] { c.vm->evaluate(QStringLiteral("while (true) {}")); });
  stopper.join();
  JSValueRef n = c.vm->evaluate(QStringLiteral("n"));
  ASSERT_TRUE(n);
  EXPECT_EQ(JSValueToNumber(c.vm->context(), n, nullptr), 8);
  // The eight calls raised nothing; the one error is the endless loop stopped on the other thread.
  // The count of 8 read above shows that the script's state outlived that stop.
  EXPECT_EQ(c.errors.size(), 1);
}

TEST(ScriptVM, StringsRoundTripOutsideTheBasicPlane) {
  Collected c = makeVM();
  ASSERT_TRUE(c.vm);
  // The flag is two code points outside the basic plane, so four UTF-16 units; losing half of a
  // surrogate pair would break the comparison.
  const QString text = QStringLiteral("İğ 🇹🇷 \u200d");
  JSValueRef v = makeString(c.vm->context(), text);
  EXPECT_EQ(toQString(c.vm->context(), v), text);
}
