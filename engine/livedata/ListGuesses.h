#pragma once
// What a freshly bound list shows: which member of its items is the text and
// which the picture, guessed from the members of the first item.

#include "engine/livedata/FlattenJSON.h"

#include <optional>

namespace pellavo {

// An http(s) address whose path ends in a picture extension or names one
// ("avatar", "logo" …).
bool isImageAddress(const QString& text);
// Over the first item's members (relative paths in natural order with samples).
std::optional<QString> guessTextFieldIn(const std::vector<PathValue>& members);
std::optional<QString> guessImageFieldIn(const std::vector<PathValue>& members);

}  // namespace pellavo
