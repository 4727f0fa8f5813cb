#pragma once

#include "workspace_files/class_names.h"

#include <optional>

namespace spotra {

class Study;

// The name of the file a study keeps its classes' names in, beside its counts.
inline constexpr char StudyClassNamesFile[] = "spotra-classes.json";

// The classes' names kept for the study: its "spotra-classes.json" where the counts go, or the
// study folder's own where the counts go elsewhere and none is kept there. Nothing where the study
// keeps none, or where the file is no plain file (a link, a folder: the program names the file by
// itself and follows no link there), or holds no names. Fails when the file cannot be read.
std::optional<ClassNames> readStudyClassNames(const Study &study);

// Keeps the names for the study where its counts go, as the counts are replaced: no link followed,
// only a plain file replaced, and only when complete.
void writeStudyClassNames(const Study &study, const ClassNames &names);

// The names for pictures opened alone, kept in the program's settings.
ClassNames defaultClassNames();
void setDefaultClassNames(const ClassNames &names);

} // namespace spotra
