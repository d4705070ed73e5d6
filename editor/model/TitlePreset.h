#pragma once
// The five ready-made titles and every value a new title of each gets.

#include "editor/model/EditorEdit.h"

#include <QSize>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>

namespace pellavo {

enum class TitlePreset { title, lowerThird, subtitle, statement, tag };

inline constexpr std::array<TitlePreset, 5> kTitlePresets = {TitlePreset::title, TitlePreset::lowerThird,
                                                             TitlePreset::subtitle, TitlePreset::statement,
                                                             TitlePreset::tag};

QString toString(TitlePreset preset);
std::optional<TitlePreset> titlePresetFromString(const QString& text);
// The shelf tile's caption and the text of a new title, in the user's language.
QString titlePresetLabel(TitlePreset preset);
QString titlePresetDefaultText(TitlePreset preset);

// A new title with a fresh id; `anchor` and `at` are stored as given.
EditorEdit::TitleItem makeTitle(TitlePreset preset, const std::optional<QUuid>& anchor, double at, QSize output);

// The display name of a caption preset, as the inspector and the shorts panel show it.
QString captionPresetTitle(EditorEdit::CaptionStyle::Preset preset);

}  // namespace pellavo
