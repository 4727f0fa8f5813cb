#pragma once

#include "workspace_files/class_names.h"

#include <QDialog>

#include <array>

class QLineEdit;

namespace spotra {

// Edit > "Class names...": a name for each of the four classes ("Ki-67 positive"), empty for the
// letter alone. OK gives the names to whoever listens (namesChosen); Cancel leaves them.
class ClassNamesDialog : public QDialog {
    Q_OBJECT
public:
    explicit ClassNamesDialog(QWidget *parent = nullptr);

    // Shows these names to be edited.
    void setNames(const ClassNames &names);
    ClassNames names() const;
    QLineEdit *nameBox(MarkerClass c) const { return m_boxes[size_t(classIndex(c))]; }

    // The longest name the dialog takes.
    static constexpr int MaxNameLength = 100;

signals:
    void namesChosen(const ClassNames &names);

private:
    std::array<QLineEdit *, MarkerClassCount> m_boxes{};
};

} // namespace spotra
