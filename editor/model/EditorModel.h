#pragma once
// The video editor's document model: the persisted edit and its records, the
// project folders and their documents, the story, lane packing, orderings and
// small rules.

#include "editor/model/EditorCoding.h"
#include "editor/model/EditorEdit.h"
#include "editor/model/EditorOrder.h"
#include "editor/model/EditorStory.h"
#include "editor/model/EditorUtilities.h"
#include "editor/model/LanePacking.h"
#include "editor/model/ProjectInfo.h"
