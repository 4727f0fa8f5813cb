/*
 * Shows the counts, areas and densities of the regions and of the grid's cells in a dock panel
 * with two tables. The workspace's signals lead to scheduleRecount(), which joins the changes of
 * one event loop turn and has both models rebuild their counts under a model reset. The models
 * hold tallies and an area unit, but read the scale from the workspace whenever a view asks.
 * Without a scale densities are per megapixel, and fillUnits() keeps the unit box in line with
 * that.
 */
#include "window/regions_panel.h"

#include "model/workspace.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace spotra {

namespace {

// A whole number whole, any other to six significant digits, in the user's decimal sign.
QString number(double v)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // The bound keeps the cast within qint64 and sends infinity, which equals its own trunc(), to
    // the general format. 1234567 is shown as it is, and 12.3456789 as 12.3457.
    if (v == std::trunc(v) && std::abs(v) < 1e15)
        return locale.toString(qint64(v));
    return locale.toString(v, 'g', 6);
}

QString perUnit(AreaUnit unit)
{
    switch (unit) {
    case AreaUnit::SquareMillimetre: return RegionsPanel::tr("per mm\u00B2");
    case AreaUnit::SquareMicrometre: return RegionsPanel::tr("per \u00B5m\u00B2");
    case AreaUnit::SquareCentimetre: return RegionsPanel::tr("per cm\u00B2");
    case AreaUnit::SquareMetre: return RegionsPanel::tr("per m\u00B2");
    case AreaUnit::Hectare: return RegionsPanel::tr("per ha");
    case AreaUnit::Megapixel: return RegionsPanel::tr("per megapixel");
    }
    return {};
}

QString areaSymbol(AreaUnit unit)
{
    return unit == AreaUnit::Megapixel ? RegionsPanel::tr("MP") : unit == AreaUnit::Hectare ? RegionsPanel::tr("ha")
                                                                                            : areaUnitSymbol(unit);
}

} // namespace

// Counts at once so that the views find a tally to read. Row 0 stands for the whole picture and
// row i + 1 for region i, which data(), flags() and setData() rely on.
RegionsTableModel::RegionsTableModel(Workspace &ws, QObject *parent) : QAbstractTableModel(parent), m_ws(ws)
{
    recount();
}

void RegionsTableModel::recount()
{
    beginResetModel();
    // Changed outlines need a new RegionTally. Otherwise the outlines it holds are reused and only
    // the centres are counted again, so a change of regions has to set m_outlinesStale before it
    // gets here.
    if (m_outlinesStale)
        m_tally = RegionTally(m_ws.regions(), m_ws.store().centres());
    else
        m_tally.recount(m_ws.store().centres());
    m_outlinesStale = false;
    endResetModel();
}

// A new unit changes the header texts as well as the cells, and a reset makes the views read both
// again.
void RegionsTableModel::setAreaUnit(AreaUnit unit)
{
    beginResetModel();
    m_unit = unit;
    endResetModel();
}

int RegionsTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1 + m_tally.regionCount();
}

int RegionsTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Works out each cell on demand from the tally and the workspace. Row 0 gives region -1, the whole
// picture, which must not be used as an index.
QVariant RegionsTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole &&
                             role != Qt::TextAlignmentRole))
        return {};
    const int region = index.row() - 1;
    const bool whole = region < 0;
    if (role == Qt::TextAlignmentRole)
        return index.column() == Name ? QVariant() : QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
    const QSize picture = m_ws.pictureSize();
    // Converting the width first makes the product a double: 50000 by 50000 pixels is
    // 2,500,000,000, more than a 32-bit int holds.
    const double areaPx = whole ? double(picture.width()) * picture.height() : m_tally.outline(region).area();
    const ClassTally &counts = whole ? m_tally.pictureCounts() : m_tally.counts(region);
    const std::optional<PictureScale> &scale = m_ws.scale();
    const AreaUnit unit = scale ? m_unit : AreaUnit::Megapixel;
    const bool crosses = !whole && m_tally.outline(region).crossesItself();
    if (role == Qt::ToolTipRole)
        return crosses && index.column() == Name ? tr("The outline crosses itself: what it holds follows the even-odd rule.")
                                                 : QVariant();
    switch (index.column()) {
    case Name: {
        if (whole)
            return tr("(whole picture)");
        const QString name = m_ws.regions()[size_t(region)].name;
        // The editor gets the plain name, so the note about crossing does not become part of it.
        return role == Qt::EditRole || !crosses ? name : tr("%1 (crosses itself)").arg(name);
    }
    case AreaPx: return number(areaPx);
    case Area:
        return scale ? QString(number(areaIn(areaPx, scale, m_unit)) + QLatin1Char(' ') + areaSymbol(m_unit)) : QString();
    case R:
    case G:
    case B:
    // Subtracting R turns the column into an index of the ClassTally, so these four columns have
    // to stay together and in its order. The density columns do the same from RDensity.
    case K: return counts[size_t(index.column() - R)];
    case Total: return totalOf(counts);
    case RDensity:
    case GDensity:
    case BDensity:
    case KDensity:
    case TotalDensity: {
        // Without a scale, 50 markers on 500,000 px lie on 0.5 megapixels, which gives 100 per
        // megapixel.
        const double n = index.column() == TotalDensity ? totalOf(counts) : counts[size_t(index.column() - RDensity)];
        return number(n / areaIn(areaPx, scale, unit));
    }
    default: return {};
    }
}

