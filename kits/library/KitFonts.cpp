// The font check of text settings goes through fontconfig, which answers
// without a running GUI (the kit tool server runs headless).

#include "kits/library/KitSetting.h"

#include <fontconfig/fontconfig.h>

#include <mutex>

namespace pellavo {

namespace {

// Only the value at index 0 is read, so a font that lists several family names is known by its
// first. The pattern owns the returned bytes; copying them into a QString keeps the name usable
// once the pattern is destroyed.
QString stringOf(FcPattern* pattern, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value) return {};
  return QString::fromUtf8(reinterpret_cast<const char*>(value));
}

struct Installed {
  QString postScriptName;
  QString family;
};

// Listed once, on the first call, and kept until the process ends, so a font installed later goes
// unseen here. The empty pattern sets no condition, which makes the list cover every font of the
// current configuration.
const std::vector<Installed>& installedFonts() {
  static const std::vector<Installed> fonts = [] {
    std::vector<Installed> out;
    FcPattern* all = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_POSTSCRIPT_NAME, FC_FAMILY, nullptr);
    if (FcFontSet* set = FcFontList(nullptr, all, objects)) {
      for (int i = 0; i < set->nfont; ++i)
        out.push_back({stringOf(set->fonts[i], FC_POSTSCRIPT_NAME), stringOf(set->fonts[i], FC_FAMILY)});
      FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(all);
    return out;
  }();
  return fonts;
}

}  // namespace

FontMatch matchFont(const QString& name) {
  // Held for the whole call, so lookups from several threads take turns in fontconfig.
  static std::mutex lock;
  std::lock_guard guard(lock);
  for (const Installed& f : installedFonts())
    if (f.postScriptName.compare(name, Qt::CaseInsensitive) == 0 || f.family.compare(name, Qt::CaseInsensitive) == 0)
      return {f.postScriptName, f.family};
  // What the system would draw instead.
  FontMatch out;
  FcPattern* pattern = FcPatternCreate();
  const QByteArray family = name.toUtf8();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
  FcPatternAddDouble(pattern, FC_SIZE, 12);
  // FcFontMatch expects both substitutions on the pattern first: the configuration's rules, then
  // the defaults for what is still unset.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    out = {stringOf(match, FC_POSTSCRIPT_NAME), stringOf(match, FC_FAMILY)};
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return out;
}

}  // namespace pellavo
