/*
 * Sets up real projects on disk and drives an inspector over them the way a hand would. A project
 * struct writes its files into a temporary folder, opens the folder as a document and, for the
 * plain project, fills the edit through the history. Column then shows an EditorInspector on that
 * document; select and click end by settling the view, while drag leaves that to the test.
 * Settling can rebuild the panel, so widgets are looked up by name again afterwards instead of
 * being kept. The project has to outlive the Column, which works on the document by reference.
 */
#pragma once
// Projects for the inspector's tests: a plain project of a video, a photo and
// a sound file (three clips, a music bed, a look, a crossfade), and a
// recording take with two recorded sources and a microphone; and an
// inspector over a document with helpers that drive its controls.

#include "editor/document/EditorDocument.h"
#include "editor/document/EditorLibraries.h"
#include "editor/document/testing/TakeFixture.h"
#include "editor/inspector/EditorInspector.h"
#include "editor/inspector/InspectorFolds.h"
#include "editor/model/ProjectInfo.h"
#include "editor/window/EditorNotices.h"
#include "platform/gfx/WindowPng.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/InfoRow.h"
#include "studio/widgets/MenuPicker.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioSlider.h"
#include "support/Defaults.h"
#include "support/JsonFile.h"
#include "support/Localized.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

namespace pellavo::inspectortest {

struct PlainProject {
  // Declared before the document and so destroyed after it: the folder still exists while the
  // document goes away.
  QTemporaryDir dir;
  std::unique_ptr<EditorDocument> doc;
  // The ids are made before the constructor's body runs, so a test can name an item without
  // searching the edit for it.
  QUuid video = QUuid::createUuid();
  QUuid photo = QUuid::createUuid();
  QUuid sound = QUuid::createUuid();
  QUuid music = QUuid::createUuid();
  QUuid look = QUuid::createUuid();

  // The size given here is the video's alone; the output stays 1920×1080. PlainProject(1280, 720)
  // therefore has a first clip whose size differs from the project's, while fps sets the frame
  // rate its timecodes are shown in.
  explicit PlainProject(int64_t videoWidth = 1920, int64_t videoHeight = 1080, double fps = 30,
                        const EditorLibraries& libraries = EditorLibraries::none()) {
    ProjectInfo info;
    info.title = "Tatil";
    info.created = QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC);
    info.output = {1920, 1080};
    info.fps = fps;
    // The file has to be there before open is given the folder. EXPECT is used because gtest's
    // ASSERT macros return from the function, which a constructor does not allow.
    EXPECT_TRUE(writeJsonFile(dir.filePath(kProjectInfoFile), toJson(info)));
    doc = EditorDocument::open(dir.path(), libraries);
    EXPECT_TRUE(doc);
    EditorEdit e;
    EditorEdit::MediaItem v;
    v.id = video;
    v.path = "/v.mp4";
    v.name = "plaj";
    // Long enough for both cuts taken from this source below, 0–10 s and 20–30 s.
    v.duration = 75.5;
    v.width = videoWidth;
    v.height = videoHeight;
    v.hasVideo = true;
    v.hasAudio = true;
    EditorEdit::MediaItem p;
    p.id = photo;
    p.path = "/p.jpg";
    p.name = "gün batımı";
    p.duration = 3600;
    p.width = 4000;
    p.height = 3000;
    p.image = true;
    EditorEdit::MediaItem s;
    s.id = sound;
    s.path = "/s.m4a";
    s.name = "dalgalar";
    s.duration = 30;
    s.hasAudio = true;
    e.media = {v, p, s};
    // Clips of 10, 4 and 10 s. The first and third come from the same video, so a clip is told
    // apart by its own id, not by its media.
    for (const auto& [media, a, b] :
         std::vector<std::tuple<QUuid, double, double>>{{video, 0, 10}, {photo, 0, 4}, {video, 20, 30}}) {
      EditorEdit::Clip c;
      c.id = QUuid::createUuid();
      c.media = media;
      c.a = a;
      c.b = b;
      e.clips.push_back(c);
    }
    // A transition is stored on the clip after the cut: this one joins the photo to the third clip
    // and lasts 0.5 s.
    e.clips[2].transition = EditorEdit::Transition{std::nullopt, 0.5, std::nullopt, std::nullopt, std::nullopt};
    EditorEdit::MusicItem m;
    m.id = music;
    m.file = "media/m.mp3";
    m.title = "Yaz şarkısı";
    // Plays from 2 s to 8 s on the story.
    m.start = 2;
    m.length = 6;
    e.music = {m};
    EditorEdit::LookItem l;
    l.id = look;
    l.effect = "sicak";
    l.amount = 0.8;
    // The look spans the whole 10 s of the first clip and is tied to it by id.
    l.a = 0;
    l.b = 10;
    l.clip = e.clips[0].id;
    e.looks = {l};
    // The whole edit goes in as a single change of the history. Tests read the undo depth after
    // this and compare against it, so they do not depend on what the setup added.
    doc->history().change([&](EditorEdit& x) { x = e; });
  }
  QUuid clip(size_t i) const { return doc->edit().clips.at(i).id; }
  const EditorEdit& edit() const { return doc->edit(); }
  // Refers into the document's current clip list; ask again after a change instead of holding the
  // reference. An index past the end throws, through at().
  const EditorEdit::Clip& editClip(size_t i) const { return doc->edit().clips.at(i); }
};

