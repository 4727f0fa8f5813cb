#pragma once

#include "model/marker_store.h"
#include "workspace_files/class_names.h"

#include <QByteArray>
#include <QImage>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace spotra {

// The channels of a picture's own samples as the measurements name them: "grey" for a 16-bit grey
// picture and for an 8-bit one whose three channels agree everywhere, "red", "green", "blue"
// otherwise.
QStringList measuredChannels(const QImage &samples);

// The measurement table's header: "class,name,x,y,pixels", then per channel "red,red_mean,red_sd".
QByteArray markerMeasurementsHeader(const QStringList &channels);

// One record per marker (in the order given) of what lies under it on the picture's own samples
// (8-bit RGB888, 16-bit Grayscale16 or RGBX64, as the readers give them): its class and name, its
// centre, how many picture pixels its figure at actual size covers (markers of this size, only the
// part inside the picture), then per channel the sample at the centre (empty where the centre lies
// off the picture) and the mean and standard deviation over the figure's pixels (empty where it
// covers none). Each record starts with the fields of lead, if any (a study's picture column).
QByteArray markerMeasurementsRecords(const QImage &samples, const QStringList &channels,
                                     const std::vector<MarkerCentre> &markers, std::int32_t size,
                                     const ClassNames &names, const QByteArray &lead = QByteArray());

// The whole table for one picture: the header and a record per marker.
QByteArray markerMeasurementsCsv(const QImage &samples, const std::vector<MarkerCentre> &markers, std::int32_t size,
                                 const ClassNames &names);

// One picture's part of a study's table: its channels and its records, each led by the picture's
// name.
struct PictureMeasurements {
    QStringList channels;
    QByteArray records;
};
PictureMeasurements measurePicture(const QString &pictureName, const QImage &samples,
                                   const std::vector<MarkerCentre> &markers, std::int32_t size, const ClassNames &names);

// A study's table: "picture" first, then the columns of one picture's, for the union of the
// pictures' channels (grey, red, green, blue, as far as any picture has them); a picture's cells of
// a channel it does not have are left empty.
QByteArray studyMeasurementsCsv(const std::vector<PictureMeasurements> &pictures);

} // namespace spotra
