/*
 * Runs a table of names through the asset name checks and compares each verdict with the expected
 * one. The rows sit on both sides of each limit: length, first character, allowed characters,
 * extension and its case.
 */
#include "kits/validation/AssetNames.h"

#include <gtest/gtest.h>

#include <functional>

namespace pellavo {

TEST(AssetNames, OneRuleForEveryKind) {
  using Check = std::function<bool(const QString&)>;
  // 60 letters and ".png" make 64 characters, the most isAssetFileName takes; one letter more
  // makes 65 and must fail.
  const QString name64 = QString(60, 'a') + ".png";
  const QString name65 = QString(61, 'a') + ".png";
  struct Case {
    const char* what;
    Check check;
    QString name;
    bool accepted;
  };
  // Case matters differently by kind: "photo.PNG" passes because the extension is lower-cased
  // before the lookup, while "glow.METAL" fails against a pattern written in lower case. For
  // shaders and scripts the limit of 60 covers the part before the extension. ".png" fails on its
  // first character and "photo" for want of a dot.
  const Case cases[] = {
      {"image", isImageFileName, "photo.PNG", true},
      {"image", isImageFileName, "a..png", false},
      {"image", isImageFileName, ".png", false},
      {"image", isImageFileName, "photo", false},
      {"image", isImageFileName, name64, true},
      {"image", isImageFileName, name65, false},
      {"image", isImageFileName, "sub/photo.png", false},
      {"image", isImageFileName, "-photo.png", false},
      {"image", isImageFileName, "fo to.png", false},
      {"image", isImageFileName, QString::fromUtf8("ışık.png"), false},
      {"image", isImageFileName, "a.tiff", true},
      // A line break after the name is not the end of the name.
      {"image", isImageFileName, "photo.png\n", false},
      {"shader", isShaderFileName, "glow.metal\n", false},
      {"script", isScriptFileName, "row.js\n", false},
      {"image", isImageFileName, "a.mp4", false},
      {"video", isVideoFileName, "clip.M4V", true},
      {"video", isVideoFileName, "clip.mov", true},
      {"video", isVideoFileName, "clip.png", false},
      {"sound", isSoundFileName, "ding.aif", true},
      {"sound", isSoundFileName, "ding.caf", true},
      {"sound", isSoundFileName, "ding.ogg", false},
      {"lut", isLUTFileName, "warm.CUBE", true},
      {"lut", isLUTFileName, "warm.3dl", false},
      {"font", isFontFileName, "Inter-Bold.otf", true},
      {"font", isFontFileName, "Inter.woff", false},
      {"model", isModelFileName, "scene.glb", true},
      {"model", isModelFileName, "scene.json", true},
      {"model", isModelFileName, "scene.fbx", false},
      {"model", isModelFileName, "model.gltf", true},
      {"model", isModelFileName, "scene.bin", true},
      {"model", isModelFileName, "sky.hdr", true},
      {"model", isModelFileName, "font.woff", false},
      {"font", isFontFileName, ".frame.ttf", false},
      {"shader", isShaderFileName, QString(60, 'a') + ".metal", true},
      {"shader", isShaderFileName, QString(61, 'a') + ".metal", false},
      {"shader", isShaderFileName, "glow.METAL", false},
      {"shader", isShaderFileName, "a..b.metal", false},
      {"script", isScriptFileName, QString(60, 'a') + ".js", true},
      {"script", isScriptFileName, QString(61, 'a') + ".js", false},
      {"script", isScriptFileName, "game.mjs", false},
  };
  // EXPECT_EQ carries on after a failure, so one run shows each wrong row. The rows share this
  // line, hence the kind and name in the message.
  for (const auto& c : cases) EXPECT_EQ(c.check(c.name), c.accepted) << c.what << " " << c.name.toStdString();
}

}  // namespace pellavo
