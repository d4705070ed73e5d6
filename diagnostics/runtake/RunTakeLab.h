#pragma once
// `--runtake OUT THREE INTERACTION [SECONDS] [--bg BACKGROUND]`: a short live
// take with a 3D layer, an interaction, chat and captions, recorded through
// the real live path into OUT/"Kayıt" and then opened in the editor, which
// is timed drawing, playing, seeking, scrubbing and exporting it.

#include "platforms/chatmessage/ChatMessage.h"
#include "support/CommandLine.h"

#include <QString>

#include <functional>
#include <memory>

#include <optional>
#include <vector>

namespace pellavo {
class BackgroundLibrary;
class CaptionFeed;
class ChatFeed;
struct EditorLibraries;
class Compositor;
class LiveOutput;
class RecordCenter;
struct RendererServices;
}
namespace pellavo::interaction {
class InteractionCenter;
}
namespace pellavo::three {
class ThreeHost;
}

namespace pellavo::RunTakeLab {

inline const QString kTakeFolder = QStringLiteral("Kayıt");

struct Arguments {
  QString out;
  QString three;
  QString interaction;
  double seconds = 16;
  std::optional<QString> background;
};

// None when the flag is absent or fewer than three arguments follow it.
std::optional<Arguments> parse(const QStringList& args);

// The studio's own engine drawing scenes with the services given and feeding the encoders of the output given
// (which outlives it), which the app makes: the lab sits below the app.
using EngineMaker = std::function<std::unique_ptr<Compositor>(const RendererServices&, const LiveOutput&)>;

// What the take runs in, handed by the studio's wiring.
struct Studio {
  EngineMaker makeEngine;
  // The interaction centre, in which the take's interaction runs.
  interaction::InteractionCenter& interactions;
  // The recording, whose take feeds and hooks the take gets.
  RecordCenter& record;
  // The installed backgrounds, which the renderer resolves the take's scene background through.
  BackgroundLibrary& backgrounds;
  // The 3D host the studio's renderers draw the take's 3D layer through.
  three::ThreeHost& threeHost;
  // What the editor's document of the take asks of the kit libraries.
  const EditorLibraries& libraries;
  // What the studio's scene renderers draw with, which the take's chat layers draw beside.
  const RendererServices& renderer;
  // The studio's chat feed, which the take's chat layers draw and the recording keeps.
  ChatFeed& chat;
  // The studio's caption feed, which the recording keeps.
  CaptionFeed& captions;
};

std::optional<int> runTakeFlags(const CommandLine& line, const Studio& studio);
int run(const Arguments& arguments, const Studio& studio);

// Seconds after the take's start at which the sample chat and captions
// come: from 3 s every 1.1 s while before the last second; none for a take
// of 4 s or less.
std::vector<double> chatOffsets(double seconds);
// The n-th sample message: every third a paid one from YouTube.
ChatMessage sampleMessage(int n);

}  // namespace pellavo::RunTakeLab
