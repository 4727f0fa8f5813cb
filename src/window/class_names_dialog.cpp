/*
 * Lets the user edit one name per marker class in a form. The caller fills the boxes with
 * setNames(); OK reads them back through names() and sends the result out in namesChosen, while
 * Cancel sends no names. The boxes are the only place the text is kept, so edits dropped with
 * Cancel stay in them until setNames() overwrites them.
 */
#include "window/class_names_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace spotra {

ClassNamesDialog::ClassNamesDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("classNamesDialog"));
    setWindowTitle(tr("Class names"));
    auto *layout = new QVBoxLayout(this);
    auto *explanation = new QLabel(tr("A name for each class, shown beside its letter and written into the exports. "
                                      "Empty: the letter alone."),
                                   this);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    auto *form = new QFormLayout;
    for (MarkerClass c : AllMarkerClasses) {
        auto *box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("className%1Box").arg(QLatin1Char(classLetter(c))));
        box->setMaxLength(MaxNameLength);
        // The ampersand makes the letter a shortcut, and the buddy tells Qt which box it moves the
        // focus to.
        auto *label = new QLabel(QStringLiteral("&%1").arg(QLatin1Char(classLetter(c))), this);
        label->setBuddy(box);
        form->addRow(label, box);
        m_boxes[size_t(classIndex(c))] = box;
    }
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // accept() comes first, so the dialog is already hidden when namesChosen reaches its
    // receivers; hiding leaves the boxes readable for names().
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        accept();
        emit namesChosen(names());
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void ClassNamesDialog::setNames(const ClassNames &names)
{
    for (MarkerClass c : AllMarkerClasses)
        nameBox(c)->setText(names.name(c));
}

ClassNames ClassNamesDialog::names() const
{
    ClassNames names;
    for (MarkerClass c : AllMarkerClasses)
        names.setName(c, nameBox(c)->text());
    return names;
}

} // namespace spotra