struct RecordingProject {
  QTemporaryDir dir;
  std::unique_ptr<EditorDocument> doc;
  // Without `sources` the manifest stays as writeTake made it, with no camera, screen or
  // microphone added.
  explicit RecordingProject(bool sources = true) {
    const QString take = dir.filePath("Kayıt");
    QDir().mkpath(take);
    std::vector<std::pair<double, int>> frames;
    // 301 frame times at 30 a second, from 100 s to 110 s: the take's clock does not start at
    // zero.
    for (int i = 0; i <= 300; ++i) frames.push_back({100 + i / 30.0, 0});
    editortest::writeTake(take, {editortest::stateLine(0, QUuid::createUuid())}, frames,
                          [sources](TakeFormat::Manifest& m) {
                            if (!sources) return;
                            TakeFormat::Manifest::Source cam;
                            cam.id = "cam";
                            cam.name = "Kamera";
                            cam.kind = "camera";
                            TakeFormat::Manifest::Segment seg;
                            seg.file = "cam-0.mp4";
                            seg.width = 1280;
                            seg.height = 720;
                            // Only the camera gets a segment, and with it a picture size; the
                            // screen source is listed without one.
                            cam.segments = {seg};
                            TakeFormat::Manifest::Source screen;
                            screen.id = "screen";
                            screen.name = "Ekran";
                            screen.kind = "screen";
                            TakeFormat::Manifest::Audio mic;
                            mic.id = "mic";
                            mic.name = "Mikrofon";
                            mic.kind = "mic";
                            mic.file = "mic.m4a";
                            m.sources = {cam, screen};
                            m.audio = {mic};
                          });
    doc = EditorDocument::open(take, EditorLibraries::none());
    EXPECT_TRUE(doc);
  }
};

