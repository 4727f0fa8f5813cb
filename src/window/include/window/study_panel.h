#pragma once

#include "workspace_files/class_names.h"

#include <QAbstractTableModel>
#include <QDockWidget>
#include <QPointer>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QTimer>

#include <optional>

class QLabel;
class QTableView;

namespace spotra {

class StudySession;

// The pictures of a study as table rows, in study order: name, the four class counts and their
// total, then a last row of the totals per class. A picture without a count shows no numbers and
// is drawn apart (grey, italic; a count file or a picture that cannot be read in dark red, the
// reason as tool tip). A count file whose picture is gone is a row of its own, its numbers in the
// totals, marked so. When the session's rows change, the table is reset. The open picture's
// numbers follow its markers: the session's reports are gathered and passed on as dataChanged for
// the rows concerned at most a few times a second, never as a reset.
class StudyTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Name, R, G, B, K, Total, ColumnCount };
    // What the rows sort by: the name, or the number (-1 for none).
    static constexpr int SortRole = Qt::UserRole;
    // Whether the row is the totals row.
    static constexpr int TotalsRole = Qt::UserRole + 1;
    static constexpr int UpdateIntervalMs = 250;

    explicit StudyTableModel(QObject *parent = nullptr);

    // The study shown, or none.
    void setSession(const StudySession *session);
    // The class columns' headers name their classes ("R: Ki-67 positive").
    void setClassNames(const ClassNames &names);
    // The rows reported changed and not yet passed on.
    bool updateDue() const { return !m_dueRows.isEmpty(); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void noteRow(int row);
    void passOnChanges();
    // Whether the row's numbers are shown: its count file's, or the open picture's markers'.
    bool showsNumbers(int row) const;
    QVariant pictureData(int row, int column, int role) const;
    QVariant totalsData(int column, int role) const;

    QPointer<const StudySession> m_session;
    QSet<int> m_dueRows;
    ClassNames m_classNames;
    QTimer m_updates;
};

// Sorts the study's rows by any column, pictures by natural order of their names, the totals row
// always last.
class StudySortModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};

// The dock panel "Study": where the counts are kept, and the table of the study's pictures with the
// open picture's row selected. A double click or Enter on a picture's row asks for that picture.
class StudyPanel : public QDockWidget {
    Q_OBJECT
public:
    explicit StudyPanel(QWidget *parent = nullptr);

    void setSession(const StudySession *session);
    QTableView *table() const { return m_table; }
    // Wide enough for every column: the names (up to a limit) and the counts with their headers.
    QSize sizeHint() const override;
    StudyTableModel *tableModel() const { return m_model; }

signals:
    // The picture at this index of the study was chosen in the table.
    void pictureChosen(int index);

private:
    // Selects the row of the picture at index; none clears the selection.
    void selectPicture(std::optional<int> index);
    void showCountFolder();

    QLabel *m_countFolder = nullptr;
    QTableView *m_table = nullptr;
    StudyTableModel *m_model = nullptr;
    StudySortModel *m_sorted = nullptr;
    QPointer<const StudySession> m_session;
};

} // namespace spotra
