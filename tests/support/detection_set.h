#pragma once

#include "analysis/object_detector.h"

#include <QImage>
#include <QPointF>
#include <QString>

#include <vector>

namespace spotra {

// Pictures with known object centres for measuring the object detector, made from a seed (the same
// seed always gives the same picture). Each kind shows one thing the detector must cope with.
enum class DetectionSetKind {
    Shaded,        // bright objects on a ground whose light falls off unevenly to every edge
    DarkShaded,    // dark objects on a bright, unevenly lit ground
    Sizes,         // objects from half to twice the diameter, apart
    Touching,      // objects of the diameter in touching pairs, rows and clumps
    EdgeBands,     // a bright slide border and a dark vignette along the edges, objects inside
    NoiseJpeg,     // strong noise, then through the JPEG encoder and decoder
    Deep,          // 16 bits a pixel, a shaded ground, a narrow range of values
    FineTexture,   // a textured ground whose grain is a third of the objects' size
    CoarseTexture, // a textured ground whose grain is near the objects' size
};

inline constexpr DetectionSetKind AllDetectionSetKinds[] = {
    DetectionSetKind::Shaded,     DetectionSetKind::DarkShaded,  DetectionSetKind::Sizes,
    DetectionSetKind::Touching,   DetectionSetKind::EdgeBands,   DetectionSetKind::NoiseJpeg,
    DetectionSetKind::Deep,       DetectionSetKind::FineTexture, DetectionSetKind::CoarseTexture,
};

// A short name for tables: "shaded", "dark shaded", ...
QString detectionSetKindName(DetectionSetKind kind);
bool isTexturedKind(DetectionSetKind kind);

struct DetectionSetPicture {
    QImage picture;
    int diameter = 0; // the diameter a user would give
    std::vector<QPointF> centres;
    std::vector<double> radii; // each object's mean radius
};

DetectionSetPicture makeDetectionSetPicture(DetectionSetKind kind, unsigned seed);

// Proposals against true centres, matched one to one (the nearest pairs first) within a radius.
struct DetectionScore {
    int objects = 0;
    int proposals = 0;
    int matched = 0;
    // Proposals matched to no object lying within half a diameter of the picture's edge.
    int strayAtEdge = 0;
    // Proposals lying on an object (within its radius of its centre), and the objects with any.
    int onObjects = 0;
    int objectsProposed = 0;

    double precision() const { return proposals ? double(matched) / proposals : 1.0; }
    double recall() const { return objects ? double(matched) / objects : 1.0; }
    double f1() const
    {
        const double p = precision(), r = recall();
        return p + r > 0 ? 2 * p * r / (p + r) : 0.0;
    }
    // Proposals on an object per object that has any: above 1 when objects are split.
    double proposalsPerObject() const { return objectsProposed ? double(onObjects) / objectsProposed : 0.0; }

    DetectionScore &operator+=(const DetectionScore &o);
};

DetectionScore scoreDetection(const std::vector<QPoint> &found, const DetectionSetPicture &truth, double radius);

// The detector with only the diameter given (and the polarity guessed as the dialog guesses it),
// scored against the picture's centres within half a diameter.
DetectionScore detectAndScore(const DetectionSetPicture &picture);

} // namespace spotra
