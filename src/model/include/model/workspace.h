#pragma once

#include "model/edit_history.h"
#include "model/image_layers.h"
#include "model/marker_store.h"
#include "model/picture_scale.h"
#include "model/regions.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace spotra {

// The program's whole state: the markers, the picture layers, the grid and the name of the picture
// last opened. It is read through the const accessors and changed only through the edits below,
// each of which first ends a drag under way, records itself as one step of the history where it
// changes the markers or the static markers, and reports what changed by the signals. The window
// holds one; tests make their own.
class Workspace : public QObject {
    Q_OBJECT
public:
    static constexpr std::int32_t InitialGridSpacing = 50;

    // Where markers added in one step come from, which names the step.
    enum class AddedMarkers { Imported, Proposed };

    explicit Workspace(QObject *parent = nullptr);
    // With a history that keeps what its steps hold within this many bytes.
    explicit Workspace(qsizetype historyBudget, QObject *parent = nullptr);
    ~Workspace() override;

    const MarkerStore &store() const { return m_store; }
    const ImageLayers &layers() const { return m_layers; }
    const EditHistory &history() const { return m_history; }
    std::int32_t gridSpacing() const { return m_gridSpacing; }
    bool gridShown() const { return m_layers.gridShown; }
    const QString &pictureFileName() const { return m_pictureFileName; }
    QSize pictureSize() const { return m_layers.size(); }
    MarkerClass currentClass() const { return m_store.currentClass(); }

    // Edits of the markers and the static markers, each one step of the history; an edit that
    // changes nothing records nothing.
    // A marker of class c centred on (x, y) kept inside the picture; nothing when the store is full.
    void addMarker(MarkerClass c, std::int32_t x, std::int32_t y);
    // Markers appended behind the present ones as one step, as far as the store has room.
    void addMarkers(const std::vector<MarkerCentre> &centres, AddedMarkers source);
    void removeLastMarker();
    // Removes the marker at index 0..markerCount() - 1; other indices change nothing.
    void removeMarkerAt(int index);
    // Puts the square of the marker at index at topLeft.
    void moveMarker(int index, QPoint topLeft);
    // Consecutive size changes are one step.
    void resizeMarkers(std::int32_t size);
    void clearMarkers();
    void setMarkerClass(int index, MarkerClass c);
    // Draws the non-white pixels of a decoded mask onto the static layer from (0, 0).
    void layMask(const QImage &mask);
    void clearStaticLayer();
    // Shows the picture through these levels (clamped to its scale; see Levels), one step; ends
    // a preview.
    void setLevels(const Levels &levels);
    // The regions drawn on the picture and the size of its pixels, kept with its count. Each
    // change is one step of the same history (a change that changes nothing records nothing):
    // a region added, several imported, one removed, one replaced (moved, reshaped, renamed; by
    // its index from 0), the scale set or removed. An index out of range changes nothing.
    const std::vector<Region> &regions() const { return m_regions; }
    const std::optional<PictureScale> &scale() const { return m_scale; }
    void addRegion(Region region);
    void addRegions(std::vector<Region> regions);
    void removeRegion(int index);
    void changeRegion(int index, Region region, RegionChange change);
    void setScale(std::optional<PictureScale> scale);
    // Outside the history, as a picture opens: the regions and the scale its files keep.
    void loadRegions(std::vector<Region> regions, std::optional<PictureScale> scale);

    void undo();
    void redo();
    // The state now is the one last kept in a file: the history's clean state (see
    // EditHistory::setClean).
    void setClean() { m_history.setClean(); }

    // A drag: the marker at index follows the pointer, the point grabOffset of its square under
    // it, the pointer kept inside the picture. It is one step, recorded when it finishes, which
    // every other edit does first.
    void startDrag(int index, QPoint grabOffset);
    void dragTo(QPoint pointer);
    void finishDrag();
    bool isDragging() const { return m_drag.has_value(); }

    // Changes outside the history.
    void setCurrentClass(MarkerClass c);
    void setGridShown(bool shown);
    // Spacings of 0 or less change nothing.
    void setGridSpacing(std::int32_t spacing);
    // What is shown becomes its inverse (255 - c in every channel), after the levels.
    void invertPicture();
    // While levels are being chosen: what is drawn shows the picture through these levels, computed
    // only for the pixels drawn (see ImageLayers::preview); the shown raster stays as it is.
    void previewLevels(const Levels &levels);
    void endLevelsPreview();
    // A new picture from its samples (see setPictureSamples) under this name, with no static
    // markers and these markers (kept inside the picture, as far as the store has room), and a
    // history of its own.
    void openPicture(QImage picture, const QString &name, const std::vector<MarkerCentre> &markers = {});
    // The start state: the white start picture under no name, no markers, this grid spacing.
    void reset(std::int32_t spacing = InitialGridSpacing);

signals:
    // The count of class c is now n.
    void countChanged(MarkerClass c, std::uint16_t n);
    // The marker drawing changed inside this rectangle of image coordinates.
    void markersChanged(const QRect &area);
    // Every marker may have changed (cleared, resized).
    void allMarkersChanged();
    // The picture layers changed inside area; a null area: anywhere.
    void layersChanged(const QRect &area);
    // The picture was replaced (its size may have changed), the markers with it. This is no edit:
    // who follows the markers listens to both.
    void pictureChanged();
    // The levels the picture is shown through changed (an edit, an undo, a redo).
    void levelsChanged();
    void currentClassChanged(MarkerClass c);
    // The markers or the static markers changed through an edit, an undo or a redo.
    void edited();
    // The regions, or the scale, changed (an edit, an undo, a redo, a picture opened, regions loaded).
    void regionsChanged();
    void scaleChanged();

private:
    class StoreReports;

    // Does the step as the newest of the history, then reports it.
    void record(std::unique_ptr<EditStep> step);
    // Reports a step done, undone or redone by what it touches.
    void reportStep(StepTouches touches);

    MarkerStore m_store;
    ImageLayers m_layers;
    EditHistory m_history;
    std::int32_t m_gridSpacing = InitialGridSpacing;
    std::vector<Region> m_regions;
    std::optional<PictureScale> m_scale;
    QString m_pictureFileName;
    std::unique_ptr<StoreReports> m_storeReports;
    struct Drag {
        int index;
        QPoint grabOffset;
        QPoint from; // the marker's top-left when the drag began
    };
    std::optional<Drag> m_drag;
};

} // namespace spotra
