/*
 * Shows the pictures of a study session with their counts in a sortable dock table that ends in a
 * totals row. The session's signals reach StudyTableModel, which gathers count changes for a
 * moment before passing them on; StudySortModel orders the rows and StudyPanel shows them. A row
 * of the unsorted model is the picture's index in the study, and the row after the last picture is
 * the totals row. View rows follow the sorting, so the panel maps them in both directions. A
 * session is set through the panel, which hands it to the model first.
 */
#include "window/study_panel.h"

#include "core/native_name.h"
#include "controllers/study_session.h"

#include <QBrush>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace spotra {

namespace {

const QColor NotCountedColour(128, 128, 128);
const QColor UnreadableColour(160, 0, 0);

} // namespace

StudyTableModel::StudyTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    // Single-shot, so one wait covers a burst of count changes and the timer rests until noteRow()
    // starts it again.
    m_updates.setSingleShot(true);
    m_updates.setInterval(UpdateIntervalMs);
    connect(&m_updates, &QTimer::timeout, this, &StudyTableModel::passOnChanges);
}

void StudyTableModel::setClassNames(const ClassNames &names)
{
    m_classNames = names;
    // Only the class columns take their headings from the names, so the headings from R to K are
    // the ones announced.
    emit headerDataChanged(Qt::Horizontal, R, K);
}

void StudyTableModel::setSession(const StudySession *session)
{
    beginResetModel();
    // Without this, a session that is no longer shown would go on marking rows in the new
    // session's table.
    if (m_session)
        disconnect(m_session, nullptr, this, nullptr);
    m_session = session;
    // Rows waiting here are indexes into the former session's list and mean nothing in the new
    // one.
    m_dueRows.clear();
    m_updates.stop();
    if (session) {
        connect(session, &StudySession::pictureCountChanged, this, &StudyTableModel::noteRow);
        // A changed list can shift every index, so the whole model is reset and the waiting rows
        // are dropped. The timer may still run out afterwards; with no rows noted since, it then
        // refreshes just the totals row.
        connect(session, &StudySession::listChanged, this, [this] {
            beginResetModel();
            m_dueRows.clear();
            endResetModel();
        });
    }
    endResetModel();
}

int StudyTableModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_session)
        return 0;
    // One row more than there are pictures, for the totals. A session with an empty study still
    // shows that row, and no session shows none.
    return m_session->study().size() + 1;
}

int StudyTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant StudyTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Name:
        return tr("Picture");
    case Total:
        return tr("Total");
    default:
        // The header asks for sections the table does not have while it lays itself out.
        if (section < R || section >= Total)
            return {};
        // The class columns must stand in the order of AllMarkerClasses, since the distance from R
        // is the index into it.
        return m_classNames.heading(AllMarkerClasses[size_t(section - R)]);
    }
}

// Decides whether a picture's numbers are displayed and added to the totals. The current picture
// qualifies as soon as the session reports changes, even if its state is not Counted yet. The row
// must be a picture's, never the totals row.
bool StudyTableModel::showsNumbers(int row) const
{
    const StudyPicture &picture = m_session->study().picture(row);
    return picture.state == CountState::Counted || (row == m_session->current() && m_session->changed());
}

QVariant StudyTableModel::data(const QModelIndex &index, int role) const
{
    if (!m_session || !index.isValid() || index.row() > m_session->study().size())
        return {};
    // Answered before the two kinds of row part ways, because StudySortModel asks it of both.
    if (role == TotalsRole)
        return index.row() == m_session->study().size();
    if (index.row() == m_session->study().size())
        return totalsData(index.column(), role);
    return pictureData(index.row(), index.column(), role);
}

