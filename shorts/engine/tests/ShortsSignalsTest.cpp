// A take's log as the finder's input: alerts as support times, fired and
// pressed moments with their titles, and the level of every third frame line.

#include "shorts/engine/ShortsCenter.h"

#include "editor/document/testing/TakeFixture.h"
#include "output/takes/TakeReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellavo;
using namespace pellavo::shorts;
using namespace pellavo::editortest;

namespace {

// Log lines are written at this offset and the same value is handed to the reader as the clock
// start, so expected times are the logged ones minus 100: an alert at 112.5 comes out as 12.5.
constexpr double C = 100;  // the take's clock start

MomentEngine::Event event(const char* kind, const char* id, double time, bool on = false) {
  MomentEngine::Event e;
  e.kind = kind;
  e.id = id;
  e.time = time;
  e.on = on;
  return e;
}

// A take whose log holds the given extra lines after its frame lines.
std::unique_ptr<TakeReader> takeWith(const QTemporaryDir& dir, const std::vector<QByteArray>& lines,
                                     const std::vector<MomentEngine::Event>& moments = {}) {
  // The take must be written first: the extra lines are appended to the log it leaves behind.
  writeTake(dir.path(), {stateLine(0, QUuid::createUuid())}, {}, {}, moments);
  QFile log(QDir(dir.path()).filePath("log.jsonl"));
  EXPECT_TRUE(log.open(QIODevice::Append));
  for (const QByteArray& l : lines) log.write(l + "\n");
  log.close();
  auto reader = TakeReader::open(dir.path(), true);
  EXPECT_TRUE(reader.ok());
  // A failed open gives null after the expectation has been recorded, so each test asserts the
  // reader before using it.
  return reader.ok() ? std::move(reader).value() : nullptr;
}

// Only the fifth value depends on the time, -20 - t, so a level tells which line it was read from:
// frame(103) carries -123. With four values that fifth one is missing altogether.
QByteArray frame(double t, int values = 6) {
  QByteArray a = "[";
  for (int i = 0; i < values; ++i) a += (i ? "," : "") + QByteArray::number(i == 4 ? -20 - t : -60);
  return R"({"k":"frame","s":0,"t":)" + QByteArray::number(t, 'g', 17) + R"(,"a":)" + a + "]}";
}

// The lookup knows a single moment, so any other id has no title to offer.
ShortFinder::Input read(const TakeReader& reader) {
  return ShortsCenter::readTakeSignals(300, {}, {}, std::nullopt, std::nullopt, reader, C, [](const QString& id) {
    return id == "konfeti" ? std::optional<QString>("Konfeti") : std::nullopt;
  });
}

}  // namespace

TEST(ShortsSignals, AlertsAndMomentsAreInTakeTime) {
  QTemporaryDir dir;
  // The chat line must not count as a support, nor the hold with `on` false as a moment. The held
  // moment without a title keeps its id as its name.
  const auto reader = takeWith(dir, {frame(C), R"({"k":"show","t":112.5,"show":{"op":"alert"}})",
                                     R"({"k":"show","t":115,"show":{"op":"chat"}})"},
                               {event("fire", "konfeti", C + 3), event("hold", "konfeti", C + 4, false),
                                event("hold", "silinmis", C + 5, true)});
  ASSERT_TRUE(reader);
  const ShortFinder::Input input = read(*reader);
  EXPECT_EQ(input.supports, std::vector<double>{12.5});
  EXPECT_EQ(input.moments, (std::vector<double>{3, 5}));
  EXPECT_EQ(input.momentLog, (std::vector<ShortFinder::MomentLine>{{3, "Konfeti"}, {5, "silinmis"}}));
  EXPECT_DOUBLE_EQ(input.duration, 300);
}

TEST(ShortsSignals, EveryThirdFrameLineGivesALevel) {
  QTemporaryDir dir;
  std::vector<QByteArray> lines;
  for (int i = 0; i < 10; ++i) lines.push_back(frame(C + i, i == 6 ? 4 : 6));  // the line at 6 lacks the overall level
  const auto reader = takeWith(dir, lines);
  ASSERT_TRUE(reader);
  const ShortFinder::Input input = read(*reader);
  EXPECT_EQ(input.levels, (std::vector<ShortFinder::Level>{{0, -120}, {3, -123}, {9, -129}}));
  EXPECT_TRUE(input.chats.empty());
  EXPECT_TRUE(input.supports.empty());
  EXPECT_TRUE(input.moments.empty());
}
