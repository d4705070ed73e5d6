/*
 * Drives the lab's command line inside the test process and judges it by what a user would see:
 * the exit status, the printed text and the files left in a folder. One test feeds words straight
 * to the argument parser. The other two go through runLab, which points standard output at a file
 * for the length of a run and hands the text back with the status. Runs write into temporary
 * folders, and the failing ones use small documents and scripts written on the spot.
 */
#include "kits/interactions/InteractionLab.h"
#include "support/Defaults.h"
#include "support/DefaultsFrozen.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

namespace pellavo::interaction {
namespace {

const QString kSample = QStringLiteral(PELLAVO_SOURCE_DIR "/kits/interactions/samples/anket.json");

// Runs the lab with `args` after the flag; its standard output comes back.
std::pair<std::optional<int>, QString> runLab(const QStringList& args) {
  QTemporaryDir dir;
  const QString path = dir.filePath("out.txt");
  // Text still buffered from earlier would otherwise be flushed into the capture file.
  std::fflush(stdout);
  const int saved = dup(1);
  FILE* file = std::fopen(path.toLocal8Bit().constData(), "w");
  dup2(fileno(file), 1);
  const auto status = interactionLabFlags(CommandLine(QStringList{"--interactionlab"} + args));
  // Has to come before descriptor 1 is restored, or the lab's buffered text would go to the real
  // output and be missing from the result.
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  std::fclose(file);
  // The flag is shared by the whole process, so it is put back to off for the tests that follow.
  defaultsFrozen = false;
  QFile f(path);
  (void)f.open(QIODevice::ReadOnly);
  return {status, QString::fromUtf8(f.readAll())};
}

TEST(InteractionLab, Arguments) {
  // The document is required; a folder alone gives no arguments at all.
  EXPECT_FALSE(InteractionLabArgs::parse({"--interactionlab", "out"}));
  const auto none = InteractionLabArgs::parse({"--interactionlab", "out", "doc.json"});
  // 360 frames are 12 seconds, since a length of 2 gives 60 further down.
  EXPECT_EQ(none->frames, 360);
  const auto a = InteractionLabArgs::parse({"--tall", "--interactionlab", "out", "doc.json", "bitir@1.5", "x@2",
                                            "sifirla@0.50", "a@b@1", "b@x", "simsay:evet,,hayır", "simsay:yok",
                                            "set:soru=Ne\\nyiyelim?", "set:sure=20", "set:on=true", "set:=1", "set:k="});
  EXPECT_EQ(a->frames, 360);  // "bitir@1.5" stands where the length goes
  // "a@b@1" has two signs and "b@x" no number, so both are dropped, and the word in the length's
  // place is not taken as an action either.
  ASSERT_EQ(a->actions.size(), 2u);
  // Actions come back in order of time, not as typed: 0.50 goes ahead of 2.
  EXPECT_EQ(a->actions[0].name, QStringLiteral("sifirla"));
  EXPECT_EQ(a->actions[0].written, QStringLiteral("0.50"));
  EXPECT_EQ(a->actions[1].name, QStringLiteral("x"));
  EXPECT_TRUE(a->tall);
  // The empty piece between the two commas is left out, and the later "yok" does not show up in
  // the list.
  EXPECT_EQ(a->say, (QStringList{"evet", "hayır"}));
  // A backslash followed by n, typed as two characters, becomes a real line break.
  EXPECT_EQ(a->settings.value("soru"), QVariant(QStringLiteral("Ne\nyiyelim?")));
  EXPECT_EQ(a->settings.value("sure"), QVariant(20.0));
  EXPECT_EQ(a->settings.value("on"), QVariant(true));
  // The word without a key and the one without a value add nothing.
  EXPECT_EQ(a->settings.size(), 3);
  EXPECT_EQ(InteractionLabArgs::parse({"--interactionlab", "o", "d", "2"})->frames, 60);
  // Zero is a valid length and does not fall back to 360.
  EXPECT_EQ(InteractionLabArgs::parse({"--interactionlab", "o", "d", "0"})->frames, 0);
}

TEST(InteractionLab, RendersTheSamplePollWithActionsAndSounds) {
  QTemporaryDir out;
  const auto [status, text] = runLab({out.path(), kSample, "2", "bitir@1.5", "simsay:evet,hayır"});
  EXPECT_EQ(status, 0) << text.toStdString();
  EXPECT_TRUE(QFile::exists(out.filePath("kare-0000.jpg")));
  EXPECT_TRUE(QFile::exists(out.filePath("kare-0059.jpg")));
  // Two seconds are 60 frames, numbered from 0, so 59 is the last.
  EXPECT_FALSE(QFile::exists(out.filePath("kare-0060.jpg")));
  EXPECT_EQ(QImageReader(out.filePath("kare-0010.jpg")).size(), QSize(1920, 1080));
  EXPECT_TRUE(text.contains("eylem: bitir @ 1.5 sn")) << text.toStdString();
  // The count follows the replay's own time, not the files: 1.9 × 30 + 1 = 58, although 60
  // pictures exist.
  EXPECT_TRUE(text.contains("kareler: 58;")) << text.toStdString();  // the replay stands at 1.9 s
  QFile sounds(out.filePath("sesler.json"));
  ASSERT_TRUE(sounds.open(QIODevice::ReadOnly));
  const QJsonArray list = QJsonDocument::fromJson(sounds.readAll()).array();
  ASSERT_FALSE(list.isEmpty());
  EXPECT_EQ(list[0].toObject().value("name").toString(), QStringLiteral("oy.wav"));
  // The sound's path is resolved beside the sample document.
  EXPECT_TRUE(list[0].toObject().value("path").toString().endsWith("samples/oy.wav"));
}

TEST(InteractionLab, TallFramesAndFailures) {
  QTemporaryDir out;
  const auto [status, text] = runLab({out.path(), kSample, "0.2", "--tall"});
  EXPECT_EQ(status, 0);
  EXPECT_EQ(QImageReader(out.filePath("kare-0000.jpg")).size(), QSize(1080, 1920));
  // Six frames cover 0.2 s; the last is at 5/30, about 0.17 s, when the replay has reached 0.1,
  // and 0.1 × 30 + 1 = 4.
  EXPECT_TRUE(text.contains("kareler: 4;")) << text.toStdString();

  QTemporaryDir bad;
  QFile doc(bad.filePath("x.json"));
  ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
  // Valid JSON, but an array where a document needs an object.
  doc.write("[1, 2]");
  doc.close();
  const auto [notRead, notReadText] = runLab({bad.filePath("out"), doc.fileName()});
  EXPECT_EQ(notRead, 1);
  EXPECT_TRUE(notReadText.startsWith("okunamadı: ")) << notReadText.toStdString();
  QFile script(bad.filePath("a.js"));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  // With steps of 0.1 s, the first tick past 0.25 is the one at 0.3.
  script.write("function view(b) { return {}; } function tick() { if (S.time > 0.25) S.end(); }");
  script.close();
  QFile ends(bad.filePath("biter.json"));
  ASSERT_TRUE(ends.open(QIODevice::WriteOnly));
  // The sound named here is not in the folder, which is enough to stop the start; the same
  // document without it runs below.
  ends.write(R"({"kit": 1, "type": "interaction", "name": "Biter", "script": {"asset": "a.js"}, "sounds": ["yok.wav"]})");
  ends.close();
  const auto [failed, failedText] = runLab({bad.filePath("out"), ends.fileName()});
  EXPECT_EQ(failed, 1);
  EXPECT_TRUE(failedText.contains("başlatılamadı")) << failedText.toStdString();
  ASSERT_TRUE(ends.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ends.write(R"({"kit": 1, "type": "interaction", "name": "Biter", "script": {"asset": "a.js"}})");
  ends.close();
  const auto [ended, endedText] = runLab({bad.filePath("out"), ends.fileName(), "2"});
  EXPECT_EQ(ended, 0);
  EXPECT_TRUE(endedText.contains("etkileşim kendini bitirdi: 0.3 sn")) << endedText.toStdString();
  // Writing stops where the script ended: 0.3 × 30 = 9 is the last picture, although two seconds
  // were asked for.
  EXPECT_TRUE(QFile::exists(bad.filePath("out/kare-0009.jpg")));
  EXPECT_FALSE(QFile::exists(bad.filePath("out/kare-0010.jpg")));
}

}  // namespace
}  // namespace pellavo::interaction