QVariant StudyTableModel::pictureData(int row, int column, int role) const
{
    const StudyPicture &picture = m_session->study().picture(row);
    const bool numbers = showsNumbers(row);
    auto number = [&]() -> std::int64_t {
        // Stands for "no numbers" when sorting: pictures with -1, 0 and 5 ascend in that order, so
        // an uncounted picture stays apart from one counted as zero. The display leaves the cell
        // empty instead.
        if (!numbers)
            return -1;
        return column == Total ? picture.total() : picture.counts[size_t(column - R)];
    };
    switch (role) {
    case Qt::DisplayRole:
        if (column == Name) {
            // A missing picture takes precedence over an unreadable one, here and in the tooltip,
            // so that both name the same condition.
            if (picture.pictureGone)
                return tr("%1 (picture gone)").arg(shownName(picture.name));
            if (!picture.pictureUnreadable.isEmpty())
                return tr("%1 (cannot be read)").arg(shownName(picture.name));
            return shownName(picture.name);
        }
        return numbers ? QVariant(qlonglong(number())) : QVariant(QString());
    case SortRole:
        // The bare name, without the notes added for display, so a picture keeps its place when it
        // goes missing or becomes unreadable.
        return column == Name ? QVariant(picture.name) : QVariant(qlonglong(number()));
    case Qt::TextAlignmentRole:
        return column == Name ? QVariant() : QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
    case Qt::ForegroundRole:
        // Tested before the grey, so an unreadable count file or picture stays red even where the
        // numbers are absent or the picture is gone.
        if (picture.state == CountState::Unreadable || !picture.pictureUnreadable.isEmpty())
            return QBrush(UnreadableColour);
        return numbers && !picture.pictureGone ? QVariant() : QVariant(QBrush(NotCountedColour));
    case Qt::FontRole:
        if (!numbers || picture.pictureGone) {
            QFont italic;
            italic.setItalic(true);
            return italic;
        }
        return {};
    case Qt::ToolTipRole:
        if (picture.pictureGone)
            return tr("The picture is no longer in the study folder; its count stays in %1")
                .arg(m_session->study().countSource(row));
        if (!picture.pictureUnreadable.isEmpty())
            return tr("The picture cannot be read: %1").arg(picture.pictureUnreadable);
        if (picture.state == CountState::Unreadable)
            return tr("The count file cannot be read: %1").arg(picture.unreadableReason);
        return numbers ? QVariant() : QVariant(tr("not counted"));
    default:
        return {};
    }
}

QVariant StudyTableModel::totalsData(int column, int role) const
{
    const Study &study = m_session->study();
    // Walks the whole study each time a totals cell is displayed, so no stored sum can go stale.
    // Rows without numbers are skipped: totals of 12 and 30 beside an uncounted picture give 42.
    auto sum = [&] {
        std::int64_t total = 0;
        for (int i = 0; i < study.size(); ++i)
            if (showsNumbers(i))
                total += column == Total ? study.picture(i).total() : study.picture(i).counts[size_t(column - R)];
        return total;
    };
    switch (role) {
    case Qt::DisplayRole:
        return column == Name ? QVariant(tr("Total")) : QVariant(qlonglong(sum()));
    case Qt::TextAlignmentRole:
        return column == Name ? QVariant() : QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
    case Qt::FontRole: {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    // SortRole ends here as well; lessThan() settles the place of the totals row before it asks
    // for a sort value.
    default:
        return {};
    }
}

void StudyTableModel::noteRow(int row)
{
    m_dueRows.insert(row);
    // Starting a running timer would begin its wait anew, and a steady stream of changes could
    // then put off the update without end.
    if (!m_updates.isActive())
        m_updates.start();
}

void StudyTableModel::passOnChanges()
{
    if (!m_session) {
        m_dueRows.clear();
        return;
    }
    // Takes the set away before emitting, so a row noted by a receiver goes into a fresh set and
    // not into the one being walked.
    const QSet<int> rows = std::exchange(m_dueRows, {});
    // The whole row is reported, as a count can alter its numbers, colour, font and tooltip, and
    // the sort column must be covered for the proxy to re-sort.
    for (int row : rows)
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    const int totals = m_session->study().size();
    emit dataChanged(index(totals, 0), index(totals, ColumnCount - 1));
}

bool StudySortModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // The totals row ends the table whichever way it is sorted.
    const bool leftTotals = left.data(StudyTableModel::TotalsRole).toBool();
    const bool rightTotals = right.data(StudyTableModel::TotalsRole).toBool();
    // For a descending sort the proxy asks with the two sides swapped, so the totals row must then
    // pass as the smaller one to come last.
    if (leftTotals != rightTotals)
        return sortOrder() == Qt::AscendingOrder ? rightTotals : leftTotals;
    if (left.column() == StudyTableModel::Name)
        return naturalLess(left.data(StudyTableModel::SortRole).toString(), right.data(StudyTableModel::SortRole).toString());
    const qlonglong a = left.data(StudyTableModel::SortRole).toLongLong();
    const qlonglong b = right.data(StudyTableModel::SortRole).toLongLong();
    if (a != b)
        return a < b;
    // Equal numbers keep the study's order.
    return left.row() < right.row();
}

