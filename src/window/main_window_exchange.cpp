/*
 * Moves markers between the workspace and files of other programs, keeps the class names that go
 * with them, and writes tables of picture values under the markers. createExchangeActions fills
 * the dialog states that the file commands run, so it has to come before them. Each file command
 * returns without touching anything when its dialog is cancelled, then does its work under a
 * BusyCursor. m_classNames is the shared state: a study opening or closing replaces it, the names
 * dialog changes it through setClassNames, and the export, import and measurement commands pass it
 * on.
 */
#include "window/main_window.h"

#include "controllers/class_names_file.h"
#include "controllers/study.h"
#include "controllers/study_controller.h"
#include "controllers/study_session.h"
#include "files/text_file.h"
#include "model/workspace.h"
#include "window/busy_cursor.h"
#include "window/class_names_dialog.h"
#include "window/file_filters.h"
#include "window/status_bar.h"
#include "window/study_panel.h"
#include "window/tool_strip.h"
#include "workspace_files/exchange_messages.h"
#include "workspace_files/marker_exchange.h"
#include "workspace_files/marker_measurements.h"

#include <QAction>
#include <QFileInfo>

// The markers' exchange with other tools (File > Export markers as..., Import markers from...),
// the classes' names (Edit > Class names...) and the measurements at the markers.