QVariant RegionsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The same choice of unit as in data(); if the two differed, the header would name another
    // unit than the figures use.
    const QString per = perUnit(m_ws.scale() ? m_unit : AreaUnit::Megapixel);
    switch (section) {
    case Name: return tr("Region");
    case AreaPx: return tr("Area, px");
    case Area: return tr("Area");
    case R: return QStringLiteral("R");
    case G: return QStringLiteral("G");
    case B: return QStringLiteral("B");
    case K: return QStringLiteral("K");
    case Total: return tr("Total");
    case RDensity: return tr("R %1").arg(per);
    case GDensity: return tr("G %1").arg(per);
    case BDensity: return tr("B %1").arg(per);
    case KDensity: return tr("K %1").arg(per);
    case TotalDensity: return tr("Total %1").arg(per);
    default: return {};
    }
}

Qt::ItemFlags RegionsTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == Name && index.row() > 0)
        f |= Qt::ItemIsEditable;
    return f;
}

// Renames through the workspace, as the model keeps no names of its own. An invalid index has row
// -1 and is refused along with row 0. Spaces around the name are dropped, and a name of nothing
// but spaces is refused, which leaves the old one.
bool RegionsTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || index.column() != Name || index.row() < 1)
        return false;
    const QString name = value.toString().trimmed();
    if (name.isEmpty())
        return false;
    Region renamed = m_ws.regions()[size_t(index.row() - 1)];
    renamed.name = name;
    m_ws.changeRegion(index.row() - 1, renamed, RegionChange::Renamed);
    return true;
}

GridCellsTableModel::GridCellsTableModel(Workspace &ws, QObject *parent) : QAbstractTableModel(parent), m_ws(ws)
{
    recount();
}

// Built anew each time, as the cells depend on the picture's size and the spacing as well as on
// the markers.
void GridCellsTableModel::recount()
{
    beginResetModel();
    m_grid = GridTally(m_ws.pictureSize(), m_ws.gridSpacing(), m_ws.store().centres());
    endResetModel();
}

void GridCellsTableModel::setAreaUnit(AreaUnit unit)
{
    beginResetModel();
    m_unit = unit;
    endResetModel();
}

QString GridCellsTableModel::notListed() const
{
    return m_grid.isCounted() ? QString() : TallyMessages::tooManyCells(m_grid.cellCount());
}

int GridCellsTableModel::rowCount(const QModelIndex &parent) const
{
    // A grid that was not counted has no rows, so views do not ask data() for its cells;
    // notListed() then gives the text shown instead.
    return parent.isValid() || !m_grid.isCounted() ? 0 : int(m_grid.cellCount());
}

int GridCellsTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant GridCellsTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::TextAlignmentRole))
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    // The list runs through the grid row by row. With 5 columns, table row 12 is grid row 2,
    // column 2, shown as 3 and 3 because the display counts from one.
    const int row = index.row() / m_grid.columns(), column = index.row() % m_grid.columns();
    const ClassTally &counts = m_grid.counts(row, column);
    const QRect cell = m_grid.cell(row, column);
    const double areaPx = double(cell.width()) * cell.height();
    // With a spacing of 100, a cell of 50 by 100 px is partial and has an area of 5000 px. Its
    // density is worked out over that area and not over the 10,000 px of a full cell.
    const bool partial = cell.width() < m_grid.spacing() || cell.height() < m_grid.spacing();
    switch (index.column()) {
    case Row: return row + 1;
    case ColumnNumber: return column + 1;
    case R:
    case G:
    case B:
    case K: return counts[size_t(index.column() - R)];
    case Total: return totalOf(counts);
    case AreaPx: return partial ? tr("%1 (partial)").arg(number(areaPx)) : number(areaPx);
    case Density: {
        const std::optional<PictureScale> &scale = m_ws.scale();
        return number(totalOf(counts) / areaIn(areaPx, scale, scale ? m_unit : AreaUnit::Megapixel));
    }
    default: return {};
    }
}

QVariant GridCellsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Row: return tr("Row");
    case ColumnNumber: return tr("Column");
    case R: return QStringLiteral("R");
    case G: return QStringLiteral("G");
    case B: return QStringLiteral("B");
    case K: return QStringLiteral("K");
    case Total: return tr("Total");
    case AreaPx: return tr("Area, px");
    case Density: return tr("Total %1").arg(perUnit(m_ws.scale() ? m_unit : AreaUnit::Megapixel));
    default: return {};
    }
}

