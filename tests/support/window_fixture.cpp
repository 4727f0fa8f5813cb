#include "support/window_fixture.h"

#include "window/scroll_box.h"
#include "window/spin_edit.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QString WindowFixture::counter(MarkerClass c) const
{
    return form->Counters[classIndex(c)]->text();
}

QWidget *WindowFixture::counterField(MarkerClass c) const { return form->Counters[classIndex(c)]; }
QWidget *WindowFixture::counterCaption(MarkerClass c) const { return form->CounterLabels[classIndex(c)]; }
SpinEdit *WindowFixture::markerSizeBox() const { return form->SizeSpinEdit; }
SpinEdit *WindowFixture::gridSpacingBox() const { return form->GridSpacingSpinEdit; }
QAbstractButton *WindowFixture::gridCheckBox() const { return form->GridCheckBox; }
QAbstractButton *WindowFixture::invertButton() const { return form->InvertButton; }
QWidget *WindowFixture::scrollArea() const { return form->ScrollBox1; }

QAction *WindowFixture::action(WindowCommand c) const
{
    switch (c) {
    case WindowCommand::OpenImage:
        return form->FileOpenItem;
    case WindowCommand::OpenMask:
        return form->FileOpenMaskItem;
    case WindowCommand::ImportMarkers:
        return form->FileOpenTextFile;
    case WindowCommand::SaveImage:
        return form->FileSaveBitmapItem;
    case WindowCommand::SaveMask:
        return form->FileSaveMaskItem;
    case WindowCommand::ExportMarkers:
        return form->FileSaveTextFile;
    case WindowCommand::ClearStaticMarkers:
        return form->ClearStatic;
    case WindowCommand::ClearMarkers:
        return form->ClearDynamic;
    }
    return nullptr;
}
