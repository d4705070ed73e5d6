#pragma once
// The compiled drawings of background kits. A pixel background defines
// `background` (one colour per pixel) and may define `finish` (reworks each
// pixel of the enlarged result); it is translated to GLSL like an effect, with
// `KitBack` carrying the colours, the sound, the spectrum and the glyph and
// image pictures. A strand background defines `point`, `light` and `finish`;
// its sources are checked with the same rules and compiled into the two
// programs of the bloom stage (KitMeshShader.cpp, with the strand library).
//
// Two process-wide caches (pixel 25, strand 13 entries; emptied whole at the
// limit) sit under their own locks, held only for a lookup or an insert.

#include <QString>

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace pellavo {

struct GlowPipelines;

class KitBackShader {
 public:
  static constexpr int kCacheLimit = 25;
  static const QString& backgroundSignature();
  static const QString& finishSignature();
  static QString fallbackSentence();

  using Compiled = std::variant<std::shared_ptr<const KitBackShader>, QString>;
  // The shader or the failure text (lines beginning "- "); never throws.
  static Compiled compile(const QString& source);
  static int cacheSize();

  // The GLSL fragment texts: the main pass, and the finishing pass that
  // samples the enlarged main picture as `kitSrc`.
  static QString mainFragment(const QString& translated, bool takesSet);
  static QString finishFragment(const QString& translated, bool takesSet);
  // The name a fragment text's program has on the kit device.
  static std::string programName(const QString& fragment);
  // The names of this shader's programs: the main pass, then the finish.
  std::vector<std::string> programNames() const;

  const QString& digest() const { return digest_; }
  const QString& source() const { return source_; }
  const QString& mainGlsl() const { return main_; }
  const QString& finishGlsl() const { return finish_; }  // empty without `finish`
  bool hasFinish() const { return !finish_.isEmpty(); }
  bool takesSet() const { return takesSet_; }
  bool reactsToSound() const { return reactsToSound_; }
  bool usesGlyphs() const { return usesGlyphs_; }

  KitBackShader(QString digest, QString source, QString main, QString finish, bool takesSet);

 private:
  QString digest_;
  QString source_;
  QString main_;
  QString finish_;
  bool takesSet_ = false;
  bool reactsToSound_ = false;
  bool usesGlyphs_ = false;
};

class KitMeshShader {
 public:
  static constexpr int kCacheLimit = 13;
  static const QString& pointSignature();
  static const QString& lightSignature();
  static const QString& finishSignature();

  using Compiled = std::variant<std::shared_ptr<const KitMeshShader>, QString>;
  static Compiled compile(const QString& source);
  static int cacheSize();

  const QString& digest() const { return digest_; }
  const QString& source() const { return source_; }
  bool takesSet() const { return takesSet_; }
  bool reactsToSound() const { return reactsToSound_; }
  // The accumulation and final programs.
  const std::shared_ptr<const GlowPipelines>& pipelines() const { return pipelines_; }

  KitMeshShader(QString digest, QString source, bool takesSet, std::shared_ptr<const GlowPipelines> pipelines);

 private:
  QString digest_;
  QString source_;
  std::shared_ptr<const GlowPipelines> pipelines_;
  bool takesSet_ = false;
  bool reactsToSound_ = false;
};

// Whether the stripped source reads the sound (level, onset, bands, phase,
// SPEC, BAND) and whether it reads the glyph table.
bool kitBackReactsToSound(const QString& stripped);
bool kitBackUsesGlyphs(const QString& stripped);

}  // namespace pellavo
