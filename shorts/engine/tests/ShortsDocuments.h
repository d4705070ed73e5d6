#pragma once
// Editor documents the shorts controller's tests run on: a plain project of
// movies played by clips, and a take with a microphone lane and a program
// recording.

#include "editor/document/EditorDocument.h"
#include "editor/document/EditorLibraries.h"
#include "editor/document/testing/TakeFixture.h"
#include "editor/model/EditorCoding.h"
#include "editor/model/ProjectInfo.h"
#include "support/JsonFile.h"

#include <QDate>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace pellavo::shortstest {

struct ProjectClip {
  ProjectClip(QUuid media, double a, double b, std::optional<double> speed = std::nullopt)
      : media(media), a(a), b(b), speed(speed) {}
  QUuid media;
  double a = 0, b = 0;
  std::optional<double> speed;
};

// Every media item is a 1920×1080 movie of 120 s, except the stills and the
// smaller ones (1280×960).
inline std::unique_ptr<EditorDocument> project(const QTemporaryDir& dir, const std::vector<QUuid>& media,
                                               const std::vector<ProjectClip>& clips, const QSet<QUuid>& stills = {},
                                               const QSet<QUuid>& smaller = {}) {
  ProjectInfo p;
  p.title = "Proje";
  p.created = QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC);
  EXPECT_TRUE(writeJsonFile(dir.filePath(kProjectInfoFile), toJson(p)).ok());
  EditorEdit e;
  for (const QUuid& id : media) {
    EditorEdit::MediaItem m;
    m.id = id;
    m.path = dir.filePath(id.toString(QUuid::WithoutBraces) + ".mp4");
    m.duration = 120;
    m.width = smaller.contains(id) ? 1280 : 1920;
    m.height = smaller.contains(id) ? 960 : 1080;
    m.hasVideo = true;
    m.hasAudio = true;
    if (stills.contains(id)) m.image = true;
    e.media.push_back(m);
  }
  for (const ProjectClip& c : clips) {
    EditorEdit::Clip clip;
    clip.id = QUuid::createUuid();
    clip.media = c.media;
    clip.a = c.a;
    clip.b = c.b;
    clip.speed = c.speed;
    e.clips.push_back(clip);
  }
  EXPECT_TRUE(writeJsonFile(dir.filePath(kEditFile), toJson(e)).ok());
  return EditorDocument::open(dir.path(), EditorLibraries::none());
}

// A take from 100 to `end` on its clock, with a microphone lane (so its speech
// can be analysed) and a program recording.
inline std::unique_ptr<EditorDocument> micTake(const QTemporaryDir& dir, double end,
                                               std::optional<double> clockStart = std::nullopt) {
  editortest::writeTake(dir.path(), {editortest::stateLine(0, QUuid::createUuid())}, {{100, 0}, {end, 0}},
                        [clockStart](TakeFormat::Manifest& m) {
                          if (clockStart) m.clockStart = *clockStart;
                          m.audio.push_back({"mic", "Mikrofon", "mic", "mic.wav", 100.0});
                          m.program = TakeFormat::Manifest::Program{};
                        });
  QFile(dir.filePath("mic.wav")).open(QIODevice::WriteOnly);
  return EditorDocument::open(dir.path(), EditorLibraries::none());
}

}  // namespace pellavo::shortstest
