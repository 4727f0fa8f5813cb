#pragma once

#include "model/edit_history.h"
#include "model/picture_scale.h"
#include "model/regions.h"

#include <memory>
#include <optional>
#include <vector>

namespace spotra::edit_steps {

// The picture's regions become these (redo) and go back to what they were (undo); text names the
// change ("add region", ...).
std::unique_ptr<EditStep> changeRegions(std::vector<Region> &regions, std::vector<Region> to, const QString &text);
// The picture's scale becomes this one, or none.
std::unique_ptr<EditStep> changeScale(std::optional<PictureScale> &scale, std::optional<PictureScale> to);

// The names of the region steps, as the Edit menu gives them.
QString regionStepText(RegionChange change);

} // namespace spotra::edit_steps
