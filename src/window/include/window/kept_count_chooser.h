#pragma once

#include "controllers/recovery_file.h"

#include <QDialog>

#include <optional>
#include <vector>

class QListWidget;

namespace spotra {

// Asks which of several kept counts Edit > Recover last count brings back: a list, newest first,
// each line naming the picture, the number of markers and when the count was kept. The first is
// chosen at the start; arrows move, Enter or a double click brings the chosen one back, Escape
// cancels.
class KeptCountChooser : public QDialog {
    Q_OBJECT
public:
    KeptCountChooser(const std::vector<KeptCountFile> &counts, QWidget *parent = nullptr);

    // The line the list shows for a count.
    static QString entryText(const KeptCountFile &count);
    // The index of the count chosen, or none when the dialog was cancelled.
    static std::optional<std::size_t> choose(const std::vector<KeptCountFile> &counts, QWidget *parent);

private:
    QListWidget *m_list;
};

} // namespace spotra