RegionsPanel::RegionsPanel(Workspace &ws, QWidget *parent)
    : QDockWidget(tr("Regions"), parent), m_ws(ws), m_regions(new RegionsTableModel(ws, this)),
      m_cells(new GridCellsTableModel(ws, this))
{
    setObjectName(QStringLiteral("regionsPanel"));
    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    m_unitBox = new QComboBox(body);
    m_unitBox->setObjectName(QStringLiteral("densityUnitBox"));
    layout->addWidget(m_unitBox);
    auto *tabs = new QTabWidget(body);
    m_regionsView = new QTableView(tabs);
    m_regionsView->setObjectName(QStringLiteral("regionsTable"));
    m_regionsView->setModel(m_regions);
    m_regionsView->verticalHeader()->hide();
    m_regionsView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_regionsView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    tabs->addTab(m_regionsView, tr("Regions"));
    auto *cellsPage = new QWidget(tabs);
    auto *cellsLayout = new QVBoxLayout(cellsPage);
    cellsLayout->setContentsMargins(0, 0, 0, 0);
    m_cellsNote = new QLabel(cellsPage);
    m_cellsNote->setWordWrap(true);
    m_cellsView = new QTableView(cellsPage);
    m_cellsView->setObjectName(QStringLiteral("gridCellsTable"));
    m_cellsView->setModel(m_cells);
    m_cellsView->verticalHeader()->hide();
    cellsLayout->addWidget(m_cellsNote);
    cellsLayout->addWidget(m_cellsView);
    tabs->addTab(cellsPage, tr("Grid cells"));
    layout->addWidget(tabs);
    setWidget(body);
    fillUnits();
    // activated comes only from a choice by the user, so fillUnits() can clear and refill the box
    // without running this.
    connect(m_unitBox, &QComboBox::activated, this, [this] {
        const auto unit = AreaUnit(m_unitBox->currentData().toInt());
        m_regions->setAreaUnit(unit);
        m_cells->setAreaUnit(unit);
    });
    for (auto signal : {&Workspace::regionsChanged, &Workspace::pictureChanged}) {
        connect(&ws, signal, m_regions, &RegionsTableModel::regionsChanged);
        connect(&ws, signal, this, &RegionsPanel::scheduleRecount);
    }
    connect(&ws, &Workspace::edited, this, &RegionsPanel::scheduleRecount);
    connect(&ws, &Workspace::allMarkersChanged, this, &RegionsPanel::scheduleRecount);
    // A hidden panel counts when it is shown.
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible && m_stale)
            scheduleRecount();
    });
    connect(&ws, &Workspace::markersChanged, this, &RegionsPanel::scheduleRecount);
    connect(&ws, &Workspace::layersChanged, this, &RegionsPanel::scheduleRecount);
    connect(&ws, &Workspace::scaleChanged, this, [this] {
        // With the scale gone, fillUnits() leaves the models alone, and it is the reset in the
        // recount that brings their headers to megapixels.
        fillUnits();
        scheduleRecount();
    });
    // The panel is not visible yet, so this only sets m_stale, and the count waits for
    // visibilityChanged.
    scheduleRecount();
}

// The regions model remembers the unit while there is no scale. If hectares are chosen and the
// scale is removed, the box offers only megapixels but the model keeps hectares, and they are
// selected again when a scale returns.
void RegionsPanel::fillUnits()
{
    const bool scaled = m_ws.scale().has_value();
    const AreaUnit chosen = scaled ? m_regions->areaUnit() : AreaUnit::Megapixel;
    m_unitBox->clear();
    const std::vector<AreaUnit> units =
        scaled ? std::vector<AreaUnit>{AreaUnit::SquareMillimetre, AreaUnit::SquareMicrometre, AreaUnit::SquareCentimetre,
                                       AreaUnit::SquareMetre, AreaUnit::Hectare}
               : std::vector<AreaUnit>{AreaUnit::Megapixel};
    for (AreaUnit u : units)
        m_unitBox->addItem(tr("Densities %1").arg(perUnit(u)), int(u));
    const int at = m_unitBox->findData(int(chosen));
    m_unitBox->setCurrentIndex(std::max(at, 0));
    const auto unit = AreaUnit(m_unitBox->currentData().toInt());
    if (scaled) {
        m_regions->setAreaUnit(unit);
        m_cells->setAreaUnit(unit);
    }
}

// Marks the tables as out of date and queues at most one recount. While the panel is hidden only
// the mark is set; the visibilityChanged handler calls this again once it shows.
void RegionsPanel::scheduleRecount()
{
    // Many changes in one turn of the event loop (an import, a drag) are counted once.
    m_stale = true;
    if (m_recountQueued || !isVisible())
        return;
    m_recountQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Both flags are cleared before the counting, so a change signalled during it is not lost
        // but queues another recount.
        m_recountQueued = false;
        m_stale = false;
        m_regions->recount();
        m_cells->recount();
        m_cellsNote->setText(m_cells->notListed());
        m_cellsNote->setVisible(!m_cells->notListed().isEmpty());
    });
}

} // namespace spotra
