/*
 * Names a picture's regions file, beside its count: picture p counted in /s/c gives
 * /s/c/p.regions.geojson.
 */
#include "controllers/study_regions.h"

#include <QFileInfo>

namespace spotra {

QString studyRegionsFile(const Study &study, int index)
{
    return QFileInfo(study.countSource(index)).absolutePath() + QLatin1Char('/') + study.picture(index).name +
           QLatin1String(".regions.geojson");
}

} // namespace spotra
