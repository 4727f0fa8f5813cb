/*
 * A modal list of kept counts from which the user picks one. choose() builds the dialog, runs it
 * and turns the selected row back into an index into the vector it was given. The constructor
 * fills the list through entryText(), one row per count and in the vector's order, and that
 * mapping depends on this order.
 */
#include "window/kept_count_chooser.h"

#include "core/native_name.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QVBoxLayout>

namespace spotra {

KeptCountChooser::KeptCountChooser(const std::vector<KeptCountFile> &counts, QWidget *parent)
    : QDialog(parent), m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("keptCountChooser"));
    setWindowTitle(tr("Recover last count"));
    auto *label = new QLabel(tr("Several counts are kept. Choose the one to bring back:"), this);
    label->setBuddy(m_list);
    m_list->setObjectName(QStringLiteral("keptCountList"));
    for (const KeptCountFile &count : counts)
        m_list->addItem(entryText(count));
    m_list->setCurrentRow(0);
    // Contents 500 pixels wide give 540; contents of 1200 stop at 900.
    m_list->setMinimumWidth(qMin(m_list->sizeHintForColumn(0) + 40, 900));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Activating a row, such as by a double click, counts as OK.
    connect(m_list, &QListWidget::itemActivated, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    m_list->setFocus();
}

QString KeptCountChooser::entryText(const KeptCountFile &count)
{
    const QString picture = count.pictureName.isEmpty() ? tr("the start picture") : shownName(count.pictureName);
    return tr("%1 (markers: %2, kept %3)")
        .arg(picture)
        .arg(count.markers)
        .arg(QLocale().toString(count.written.toLocalTime(), QLocale::ShortFormat));
}

std::optional<std::size_t> KeptCountChooser::choose(const std::vector<KeptCountFile> &counts, QWidget *parent)
{
    KeptCountChooser dialog(counts, parent);
    // The current row is -1 when there is none, as with an empty vector, and then OK gives no
    // choice either.
    if (dialog.exec() != QDialog::Accepted || dialog.m_list->currentRow() < 0)
        return std::nullopt;
    // The list is not sorted, so the row is the index in counts.
    return std::size_t(dialog.m_list->currentRow());
}

} // namespace spotra
