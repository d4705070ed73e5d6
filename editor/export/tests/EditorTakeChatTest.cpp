// A take's scene with a chat layer, exported from the editor: the layer
// draws the chat the take recorded, not the studio's live chat, and a line
// deleted on air leaves the exported picture when it left the stream.

#include "chat/overlay/ChatLayerDrawing.h"
#include "editor/render/testing/DrawnEditor.h"
#include "editor/document/EditorLibraries.h"
#include "editor/document/EditorDocument.h"
#include "editor/document/testing/TakeFixture.h"
#include "editor/export/EditorExport.h"
#include "kits/overlays/chatlooks/ChatLibrary.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "test/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using mediatest::runTool;

QImage frameAt(const QString& video, double seconds, const QString& png) {
  runTool("ffmpeg", {"-v", "error", "-y", "-ss", QString::number(seconds), "-i", video, "-frames:v", "1", png});
  return QImage(png).convertToFormat(QImage::Format_RGB32);
}

// The share of pixels of `area` that differ clearly between two pictures.
double changed(const QImage& a, const QImage& b, QRect area) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      n += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 60;
    }
  return double(n) / (area.width() * area.height());
}

TEST(EditorTakeChat, TheChatLayerOfARecordedSceneDrawsTheTakesChat) {
  editortest::DrawnEditor drawn;
  // The studio's live chat has a line of its own, which the export must not show.
  const ChatLibrary looks;
  ChatLayerSources live;
  live.looks = &looks;
  live.live = [] {
    ChatMessage m;
    m.id = QStringLiteral("canli-1");
    m.author = QStringLiteral("Canlı");
    m.text = QStringLiteral("Şu an yazılan bir satır, kayıtta yok");
    return QList<ChatLayerEntry>{{m, 100, false}};
  };
  drawn.scenes.makeChat = [live] { return std::make_unique<ChatLayerDrawing>(live); };

  StudioScene scene;
  scene.id = QUuid::createUuid();
  scene.name = QStringLiteral("Sohbetli");
  scene.background.color = RGBA{0.1, 0.12, 0.16, 1};
  scene.layers = {Layer::make(QStringLiteral("Sohbet"), LayerKind::Chat{ChatBox{}}, NRect{0.05, 0.05, 0.45, 0.9})};

  QTemporaryDir dir;
  // One take with two chat lines, the second deleted at 102.5; one without chat.
  const auto exportTake = [&](const char* name, bool withChat) -> QString {
    const QString take = dir.filePath(QString::fromLatin1(name));
    QDir().mkpath(take);
    std::vector<TakeFormat::Line> lines;
    if (withChat) {
      TakeFormat::Line chat;
      chat.k = "chat";
      chat.t = 100.6;
      TakeFormat::Chat kept{QStringLiteral("yt:1"), QStringLiteral("youtube"), QStringLiteral("Ayşe"),
                            QStringLiteral("Kayıtta kalan bir mesaj, okunaklı ve uzun"), QStringLiteral("chat")};
      kept.at = 100.5;
      TakeFormat::Chat gone{QStringLiteral("yt:2"), QStringLiteral("youtube"), QStringLiteral("Mehmet"),
                            QStringLiteral("Silinen mesaj da bir süre görünür"), QStringLiteral("chat")};
      gone.at = 100.6;
      chat.chat = std::vector<TakeFormat::Chat>{kept, gone};
      TakeFormat::Line deleted;
      deleted.k = "chat";
      deleted.t = 102.5;
      deleted.gone = std::vector<QString>{QStringLiteral("yt:2")};
      lines = {chat, deleted};
    }
    editortest::writeSceneTake(take, scene, 4, lines);
    auto document = EditorDocument::open(take, drawn.libraries);
    EXPECT_TRUE(document);
    if (!document) return {};
    EditorExport model;
    const QString out = take + ".mp4";
    model.start(*document, out, ExportJob::Codec::h264, QSize(640, 360));
    EXPECT_TRUE(test::waitUntil([&] { return !model.running(); }));
    EXPECT_TRUE(model.finished()) << model.failure().value_or("").toStdString();
    return out;
  };
  const QString withChat = exportTake("sohbetli", true), without = exportTake("sohbetsiz", false);
  ASSERT_FALSE(withChat.isEmpty());
  ASSERT_FALSE(without.isEmpty());

  const QRect layer(32, 18, 288, 324);
  const QImage at2 = frameAt(withChat, 2.0, dir.filePath("a2.png")), plain2 = frameAt(without, 2.0, dir.filePath("b2.png"));
  ASSERT_FALSE(at2.isNull());
  ASSERT_FALSE(plain2.isNull());
  EXPECT_GT(changed(at2, plain2, layer), 0.01) << "the recorded lines are drawn";
  EXPECT_LT(changed(at2, plain2, QRect(400, 18, 200, 324)), 0.001) << "beside the layer nothing changes";
  // Before the first line the recorded chat is empty: no live line stands in.
  EXPECT_LT(changed(frameAt(withChat, 0.2, dir.filePath("a0.png")), frameAt(without, 0.2, dir.filePath("b0.png")), layer),
            0.001);
  // After the deletion one card fewer is drawn than before it.
  const double before = changed(at2, plain2, layer);
  const double after = changed(frameAt(withChat, 3.5, dir.filePath("a3.png")), frameAt(without, 3.5, dir.filePath("b3.png")), layer);
  EXPECT_GT(after, 0.005);
  EXPECT_LT(after, before * 0.85);

  if (const QString keep = qEnvironmentVariable("PELLAVO_KEEP_EXPORT"); !keep.isEmpty()) QFile::copy(withChat, keep);
}

}  // namespace
}  // namespace pellavo