namespace spotra {

namespace {

// The exchange dialogs' type list, in MarkerFileType order.
constexpr MarkerFileType ExchangeTypes[] = {MarkerFileType::Csv, MarkerFileType::GeoJson,
                                            MarkerFileType::CellCounterXml, MarkerFileType::Text};

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when a type is added. Text leaves the switch and takes the final return.
QString extensionOf(MarkerFileType type)
{
    switch (type) {
    case MarkerFileType::Csv:
        return QStringLiteral("csv");
    case MarkerFileType::GeoJson:
        return QStringLiteral("geojson");
    case MarkerFileType::CellCounterXml:
        return QStringLiteral("xml");
    case MarkerFileType::Text:
        break;
    }
    return QStringLiteral("txt");
}

// The type of the chosen file: its name's, or else the one chosen in the type list.
MarkerFileType chosenType(const FileDialogState &dialog)
{
    if (const auto type = markerFileTypeOf(dialog.fileName))
        return *type;
    // The filter index is used as an index into ExchangeTypes, so it is clamped first: -1 becomes
    // 0 (Csv) and 7 becomes 3 (Text).
    const int entry = std::clamp(dialog.chosenFilter, 0, int(std::size(ExchangeTypes)) - 1);
    return ExchangeTypes[entry];
}

// The picture's own samples as the readers gave them: an 8-bit picture whose shown raster holds
// them has its inversion undone.
QImage ownSamples(const ImageLayers &layers)
{
    if (!layers.samples.isNull())
        return layers.samples;
    // QImage shares its data until written to, so invertPixels works on a detached copy and the
    // workspace's own raster stays as shown. A shown 8-bit value of 55 comes back as 200.
    QImage samples = layers.base;
    if (layers.inverted)
        samples.invertPixels();
    return samples;
}

} // namespace

void MainWindow::createExchangeActions()
{
    m_classNamesAct = createAction("classNamesAction", tr("Class &names..."),
                                   tr("Class names|Name the four classes; the names show beside the letters and go "
                                      "into every export"),
                                   {}, [this] { editClassNames(); });
    m_exportMarkersAsAct = createAction("exportMarkersAsAction", tr("Export markers &as..."),
                                        tr("Export markers as|Export the markers as a CSV table or in the file of "
                                           "another program"),
                                        {}, [this] { exportMarkersAs(); });
    m_importMarkersFromAct = createAction("importMarkersFromAction", tr("Import mar&kers from..."),
                                          tr("Import markers from|Add the markers of a CSV table or of another "
                                             "program's file"),
                                          {}, [this] { importMarkersFrom(); });
    m_exportMeasurementsAct = createAction("exportMeasurementsAction", tr("Export marker meas&urements..."),
                                           tr("Export marker measurements|Write the picture's values under every "
                                              "marker to a CSV table"),
                                           {}, [this] { exportMarkerMeasurements(); });

    using Kind = FileDialogState::Kind;
    // These entries must stay in the order of ExchangeTypes, because chosenType turns the position
    // of the chosen entry into a type. An entry moved here alone would make files without a
    // telling extension be read or written as the wrong type.
    const QList<FileDialogFilter> filters = dialogFilter({{tr("CSV tables"), {QStringLiteral("*.csv")}},
                                         {tr("GeoJSON points"), {QStringLiteral("*.geojson"), QStringLiteral("*.json")}},
                                         {tr("ImageJ Cell Counter files"), {QStringLiteral("*.xml")}},
                                         {tr("Marker text files"), {QStringLiteral("*.txt")}}});
    m_exchangeExportDialog = {.kind = Kind::Save, .title = tr("Export markers as"), .filters = filters,
                              .overwritePrompt = true};
    m_exchangeImportDialog = {.kind = Kind::Open, .title = tr("Import markers from"), .filters = filters};
    m_measurementsDialog = {.kind = Kind::Save, .title = tr("Export marker measurements"), .filters = tableFilter(),
                            .defaultExt = QStringLiteral("csv"), .overwritePrompt = true};
    // Runs when a dialog asks for its start, not now, so it sees the picture open at that moment.
    // For /data/slide.2.tif and the suffix ".csv" it gives the folder /data and the name
    // slide.2.csv, as completeBaseName drops only the last extension. With no picture both parts
    // stay empty.
    const auto nameAfterPicture = [this](const QString &suffix) {
        const QString picture = m_ws.pictureFileName();
        if (picture.isEmpty())
            return DialogStart{};
        const QFileInfo info(picture);
        return DialogStart{info.absolutePath(), info.completeBaseName() + suffix};
    };
    m_exchangeExportDialog.firstStart = [nameAfterPicture] { return nameAfterPicture(QStringLiteral(".csv")); };
    // Only the folder is taken over: the file to import must already exist, so no name is
    // proposed.
    m_exchangeImportDialog.firstStart = [nameAfterPicture] { return DialogStart{nameAfterPicture({}).folder, {}}; };
    m_measurementsDialog.firstStart = [nameAfterPicture] {
        return nameAfterPicture(QStringLiteral("-measurements.csv"));
    };
}

void MainWindow::connectClassNames()
{
    // A study brings its own names (or the default ones, until the user names its classes).
    connect(m_studies, &StudyController::opened, this, [this](const StudySession *session) {
        runGuarded([this, session] {
            // The defaults go in first, so a study without names of its own does not inherit those
            // of the study open before it; value_or below falls back on them.
            m_classNames = defaultClassNames();
            if (session)
                m_classNames = readStudyClassNames(session->study()).value_or(m_classNames);
            showClassNames();
        });
    });
    connect(m_studies, &StudyController::closed, this, [this] {
        m_classNames = defaultClassNames();
        showClassNames();
    });
    // No signal has come yet at this point, so the views get their first names directly.
    m_classNames = defaultClassNames();
    showClassNames();
}

// Assigning m_classNames does not update the views by itself; whatever changes it has to call this
// afterwards.
void MainWindow::showClassNames()
{
    m_toolStrip->setClassNames(m_classNames);
    m_studyPanel->tableModel()->setClassNames(m_classNames);
}

void MainWindow::setClassNames(const ClassNames &names)
{
    // The names are stored before the member and the views change, so if storing throws, the
    // window goes on showing the former names. With a study open they go to that study alone and
    // the defaults stay as they are.
    if (const StudySession *session = m_studies->session())
        writeStudyClassNames(session->study(), names);
    else
        setDefaultClassNames(names);
    m_classNames = names;
    showClassNames();
}

void MainWindow::editClassNames()
{
    // The dialog is created once and reused. Connecting inside this block matters: a connection
    // made at each call would run setClassNames several times for one choice.
    if (!m_classNamesDialog) {
        m_classNamesDialog = new ClassNamesDialog(this);
        connect(m_classNamesDialog, &ClassNamesDialog::namesChosen, this,
                [this](const ClassNames &names) { runGuarded([this, names] { setClassNames(names); }); });
    }
    // show() does not wait for an answer; the names arrive later through namesChosen. Setting them
    // at each call replaces what an earlier use left in the fields.
    m_classNamesDialog->setNames(m_classNames);
    m_classNamesDialog->show();
    m_classNamesDialog->raise();
    m_classNamesDialog->activateWindow();
}

void MainWindow::exportMarkersAs()
{
    if (!m_prompts.runFileDialog(this, m_exchangeExportDialog))
        return;
    const MarkerFileType type = chosenType(m_exchangeExportDialog);
    // A name typed without an extension takes the chosen type's.
    if (QFileInfo(m_exchangeExportDialog.fileName).suffix().isEmpty())
        m_exchangeExportDialog.fileName += QLatin1Char('.') + extensionOf(type);
    BusyCursor busy;
    // The qualification is needed: inside the class, the plain name finds the member
    // MainWindow::exportMarkers, which hides the free function. The same holds for importMarkers
    // below.
    spotra::exportMarkers(m_ws, m_exchangeExportDialog.fileName, type, m_classNames);
}

void MainWindow::importMarkersFrom()
{
    if (!m_prompts.runFileDialog(this, m_exchangeImportDialog))
        return;
    const QString path = m_exchangeImportDialog.fileName;
    // An unrecognised extension is refused before the workspace is touched, while a name with no
    // extension at all passes and is read as the type chosen in the list.
    if (!markerFileTypeOf(path) && !QFileInfo(path).suffix().isEmpty())
        throw ExchangeMessages::unknownType(path);
    BusyCursor busy;
    const MarkerImport import = spotra::importMarkers(m_ws, path, chosenType(m_exchangeImportDialog), m_classNames);
    if (import.notes.leftOutAny())
        m_statusBar->setText(StatusPanel::Hint,
                             ExchangeMessages::leftOutNotice(import.notes.otherTypes, import.notes.otherSlices));
    // This sets the hint only for a count above zero, so otherwise the notice about other types
    // and slices stays.
    noteMarkersLeftOut(import.leftOutStoreFull);
}

void MainWindow::exportMarkerMeasurements()
{
    if (!m_prompts.runFileDialog(this, m_measurementsDialog))
        return;
    BusyCursor busy;
    const QString path = m_measurementsDialog.fileName;
    const std::int32_t size = m_ws.store().markerSize();
    // The whole table is built in memory and written as the last step, so a picture or count that
    // fails to read leaves an existing file at the path untouched.
    QByteArray table;
    if (const StudySession *session = m_studies->session()) {
        // A study's one table: the picture open with the markers on screen, every other counted
        // picture with its count as kept, read one at a time.
        const Study &study = session->study();
        std::vector<PictureMeasurements> parts;
        for (int index = 0; index < study.size(); ++index) {
            const StudyPicture &picture = study.picture(index);
            // The current picture is measured from the workspace whatever its state, even without
            // markers. Say picture 0 is counted, 1 is not, 2 is current, 3 is counted but gone and
            // 4 has an empty count: parts then holds 0 and 2, in study order.
            if (index == session->current()) {
                parts.push_back(measurePicture(picture.name, ownSamples(m_ws.layers()), m_ws.store().centres(),
                                               size, m_classNames));
                continue;
            }
            if (picture.state != CountState::Counted || picture.pictureGone)
                continue;
            // The markers are read before the picture, so an empty count costs no picture reading.
            const std::vector<MarkerCentre> markers =
                readMarkerExchangeFile(study.countSource(index), MarkerFileType::Text, m_classNames);
            if (markers.empty())
                continue;
            // The samples are released at the end of each pass, which keeps memory use from
            // growing with the number of pictures. The marker size is the store's present one for
            // every picture.
            const SamplePicture read = readPictureFile(study.picturePath(index));
            parts.push_back(measurePicture(picture.name, read.samples, markers, size, m_classNames));
        }
        table = studyMeasurementsCsv(parts);
    } else {
        table = markerMeasurementsCsv(ownSamples(m_ws.layers()), m_ws.store().centres(), size, m_classNames);
    }
    namingFailuresAfter(path, [&] { replaceTextFile(path, table); });
}

} // namespace spotra
