#pragma once
// The seven sections of the main window in rail order. The navigation stores
// the current one; the rail, the menus and the launch options name them.

#include <QString>

#include <array>
#include <optional>

namespace pellavo {

enum class AppSection { stage, live, scenes, audio, cameras, market, settings };

inline constexpr std::array<AppSection, 7> kAllSections{AppSection::stage,   AppSection::live,   AppSection::scenes,
                                                        AppSection::audio,   AppSection::cameras, AppSection::market,
                                                        AppSection::settings};

QString rawValue(AppSection section);
// Exactly the seven raw values, case-sensitive; anything else is no section.
std::optional<AppSection> sectionFromRaw(const QString& raw);
// Looked up at every read, so a language change shows at once.
QString sectionTitle(AppSection section);
QString sectionSubtitle(AppSection section);

}  // namespace pellavo
