/*
 * Turns requests to edit a picture's markers, static layer, levels, regions and scale into steps
 * for the undo history, and signals what changed. An editing method first closes a running drag,
 * checks its arguments and hands a step to record(), which pushes it and reports the parts it
 * touches; undo() and redo() report the same way. Marker changes also take a second path: the
 * store calls its observer, which emits them again as workspace signals. Current class, grid,
 * inversion and levels preview bypass the history, and opening a picture clears it.
 */
#include "model/workspace.h"

#include <cmath>

#include "edit_steps.h"
#include "region_steps.h"

#include <QCoreApplication>

#include <utility>

namespace spotra {

// What the store reports, passed on as the workspace's signals.
class Workspace::StoreReports : public MarkerStoreObserver {
public:
    explicit StoreReports(Workspace &ws) : m_ws(ws) {}
    void countChanged(MarkerClass c, std::uint16_t n) override { emit m_ws.countChanged(c, n); }
    void markersChanged(const QRect &area) override { emit m_ws.markersChanged(area); }
    void allMarkersChanged() override { emit m_ws.allMarkersChanged(); }

private:
    // The workspace owns this object through m_storeReports, so the reference does not outlive its
    // target.
    Workspace &m_ws;
};

Workspace::Workspace(QObject *parent) : Workspace(EditHistory::DefaultByteBudget, parent) {}

Workspace::Workspace(qsizetype historyBudget, QObject *parent)
    : QObject(parent), m_history(historyBudget), m_storeReports(std::make_unique<StoreReports>(*this))
{
    m_layers.reset();
    m_store.setObserver(m_storeReports.get());
}

Workspace::~Workspace()
{
    // Detached before the members are destroyed, so the store cannot call a report object that is
    // already gone, whichever of the two goes first.
    m_store.setObserver(nullptr);
}

void Workspace::record(std::unique_ptr<EditStep> step)
{
    // Read before the move: afterwards step is null and its touches can no longer be asked for.
    const StepTouches touches = step->touches();
    m_history.push(std::move(step));
    reportStep(touches);
}

// The touches are flags, so one step can send several signals.
void Workspace::reportStep(StepTouches touches)
{
    // The store reports its own changes; the layers and the levels are reported here.
    if (touches & (StepTouch::StaticLayer | StepTouch::Levels))
        emit layersChanged(QRect());
    if (touches & StepTouch::Levels)
        emit levelsChanged();
    if (touches & StepTouch::Regions)
        emit regionsChanged();
    if (touches & StepTouch::Scale)
        emit scaleChanged();
    // Sent last and for each reported step, even when none of the flags above is set.
    emit edited();
}

void Workspace::addMarker(MarkerClass c, std::int32_t x, std::int32_t y)
{
    // Closing the drag first puts its move into the history ahead of the new marker, in the order
    // the user made the changes.
    finishDrag();
    if (m_store.isFull())
        return;
    const Marker m = m_store.markerCentredOn(c, QPoint(x, y), pictureSize());
    record(edit_steps::addMarker(m_store, m_store.markerCount(), m));
}

void Workspace::addMarkers(const std::vector<MarkerCentre> &centres, AddedMarkers source)
{
    finishDrag();
    // Only the free places are filled, from the front of the list: with room for 3 and 5 centres,
    // the last 2 are dropped.
    const size_t room = size_t(MarkerStore::MaxMarkers) - m_store.markerCount();
    std::vector<Marker> markers;
    markers.reserve(std::min(room, centres.size()));
    for (size_t i = 0; i < centres.size() && markers.size() < room; ++i)
        markers.push_back(m_store.markerCentredOn(centres[i].cls, QPoint(centres[i].x, centres[i].y), pictureSize()));
    const QString text = source == AddedMarkers::Imported
                             ? QCoreApplication::translate("spotra::EditHistory", "import markers")
                             : QCoreApplication::translate("spotra::EditHistory", "add proposed markers");
    record(edit_steps::appendMarkers(m_store, std::move(markers), text));
}

void Workspace::removeLastMarker()
{
    // removeMarkerAt() closes a drag itself; the branch without markers has to do it here.
    if (m_store.markerCount() > 0)
        removeMarkerAt(m_store.markerCount() - 1);
    else
        finishDrag();
}

void Workspace::removeMarkerAt(int index)
{
    finishDrag();
    if (index >= 0 && index < m_store.markerCount())
        record(edit_steps::removeMarker(m_store, index));
}

void Workspace::moveMarker(int index, QPoint topLeft)
{
    finishDrag();
    if (index < 0 || index >= m_store.markerCount())
        return;
    // Read after finishDrag(), so the step starts from the place where the marker was let go.
    const Marker &m = m_store.marker(index);
    record(edit_steps::moveMarker(m_store, index, QPoint(m.left, m.top), topLeft));
}

void Workspace::resizeMarkers(std::int32_t size)
{
    finishDrag();
    record(edit_steps::resizeMarkers(m_store, size));
}

void Workspace::clearMarkers()
{
    finishDrag();
    record(edit_steps::clearMarkers(m_store));
}

void Workspace::setMarkerClass(int index, MarkerClass c)
{
    finishDrag();
    if (index >= 0 && index < m_store.markerCount())
        record(edit_steps::setMarkerClass(m_store, index, c));
}

void Workspace::layMask(const QImage &mask)
{
    finishDrag();
    // A null mask is refused because a null image is what clearStaticLayer() passes to empty the
    // layer.
    if (!mask.isNull())
        record(edit_steps::changeStaticLayer(m_layers, mask));
}

void Workspace::clearStaticLayer()
{
    finishDrag();
    record(edit_steps::changeStaticLayer(m_layers, QImage()));
}

void Workspace::setLevels(const Levels &levels)
{
    finishDrag();
    const bool previewing = !m_layers.preview.empty();
    // Cleared before record(), so that listeners called from there no longer find the preview.
    m_layers.preview.clear();
    record(edit_steps::changeLevels(m_layers, levels));
    if (previewing)
        emit layersChanged(QRect()); // the step may have changed nothing, the preview did
}

void Workspace::previewLevels(const Levels &levels)
{
    // Only the preview table is filled; the levels stay as they are and no step is recorded, so
    // endLevelsPreview() goes back by emptying the table.
    m_layers.preview = previewTable(m_layers, levels);
    emit layersChanged(QRect());
}

void Workspace::endLevelsPreview()
{
    if (m_layers.preview.empty())
        return;
    m_layers.preview.clear();
    emit layersChanged(QRect());
}

void Workspace::undo()
{
    finishDrag();
    // A null step means there was nothing to undo, and no signal is sent.
    if (const EditStep *step = m_history.undo())
        reportStep(step->touches());
}

void Workspace::redo()
{
    finishDrag();
    if (const EditStep *step = m_history.redo())
        reportStep(step->touches());
}

void Workspace::startDrag(int index, QPoint grabOffset)
{
    finishDrag();
    if (index < 0 || index >= m_store.markerCount())
        return;
    const Marker &m = m_store.marker(index);
    // The starting place is kept because dragTo() overwrites the marker's position, and
    // finishDrag() needs it as the origin of the step.
    m_drag = Drag{index, grabOffset, QPoint(m.left, m.top)};
}

void Workspace::dragTo(QPoint pointer)
{
    if (!m_drag)
        return;
    const QPoint p = MarkerStore::keptInside(pointer, pictureSize());
    // Moves the marker in the store without a step, so a whole drag becomes a single step at its
    // end. With the pointer at (100, 50) and a grab offset of (3, 4) the corner goes to (97, 46).
    m_store.move(m_drag->index, p.x() - m_drag->grabOffset.x(), p.y() - m_drag->grabOffset.y());
}

void Workspace::finishDrag()
{
    if (!m_drag)
        return;
    const Drag drag = *m_drag;
    // Reset before record(), whose signals may lead a listener back into a method that calls
    // finishDrag(): it then finds no drag and does not record the move twice.
    m_drag.reset();
    if (drag.index >= m_store.markerCount())
        return;
    const Marker &m = m_store.marker(drag.index);
    record(edit_steps::moveMarker(m_store, drag.index, drag.from, QPoint(m.left, m.top)));
}

void Workspace::setCurrentClass(MarkerClass c)
{
    if (c == m_store.currentClass())
        return;
    m_store.setCurrentClass(c);
    emit currentClassChanged(c);
}

void Workspace::setGridShown(bool shown)
{
    if (shown == m_layers.gridShown)
        return;
    m_layers.gridShown = shown;
    emit layersChanged(QRect());
}

void Workspace::setGridSpacing(std::int32_t spacing)
{
    // The grid is drawn from its spacing whenever it is composed: the old lines go with the old value.
    if (spacing <= 0 || spacing == m_gridSpacing)
        return;
    m_gridSpacing = spacing;
    // With the grid hidden nothing visible changes; setGridShown() sends the signal when the grid
    // comes back.
    if (m_layers.gridShown)
        emit layersChanged(QRect());
}

void Workspace::invertPicture()
{
    invertBasePicture(m_layers);
    // 255 - v undoes itself: an entry of 10 becomes 245, and 10 again after a second inversion.
    if (!m_layers.preview.empty()) // the preview follows: it shows the inverse too
        for (uchar &v : m_layers.preview)
            v = uchar(255 - v);
    emit layersChanged(QRect());
}

void Workspace::openPicture(QImage picture, const QString &name, const std::vector<MarkerCentre> &markers)
{
    // What can fail (the shown raster of a 16-bit picture) comes before anything changes.
    ImageLayers shown;
    setPictureSamples(shown, std::move(picture));
    finishDrag();
    m_pictureFileName = name;
    // Taken over field by field, because the grid setting in m_layers has to survive a change of
    // picture.
    m_layers.base = std::move(shown.base);
    m_layers.samples = std::move(shown.samples);
    m_layers.levels = shown.levels;
    m_layers.inverted = false;
    m_layers.preview.clear();
    m_layers.staticLayer = QImage();
    // Also drops the step finishDrag() may just have recorded; the old steps would otherwise act
    // on the new picture's markers and layers.
    m_history.clear();
    std::vector<Marker> placed;
    placed.reserve(std::min(markers.size(), size_t(MarkerStore::MaxMarkers)));
    for (size_t i = 0; i < markers.size() && placed.size() < size_t(MarkerStore::MaxMarkers); ++i)
        placed.push_back(m_store.markerCentredOn(markers[i].cls, QPoint(markers[i].x, markers[i].y), pictureSize()));
    m_store.replaceAll(std::move(placed));
    m_regions.clear();
    m_scale.reset();
    // Stands for the levels, regions and scale as well, which get no signals of their own here.
    emit pictureChanged();
}

void Workspace::addRegion(Region region)
{
    finishDrag();
    // The step takes the complete new list, so the edit is made on a copy and m_regions is left
    // alone until the step is recorded.
    std::vector<Region> regions = m_regions;
    regions.push_back(std::move(region));
    record(edit_steps::changeRegions(m_regions, std::move(regions), edit_steps::regionStepText(RegionChange::Added)));
}

void Workspace::addRegions(std::vector<Region> added)
{
    finishDrag();
    if (added.empty())
        return;
    std::vector<Region> regions = m_regions;
    regions.insert(regions.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    record(edit_steps::changeRegions(m_regions, std::move(regions), edit_steps::regionStepText(RegionChange::Imported)));
}

void Workspace::removeRegion(int index)
{
    finishDrag();
    if (index < 0 || size_t(index) >= m_regions.size())
        return;
    std::vector<Region> regions = m_regions;
    regions.erase(regions.begin() + index);
    record(edit_steps::changeRegions(m_regions, std::move(regions), edit_steps::regionStepText(RegionChange::Removed)));
}

void Workspace::changeRegion(int index, Region region, RegionChange change)
{
    finishDrag();
    if (index < 0 || size_t(index) >= m_regions.size() || m_regions[size_t(index)] == region)
        return;
    std::vector<Region> regions = m_regions;
    regions[size_t(index)] = std::move(region);
    record(edit_steps::changeRegions(m_regions, std::move(regions), edit_steps::regionStepText(change)));
}

void Workspace::setScale(std::optional<PictureScale> scale)
{
    finishDrag();
    // An empty optional passes this check and removes the scale; only a scale that is given has to
    // be valid.
    if (scale && !scale->isValid())
        return;
    if (scale == m_scale)
        return;
    record(edit_steps::changeScale(m_scale, scale));
}

void Workspace::loadRegions(std::vector<Region> regions, std::optional<PictureScale> scale)
{
    // Set without a step, so undo() cannot take it back and edited() is not sent.
    m_regions = std::move(regions);
    m_scale = scale;
    emit regionsChanged();
    emit scaleChanged();
}

void Workspace::reset(std::int32_t spacing)
{
    m_gridSpacing = spacing;
    openPicture(ImageLayers::startPicture(), QString());
}

} // namespace spotra