StudyPanel::StudyPanel(QWidget *parent)
    : QDockWidget(tr("Study"), parent)
{
    setObjectName(QStringLiteral("studyPanel"));
    auto *contents = new QWidget(this);
    auto *layout = new QVBoxLayout(contents);
    layout->setContentsMargins(4, 4, 4, 4);
    m_countFolder = new QLabel(contents);
    m_countFolder->setObjectName(QStringLiteral("studyCountFolder"));
    m_countFolder->setWordWrap(true);
    m_countFolder->setTextFormat(Qt::PlainText);
    m_countFolder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_countFolder);

    m_model = new StudyTableModel(this);
    m_sorted = new StudySortModel(this);
    m_sorted->setSourceModel(m_model);
    m_table = new QTableView(contents);
    m_table->setObjectName(QStringLiteral("studyTable"));
    m_table->setModel(m_sorted);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSortingEnabled(true);
    // Enabling sorting already sorts by the header's own indicator; this sets the starting order
    // to ascending names.
    m_table->sortByColumn(StudyTableModel::Name, Qt::AscendingOrder);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(StudyTableModel::Name, QHeaderView::Stretch);
    for (int column = StudyTableModel::R; column < StudyTableModel::ColumnCount; ++column)
        m_table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    layout->addWidget(m_table, 1);
    setWidget(contents);

    connect(m_table, &QAbstractItemView::activated, this, [this](const QModelIndex &index) {
        const QModelIndex row = m_sorted->mapToSource(index);
        // The view hands over a sorted index, hence the mapping. With three pictures, rows 0 to 2
        // are reported and row 3, the totals, is ignored.
        if (m_session && row.isValid() && row.row() < m_session->study().size())
            emit pictureChosen(row.row());
    });
    // A re-sort after a count changed keeps the open picture's row selected.
    connect(m_sorted, &QAbstractItemModel::layoutChanged, this, [this] {
        if (m_session)
            selectPicture(m_session->current());
    });
}

QSize StudyPanel::sizeHint() const
{
    QSize hint = QDockWidget::sizeHint();
    const QHeaderView *header = m_table->horizontalHeader();
    // sizeHintForColumn() is public in QAbstractItemView but protected in QTableView, so it is
    // called through the base class.
    const QAbstractItemView *view = m_table;
    // A very long name does not make the panel take the window: past about 40 characters it
    // shows cut short, as the table's own column does.
    const int longestName = fontMetrics().averageCharWidth() * 40;
    int columns = 0;
    for (int column = 0; column < StudyTableModel::ColumnCount; ++column) {
        int width = std::max(header->sectionSizeHint(column), view->sizeHintForColumn(column));
        // The cap applies to the names but never goes below the heading. With an average character
        // 7 pixels wide, a name needing 400 counts as 280.
        if (column == StudyTableModel::Name)
            width = std::max(header->sectionSizeHint(column), std::min(width, longestName));
        columns += width;
    }
    const QMargins margins = widget()->layout()->contentsMargins();
    const int frame = 2 * style()->pixelMetric(QStyle::PM_DockWidgetFrameWidth, nullptr, this);
    // The scroll bar's width is counted whether or not it shows, so its appearance does not
    // squeeze the columns.
    const int table = columns + 2 * m_table->frameWidth() + m_table->verticalScrollBar()->sizeHint().width() + 1;
    hint.setWidth(std::max(hint.width(), table + margins.left() + margins.right() + frame));
    return hint;
}

void StudyPanel::setSession(const StudySession *session)
{
    if (m_session)
        disconnect(m_session, nullptr, this, nullptr);
    m_session = session;
    // Must come before the connections below: slots run in the order they were connected, so on
    // listChanged the model resets first and the panel then selects in the new rows. The other way
    // round, the reset would wipe the selection.
    m_model->setSession(session);
    if (session) {
        connect(session, &StudySession::currentChanged, this, [this](int index) { selectPicture(index); });
        connect(session, &StudySession::listChanged, this, [this] {
            if (m_session)
                selectPicture(m_session->current());
        });
        selectPicture(session->current());
    }
    showCountFolder();
    // The width hint depends on the table's contents, so the surrounding layout has to ask for it
    // again.
    updateGeometry();
}

void StudyPanel::showCountFolder()
{
    if (!m_session) {
        m_countFolder->clear();
        return;
    }
    const Study &study = m_session->study();
    // Tested first, so when this holds the text names the folder as the reason, whatever
    // countsElsewhere() says.
    if (study.countFolderLeftAlone())
        m_countFolder->setText(tr("The study's %1 is a link or no folder and is left alone; counts are kept in %2")
                                   .arg(QLatin1String(StudyCountFolderName), study.countFolder()));
    else
        m_countFolder->setText(study.countsElsewhere()
                                   ? tr("The study folder cannot be written; counts are kept in %1").arg(study.countFolder())
                                   : tr("Counts are kept in %1").arg(study.countFolder()));
}

// Follows the session's current picture. Only activating a row emits pictureChosen, so selecting
// one here does not send the choice back.
void StudyPanel::selectPicture(std::optional<int> index)
{
    if (!index) {
        m_table->clearSelection();
        return;
    }
    const QModelIndex row = m_sorted->mapFromSource(m_model->index(*index, 0));
    m_table->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_table->scrollTo(row);
}

} // namespace spotra
