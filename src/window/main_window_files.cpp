#include "window/main_window.h"

#include "codecs/codec_messages.h"
#include "controllers/study_controller.h"
#include "files/bitmap_file.h"
#include "model/workspace.h"
#include "window/background_reading.h"
#include "window/busy_cursor.h"
#include "window/comparison_panel.h"
#include "window/file_filters.h"
#include "window/status_bar.h"
#include "workspace_files/annotated_save.h"
#include "workspace_files/comparison_table.h"
#include "workspace_files/file_name.h"
#include "workspace_files/marker_text.h"
#include "workspace_files/mask_bitmap.h"
#include "workspace_files/picture_file.h"

#include <QCoreApplication>
#include <QFileInfo>

// The window's file commands: its file dialogs, opening pictures and masks, importing, saving and
// exporting markers, and comparing them with a count in a file.

namespace spotra {

namespace {

// Lends a picture dialog to a mask command with a title and filter of its own, and gives them
// back on every path out of that command. The name and filter entry chosen stay shared.
class BorrowedDialog {
public:
    BorrowedDialog(FileDialogState &dialog, const QString &title, const QList<FileDialogFilter> &filters)
        : m_dialog(dialog), m_title(dialog.title), m_filters(dialog.filters)
    {
        dialog.title = title;
        dialog.filters = filters;
    }
    ~BorrowedDialog()
    {
        m_dialog.title = m_title;
        m_dialog.filters = m_filters;
    }
    BorrowedDialog(const BorrowedDialog &) = delete;
    BorrowedDialog &operator=(const BorrowedDialog &) = delete;

private:
    FileDialogState &m_dialog;
    QString m_title;
    QList<FileDialogFilter> m_filters;
};

} // namespace

void MainWindow::createDialogs()
{
    using Kind = FileDialogState::Kind;
    // The open image dialog starts with "All supported formats", the others with their first entry.
    m_openImageDialog = {.kind = Kind::Open, .title = tr("Open image"), .filters = pictureOpenFilter(),
                         .chosenFilter = 1, .preview = true};
    m_saveImageDialog = {.kind = Kind::Save, .title = tr("Save image"), .filters = pictureSaveFilter(),
                         .defaultExt = QStringLiteral("bmp"), .overwritePrompt = true, .preview = true};
    m_importMarkersDialog = {.kind = Kind::Open, .title = tr("Import markers from a text file"), .filters = textFilter(),
                             .defaultExt = QStringLiteral("txt")};
    m_exportMarkersDialog = {.kind = Kind::Save, .title = tr("Export markers to a text file"), .filters = textFilter(),
                             .defaultExt = QStringLiteral("txt")};
    m_exportSummaryDialog = {.kind = Kind::Save, .title = tr("Export study summary"), .filters = tableFilter(),
                             .defaultExt = QStringLiteral("csv"), .overwritePrompt = true};
    m_compareDialog = {.kind = Kind::Open, .title = tr("Compare with marker text"), .filters = textFilter(),
                       .defaultExt = QStringLiteral("txt")};
    m_exportComparisonDialog = {.kind = Kind::Save, .title = tr("Export comparison"), .filters = tableFilter(),
                                .defaultExt = QStringLiteral("csv"), .overwritePrompt = true};
    // A dialog not used yet starts in the folder of the study, or else of the picture, that is
    // open. (The summary's proposes summary.csv in each study's folder as the study opens.)
    auto workingFolder = [this] {
        if (const StudySession *study = m_studies->session())
            return study->study().folder();
        const QString picture = m_ws.pictureFileName();
        return picture.isEmpty() ? QString() : QFileInfo(picture).absolutePath();
    };
    for (FileDialogState *dialog : {&m_openImageDialog, &m_saveImageDialog, &m_importMarkersDialog,
                                    &m_exportMarkersDialog, &m_compareDialog})
        dialog->firstStart = [workingFolder] { return DialogStart{workingFolder(), {}}; };
    // The comparison's table is named after the picture, in the folder it went to last.
    m_exportComparisonDialog.firstStart = [this, workingFolder] {
        const QString picture = m_ws.pictureFileName();
        const QString name = (picture.isEmpty() ? QString() : QFileInfo(picture).completeBaseName() + QLatin1Char('-'))
                           + QStringLiteral("comparison.csv");
        return DialogStart{m_comparisonFolder.isEmpty() ? workingFolder() : m_comparisonFolder, name};
    };
}

FileDialogState &MainWindow::fileDialog(FileDialog which)
{
    switch (which) {
    case FileDialog::OpenImage:
        return m_openImageDialog;
    case FileDialog::SaveImage:
        return m_saveImageDialog;
    case FileDialog::ImportMarkers:
        return m_importMarkersDialog;
    case FileDialog::ExportStudySummary:
        return m_exportSummaryDialog;
    case FileDialog::CompareMarkers:
        return m_compareDialog;
    case FileDialog::ExportComparison:
        return m_exportComparisonDialog;
    case FileDialog::ExportMarkers:
        break;
    }
    return m_exportMarkersDialog;
}

void MainWindow::openImage()
{
    if (!m_prompts.runFileDialog(this, m_openImageDialog))
        return;
    openImageFile(m_openImageDialog.fileName);
}

bool MainWindow::deferWhileReading(std::function<void()> open)
{
    if (!isReading())
        return false;
    m_reading->cancel([this, open = std::move(open)] { runGuarded(open); });
    return true;
}

SamplePicture MainWindow::readInBackground(const QString &path, ReadingNotes *notes)
{
    const PictureReader read = m_pictureReader ? m_pictureReader : PictureReader(readPictureFile);
    auto [picture, seen] = m_reading->run(tr("Opening %1...").arg(QFileInfo(path).fileName()),
                                          [read, path](ReadingControl &control) {
                                              ReadingNotes own;
                                              own.control = &control;
                                              SamplePicture picture = read(path, &own);
                                              own.control = nullptr;
                                              return std::make_pair(std::move(picture), own);
                                          });
    if (notes)
        notes->endsEarly = seen.endsEarly;
    return std::move(picture);
}

void MainWindow::openImageFile(const QString &path)
{
    if (deferWhileReading([this, path] { openImageFile(path); }))
        return;
    m_openImageDialog.fileName = path;
    // Everything that can fail comes first, into a new raster; the workspace changes only after.
    ReadingNotes notes;
    SamplePicture picture = readInBackground(path, &notes);
    BusyCursor busy;
    m_studies->leaveFor([&] { m_ws.openPicture(std::move(picture.samples), path); });
    addRecent(path);
    // What the hint panel said of the picture before (its pages, its end) is no longer so.
    if (notes.endsEarly)
        m_statusBar->setText(StatusPanel::Hint, CodecMessages::fileEndsEarlyNotice());
    else if (picture.pageCount > 1)
        m_statusBar->setText(StatusPanel::Hint, tr("page 1 of %1").arg(picture.pageCount));
    else
        m_statusBar->setText(StatusPanel::Hint, QString());
}

void MainWindow::openMask()
{
    BorrowedDialog borrowed(m_openImageDialog, tr("Open mask bitmap"), maskOpenFilter());
    if (!m_prompts.runFileDialog(this, m_openImageDialog))
        return;
    if (!isBitmapName(m_openImageDialog.fileName))
        return;
    BusyCursor busy;
    openMaskBitmap(m_ws, m_openImageDialog.fileName, [this](const QString &path) {
        return m_reading->run(tr("Opening %1...").arg(QFileInfo(path).fileName()), [path](ReadingControl &control) {
            ReadingNotes notes;
            notes.control = &control;
            return readBmpFile(path, &notes).samples;
        });
    });
}

void MainWindow::importMarkers()
{
    if (!m_prompts.runFileDialog(this, m_importMarkersDialog))
        return;
    importMarkersFile(m_importMarkersDialog.fileName);
}

void MainWindow::importMarkersFile(const QString &path)
{
    m_importMarkersDialog.fileName = path;
    BusyCursor busy;
    noteMarkersLeftOut(importMarkerText(m_ws, path));
}

void MainWindow::noteMarkersLeftOut(std::size_t leftOut)
{
    if (leftOut > 0)
        m_statusBar->setText(StatusPanel::Hint, storeFullNotice(leftOut, MarkerStore::MaxMarkers));
}

void MainWindow::saveImage()
{
    if (!m_prompts.runFileDialog(this, m_saveImageDialog))
        return;
    BusyCursor busy;
    saveAnnotatedPicture(m_ws, m_saveImageDialog.fileName);
}

void MainWindow::saveMask()
{
    BorrowedDialog borrowed(m_saveImageDialog, tr("Save markers as a bitmap"), maskSaveFilter());
    if (!m_prompts.runFileDialog(this, m_saveImageDialog))
        return;
    for (MaskNameCheck check = checkMaskName(m_saveImageDialog.fileName); !check.accepted;
         check = checkMaskName(m_saveImageDialog.fileName)) {
        m_prompts.messageBox(this, m_title, check.message);
        if (!m_prompts.runFileDialog(this, m_saveImageDialog))
            return;
    }
    BusyCursor busy;
    saveMaskBitmap(m_ws, m_saveImageDialog.fileName);
}

void MainWindow::exportMarkers()
{
    if (!m_prompts.runFileDialog(this, m_exportMarkersDialog))
        return;
    BusyCursor busy;
    exportMarkerText(m_ws, m_exportMarkersDialog.fileName);
}

// The comparison of the markers with a reference count: the reference is read all or nothing, and
// the markers are paired within half the marker size until the panel's radius says otherwise.
void MainWindow::compareWithMarkerText()
{
    if (!m_prompts.runFileDialog(this, m_compareDialog))
        return;
    BusyCursor busy;
    std::vector<MarkerCentre> reference = readMarkerCentres(m_compareDialog.fileName);
    m_comparisonPanel->compareWith(std::move(reference), m_compareDialog.fileName, m_ws.store().markerSize() / 2.0);
    m_comparisonPanel->show();
}

void MainWindow::exportComparison()
{
    m_exportComparisonDialog.fileName.clear(); // the proposed name follows the picture
    if (!m_comparisonPanel->comparison() || !m_prompts.runFileDialog(this, m_exportComparisonDialog))
        return;
    m_comparisonFolder = QFileInfo(m_exportComparisonDialog.fileName).absolutePath();
    BusyCursor busy;
    exportComparisonTable(m_exportComparisonDialog.fileName, m_comparisonPanel->classCounts(),
                          m_comparisonPanel->comparison()->radius());
}

} // namespace spotra