// An inspector in its own window, the size of the editor's column, with shut
// sections of its own unless it is handed those of another column.
struct Column {
  EditorNotices notices;  // the window's, before the inspector that hears them
  // Null when another column's folds are shared. It stands before `folds`, which is bound to it in
  // the initialiser list, and both stand before `view`, so the inspector is destroyed first.
  std::unique_ptr<InspectorFolds> ownFolds;
  InspectorFolds& folds;
  std::unique_ptr<EditorInspector> view;
  // `studio`: the running studio's switcher, whose scenes a scene clip is offered.
  explicit Column(EditorDocument& doc, bool dark = true, InspectorFolds* shared = nullptr, Switcher* studio = nullptr)
      : ownFolds(shared ? nullptr : std::make_unique<InspectorFolds>(Defaults::shared())),
        folds(shared ? *shared : *ownFolds) {
    view = std::make_unique<EditorInspector>(doc, PanelTones{dark ? Appearance::dark : Appearance::light}, notices, folds, studio);
    setWindowAppearance(view.get(), dark ? Appearance::dark : Appearance::light);
    QPalette pal = view->palette();
    // The inspector gets the side panel's tone as its own background, since in this window there
    // is no editor around it to paint one.
    pal.setColor(QPalette::Window, PanelTones{dark ? Appearance::dark : Appearance::light}.sidePanel());
    view->setPalette(pal);
    view->setAutoFillBackground(true);
    view->resize(272, 980);
    view->show();
    // Settled before the constructor returns, so a test can look for widgets straight away.
    view->settle();
  }
  EditorInspector& operator*() { return *view; }
  EditorInspector* operator->() { return view.get(); }
  void select(const QSet<EditorItem>& items) {
    view->doc().setSelection(items);
    view->settle();
  }
  template <class T>
  T* find(const QString& name) const {
    // Null both when the panel has no content and when nothing of that type has the name. Most
    // names are the localized labels, so callers pass localized(...) text.
    return view->content() ? view->content()->findChild<T*>(name) : nullptr;
  }
  QString info(const QString& label) const {
    auto* row = find<InfoRow>(label);
    // A missing row gives a marker instead of an empty string, so it cannot pass for a row with an
    // empty value.
    return row ? row->value() : QStringLiteral("<yok>");
  }
  void click(const QString& name) {
    auto* b = find<QAbstractButton>(name);
    // A failed ASSERT leaves only this method; the test that called it goes on. A disabled button
    // ignores click(), so a test that depends on the button being enabled checks that itself.
    ASSERT_TRUE(b) << name.toStdString();
    b->click();
    view->settle();
  }
};

// A drag on a slider through `values` (each in the slider's own range), released at the end.
inline void drag(StudioSlider* s, double lower, double upper, const std::vector<double>& values,
                 const std::function<void()>& between = {}) {
  // `values` must not be empty, and `lower` and `upper` must be the slider's real range: a value
  // is turned into a place on the track by proportion. On 10 to 400, the value 100 lies at 90/390,
  // about 23 % of the width.
  const QRectF track = s->trackRect();
  const auto at = [&](double v) {
    return QPointF(track.left() + (v - lower) / (upper - lower) * track.width(), track.center().y());
  };
  // The press lands on the track; the moves may leave it, as a hand's do.
  QPointF start = at(values.front());
  // A first value outside the range would put the press beside the track: 60 on a 0 to 45 slider
  // lies at 133 % of the width. It is moved to the nearest end, a hair inside the right edge.
  start.setX(std::clamp(start.x(), track.left(), track.right() - 0.01));
  QMouseEvent press(QEvent::MouseButtonPress, start, s->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(s, &press);
  // The first value is moved to as well, so a list of one still makes a full press, move and
  // release.
  for (double v : values) {
    QMouseEvent move(QEvent::MouseMove, at(v), s->mapToGlobal(at(v)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(s, &move);
    // Runs while the button is still down, which lets a test advance the clock or look at the
    // panel in the middle of a drag.
    if (between) between();
  }
  QMouseEvent release(QEvent::MouseButtonRelease, at(values.back()), s->mapToGlobal(at(values.back())), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(s, &release);
  // sendEvent delivers at once; this runs what the release has left in the queue.
  QCoreApplication::processEvents();
}

// Writes the widget's picture into $PELLAVO_SNAPSHOTS, when it is set, for a look by eye.
inline void snapshot(QWidget* w, const QString& name) {
  const QString dir = qEnvironmentVariable("PELLAVO_SNAPSHOTS");
  // Unset and empty count the same: no picture is written and nothing fails.
  if (dir.isEmpty()) return;
  EXPECT_TRUE(gfx::writeWindowPng(w, dir + "/" + name + ".png"));
}

// The titles as the interface shows them, from their Turkish keys.
inline QStringList titles(std::initializer_list<const char*> turkish) {
  QStringList out;
  for (const char* t : turkish) out << localized(t);
  return out;
}

}  // namespace pellavo::inspectortest
