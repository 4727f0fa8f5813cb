#pragma once

#include "model/edit_history.h"
#include "model/levels.h"
#include "model/marker_store.h"

#include <QImage>
#include <QPoint>

#include <memory>
#include <vector>

namespace spotra {

struct ImageLayers;

// The steps the workspace records, one for each kind of edit. Each is made with everything it
// needs, so its first redo is like any later one; undo puts back exactly what redo changed.
namespace edit_steps {

// The marker at index goes in (redo) and out (undo) of the store: a new marker, or a removed one
// the other way round.
std::unique_ptr<EditStep> addMarker(MarkerStore &store, int index, const Marker &marker);
std::unique_ptr<EditStep> removeMarker(MarkerStore &store, int index);
// A finished drag: the marker at index went from one top-left to another.
std::unique_ptr<EditStep> moveMarker(MarkerStore &store, int index, QPoint from, QPoint to);
// Consecutive size changes are one step.
std::unique_ptr<EditStep> resizeMarkers(MarkerStore &store, std::int32_t to);
std::unique_ptr<EditStep> clearMarkers(MarkerStore &store);
std::unique_ptr<EditStep> setMarkerClass(MarkerStore &store, int index, MarkerClass to);
// Markers appended behind the present ones (an import, proposals taken).
std::unique_ptr<EditStep> appendMarkers(MarkerStore &store, std::vector<Marker> markers, const QString &text);
// The non-white pixels of a mask drawn onto the static layer, or (mask null) the layer cleared.
std::unique_ptr<EditStep> changeStaticLayer(ImageLayers &layers, const QImage &mask);

// The picture shown through other levels (see showLevels).
std::unique_ptr<EditStep> changeLevels(ImageLayers &layers, const Levels &to);

} // namespace edit_steps

} // namespace spotra
