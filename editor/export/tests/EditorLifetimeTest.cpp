// A closed editor window ends the threads of its document, player, decoders,
// thumbnails and analyses and frees its objects, whatever it was doing when
// it closed; the edit made just before the close is on disk afterwards.

#include "editor/render/testing/DrawnEditor.h"
#include "engine/frames/FrameStore.h"
#include "editor/document/EditorDocument.h"
#include "editor/document/EditorLibraries.h"
#include "editor/export/EditorExport.h"
#include "editor/panels/EditorEffects.h"
#include "editor/player/EditorPlayer.h"
#include "editor/silence/SilenceCutter.h"
#include "editor/window/EditorView.h"
#include "editor/window/VideoEditorWindows.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "support/Defaults.h"
#include "test/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// Whether the kernel still lists a thread that has begun to end: a joined
// thread stays in the list until the kernel releases it, and under a
// debugger until the debugger has seen it end.
bool ending(const QString& task) {
  QFile stat("/proc/self/task/" + task + "/stat");
  if (!stat.open(QIODevice::ReadOnly)) return true;  // released while listed
  const QByteArray line = stat.readAll();
  // After the name (which may hold spaces): state, ppid, pgrp, session,
  // tty, tpgid, flags.
  const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 7) return false;
  constexpr qulonglong kExiting = 0x4;  // PF_EXITING
  return fields[0] == "Z" || fields[0] == "X" || (fields[6].toULongLong() & kExiting) != 0;
}

// The threads of this process whose names an editor's queues give them (the
// kernel keeps 15 characters of a name), by thread id; none that is ending.
QMap<QString, QString> editorThreads() {
  static const QStringList prefixes{"editor-", "editor.", "silence-analysi", "media-skim"};
  QMap<QString, QString> out;
  for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm("/proc/self/task/" + task + "/comm");
    if (!comm.open(QIODevice::ReadOnly) || ending(task)) continue;
    const QString name = QString::fromUtf8(comm.readAll()).trimmed();
    for (const QString& prefix : prefixes)
      if (name.startsWith(prefix)) out.insert(task, name);
  }
  return out;
}

// The editor threads of `now` that `before` did not have, by name.
std::string added(const QMap<QString, QString>& before, const QMap<QString, QString>& now) {
  QStringList names;
  for (auto it = now.begin(); it != now.end(); ++it)
    if (!before.contains(it.key())) names << it.value();
  names.sort();
  return names.join(' ').toStdString();
}

struct Windows {
  // What the windows' documents draw with, text and all.
  const editortest::DrawnEditor drawn;
  EditorKitItems kitItems;
  EditorEffects effects{kitItems};
  QTemporaryDir dir;
  QString exportTo = dir.filePath("out.mp4");
  FrameStore frames;
  // Closes what a failed case leaves open before the catalogue goes.
  VideoEditorWindows editor{Defaults::shared(), frames, {.alert = [](const QString&, const QString&) {},
                             .chooseExport = [this](QWidget*, const QString&) { return exportTo; },
                             .effects = &effects,
                             .libraries = &drawn.libraries}};
};

TEST(EditorLifetime, AClosedWindowLeavesNoThreadAndNoObjectBehind) {
  Windows windows;
  const QString clip = windows.dir.filePath("ton.mp4");
  ASSERT_TRUE(mediatest::runTool(
      "ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=6", "-f", "lavfi",
                 "-i", "sine=frequency=440:duration=6:sample_rate=48000", "-c:v", "libx264", "-preset", "ultrafast",
                 "-pix_fmt", "yuv420p", "-g", "25", "-c:a", "aac", "-shortest", clip}));
  const auto folder = EditorDocument::createProject("Ömür", {clip}, windows.dir.path());
  ASSERT_TRUE(folder);
  // Threads of the process's own that an earlier editor started and named
  // (a script engine's helper, say) are not this window's.
  const QMap<QString, QString> before = editorThreads();

  // What the window is doing when it closes.
  struct Case {
    const char* name;
    std::function<void(EditorWindow&)> busy;
  };
  const Case cases[] = {
      {"just opened, thumbnails and the first picture under way", [](EditorWindow&) {}},
      {"playing", [](EditorWindow& w) { w.player().play(1.0); }},
      {"analysing silences", [](EditorWindow& w) { w.silence().analyze(); }},
      {"exporting", [&](EditorWindow& w) {
         EditorDocument& doc = w.document();
         w.view().exporter().start(doc, windows.exportTo, ExportJob::Codec::h264, doc.output());
       }},
  };
  int splits = 0;
  for (const Case& c : cases) {
    for (int round = 1; round <= 2; ++round) {
      SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
      EditorWindow* w = windows.editor.open(*folder, QRect(80, 60, 1440, 900));
      ASSERT_NE(w, nullptr);
      QPointer<EditorDocument> doc = &w->document();
      QPointer<EditorPlayer> player = &w->player();
      QPointer<SilenceCutter> silence = &w->silence();
      bool closed = false;
      QObject::connect(w, &QObject::destroyed, [&closed] { closed = true; });
      EXPECT_NE(added(before, editorThreads()), "") << "an open editor runs its queues";
      // An edit the save has not written yet when the window closes.
      doc->setPlayhead(0.5 + 0.25 * splits);
      doc->operations().splitAtPlayhead();
      ++splits;
      const size_t clips = doc->timeline().clips.size();
      c.busy(*w);
      w->close();
      ASSERT_TRUE(test::waitUntil([&] { return closed; }));
      EXPECT_FALSE(doc);
      EXPECT_FALSE(player);
      EXPECT_FALSE(silence);
      EXPECT_EQ(windows.editor.window(*folder), nullptr);
      EXPECT_EQ(added(before, editorThreads()), "");
      const auto saved = EditorDocument::open(*folder, windows.drawn.libraries);
      ASSERT_NE(saved, nullptr);
      EXPECT_EQ(saved->timeline().clips.size(), clips) << "the last split was saved on close";
    }
  }
}

}  // namespace
}  // namespace pellavo
