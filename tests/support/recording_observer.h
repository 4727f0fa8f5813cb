#pragma once

#include "model/marker_store.h"

#include <QList>
#include <QPair>
#include <QRect>

namespace spotra {

// Records what a marker store tells its view, so tests can check exactly which fields were written.
class RecordingObserver : public MarkerStoreObserver {
public:
    QList<QPair<MarkerClass, int>> counterWrites;
    QList<QRect> changedAreas;
    int allChanged = 0;

    void countChanged(MarkerClass c, std::uint16_t n) override { counterWrites.append({c, int(n)}); }
    void markersChanged(const QRect &area) override { changedAreas.append(area); }
    void allMarkersChanged() override { ++allChanged; }
    void reset() { counterWrites.clear(); changedAreas.clear(); allChanged = 0; }
};

} // namespace spotra
