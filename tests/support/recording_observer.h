#pragma once

#include "model/marker_store.h"
#include "model/workspace.h"

#include <QObject>

#include <QList>
#include <QPair>
#include <QRect>

namespace spotra {

// Records what a marker store (or the workspace holding it) tells its view, so tests can check
// exactly which fields were written.
class RecordingObserver : public MarkerStoreObserver {
public:
    QList<QPair<MarkerClass, int>> counterWrites;
    QList<QRect> changedAreas;
    int allChanged = 0;

    void countChanged(MarkerClass c, std::uint16_t n) override { counterWrites.append({c, int(n)}); }
    void markersChanged(const QRect &area) override { changedAreas.append(area); }
    void allMarkersChanged() override { ++allChanged; }
    void reset() { counterWrites.clear(); changedAreas.clear(); allChanged = 0; }

    // Records what a workspace reports of its markers, as it would its store's reports.
    void listenTo(const Workspace &ws)
    {
        QObject::connect(&ws, &Workspace::countChanged, &m_context, [this](MarkerClass c, std::uint16_t n) { countChanged(c, n); });
        QObject::connect(&ws, &Workspace::markersChanged, &m_context, [this](const QRect &area) { markersChanged(area); });
        QObject::connect(&ws, &Workspace::allMarkersChanged, &m_context, [this] { allMarkersChanged(); });
    }

private:
    QObject m_context; // ends the connections with the observer
};

} // namespace spotra
