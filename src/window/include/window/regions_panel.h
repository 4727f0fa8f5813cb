#pragma once

#include "analysis/region_tally.h"
#include "model/picture_scale.h"

#include <QAbstractTableModel>
#include <QDockWidget>

class QComboBox;
class QLabel;
class QTabWidget;
class QTableView;

namespace spotra {

class Workspace;

// The regions' table: a row for the whole picture and one for each region, with the name, the
// area in pixels (and in the unit squared with a scale), the count per class and in total, and the
// densities per the area unit chosen. A region's name is edited in place (one step of the
// history); a region whose outline crosses itself is marked. It follows every marker and region
// change.
class RegionsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Name, AreaPx, Area, R, G, B, K, Total, RDensity, GDensity, BDensity, KDensity, TotalDensity, ColumnCount };

    explicit RegionsTableModel(Workspace &ws, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    AreaUnit areaUnit() const { return m_unit; }
    void setAreaUnit(AreaUnit unit);
    // Counts again from the workspace as it is now; the outlines are prepared again only after the
    // regions changed (regionsChanged()).
    void recount();
    void regionsChanged() { m_outlinesStale = true; }

private:
    Workspace &m_ws;
    RegionTally m_tally;
    bool m_outlinesStale = true;
    AreaUnit m_unit = AreaUnit::SquareMillimetre;
};

// The grid's cells as counting units: a row per cell (row, column from 1), the count per class and
// in total, the cell's area (a partial last cell says so) and, with a scale, the density. Past
// GridTally::MaxCells cells it lists none and asks for a wider spacing.
class GridCellsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Row, ColumnNumber, R, G, B, K, Total, AreaPx, Density, ColumnCount };

    explicit GridCellsTableModel(Workspace &ws, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void setAreaUnit(AreaUnit unit);
    void recount();
    // Why no cells are listed, or empty.
    QString notListed() const;

private:
    Workspace &m_ws;
    GridTally m_grid;
    AreaUnit m_unit = AreaUnit::SquareMillimetre;
};

// The dock "Regions": the regions' table and the grid cells' table in two tabs, and the area unit
// densities are given per (per mm², ... with a scale; per megapixel without).
class RegionsPanel : public QDockWidget {
    Q_OBJECT
public:
    explicit RegionsPanel(Workspace &ws, QWidget *parent = nullptr);

    RegionsTableModel &regionsModel() const { return *m_regions; }
    GridCellsTableModel &cellsModel() const { return *m_cells; }
    QTableView &regionsView() const { return *m_regionsView; }
    QComboBox &unitBox() const { return *m_unitBox; }

private:
    void fillUnits();
    void scheduleRecount();

    Workspace &m_ws;
    RegionsTableModel *m_regions;
    GridCellsTableModel *m_cells;
    QTableView *m_regionsView;
    QTableView *m_cellsView;
    QLabel *m_cellsNote;
    QComboBox *m_unitBox;
    bool m_recountQueued = false;
    bool m_stale = true; // changes not yet counted (the panel was hidden)
};

} // namespace spotra
