/*
 * Adds the region tools to the main window: menus and a toolbar, a dialog for the size of a pixel,
 * and the reading and writing of region files. Commands made by action() change the Workspace, and
 * its signals drive the rest. While a study holds the picture, a change of regions or scale is
 * written to the file of its row, and a change of picture queues a read of that file for when
 * control is back in the event loop. m_loading, m_loadPending and m_keptFileUnreadable keep the
 * reading and the writing from undoing each other.
 */
#include "window/regions_feature.h"

#include "analysis/region_tally.h"
#include "model/picture_scale.h"
#include "model/workspace.h"
#include "window/action_hint.h"
#include "window/busy_cursor.h"
#include "window/main_window.h"
#include "window/picture_view.h"
#include "window/regions_panel.h"
#include "workspace_files/region_counts_csv.h"
#include "workspace_files/regions_geojson.h"
#include "files/file_io.h"
#include "controllers/study_regions.h"
#include "controllers/study_session.h"
#include "core/app_error.h"
#include "workspace_files/picture_facts.h"

#include <QActionGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace spotra {

namespace {

// Each item carries its LengthUnit as an int in the item data. scale() reads the unit from there
// and start() looks it up with findData(), so neither depends on the order or the translated
// texts. Only the default does: index 1 is the micrometre.
void fillLengthUnits(QComboBox *box)
{
    for (LengthUnit u : {LengthUnit::Nanometre, LengthUnit::Micrometre, LengthUnit::Millimetre, LengthUnit::Centimetre,
                         LengthUnit::Metre}) {
        QString shown;
        switch (u) {
        case LengthUnit::Nanometre: shown = ScaleDialog::tr("nm"); break;
        case LengthUnit::Micrometre: shown = ScaleDialog::tr("\u00B5m"); break;
        case LengthUnit::Millimetre: shown = ScaleDialog::tr("mm"); break;
        case LengthUnit::Centimetre: shown = ScaleDialog::tr("cm"); break;
        case LengthUnit::Metre: shown = ScaleDialog::tr("m"); break;
        }
        box->addItem(shown, int(u));
    }
    box->setCurrentIndex(1);
}

// Values are kept to six decimals and within 0 to 1e9, so 0.0000004 set from a scale becomes 0.
// Zero is allowed as an entry; scale() decides whether the fields together are usable.
QDoubleSpinBox *sizeBox(QWidget *parent, const char *name)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setDecimals(6);
    box->setRange(0, 1e9);
    return box;
}

} // namespace

ScaleDialog::ScaleDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("scaleDialog"));
    setWindowTitle(tr("Set scale"));
    auto *layout = new QVBoxLayout(this);
    fromLength = new QRadioButton(tr("A &known length on the picture"), this);
    fromLength->setObjectName(QStringLiteral("fromLengthButton"));
    auto *lengthForm = new QFormLayout;
    pixels = sizeBox(this, "linePixelsBox");
    length = sizeBox(this, "knownLengthBox");
    lengthUnit = new QComboBox(this);
    lengthUnit->setObjectName(QStringLiteral("knownLengthUnitBox"));
    fillLengthUnits(lengthUnit);
    lengthForm->addRow(tr("&Pixels along it:"), pixels);
    lengthForm->addRow(tr("&Measures:"), length);
    lengthForm->addRow(tr("&Unit:"), lengthUnit);
    direct = new QRadioButton(tr("The &size of a pixel"), this);
    direct->setObjectName(QStringLiteral("directButton"));
    auto *directForm = new QFormLayout;
    pixelWidth = sizeBox(this, "pixelWidthBox");
    pixelHeight = sizeBox(this, "pixelHeightBox");
    pixelUnit = new QComboBox(this);
    pixelUnit->setObjectName(QStringLiteral("pixelUnitBox"));
    fillLengthUnits(pixelUnit);
    directForm->addRow(tr("&Width:"), pixelWidth);
    directForm->addRow(tr("&Height:"), pixelHeight);
    directForm->addRow(tr("U&nit:"), pixelUnit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(fromLength);
    layout->addLayout(lengthForm);
    layout->addWidget(direct);
    layout->addLayout(directForm);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Enables only the fields of the checked button, and OK only while scale() gives a result.
    const auto follow = [this, buttons] {
        for (QWidget *w : {(QWidget *)pixels, (QWidget *)length, (QWidget *)lengthUnit})
            w->setEnabled(fromLength->isChecked());
        for (QWidget *w : {(QWidget *)pixelWidth, (QWidget *)pixelHeight, (QWidget *)pixelUnit})
            w->setEnabled(direct->isChecked());
        buttons->button(QDialogButtonBox::Ok)->setEnabled(scale().has_value());
    };
    for (QDoubleSpinBox *box : {pixels, length, pixelWidth, pixelHeight})
        connect(box, &QDoubleSpinBox::valueChanged, this, follow);
    // The two buttons share a parent and so exclude each other. A switch either way toggles
    // fromLength, and one connection covers both.
    connect(fromLength, &QRadioButton::toggled, this, follow);
    direct->setChecked(true);
    // Checking direct did not toggle fromLength, which starts unchecked, so the first state is set
    // by hand.
    follow();
}

// To be called before each exec(), as the dialog object is reused and keeps its last entries. A
// given scale fills only the direct fields; without one they stay as they were. A line length
// selects the known-length way, and its absence the direct way.
void ScaleDialog::start(const std::optional<PictureScale> &scale, std::optional<double> linePixels)
{
    if (scale) {
        pixelWidth->setValue(scale->pixelWidth);
        pixelHeight->setValue(scale->pixelHeight);
        pixelUnit->setCurrentIndex(pixelUnit->findData(int(scale->unit)));
    }
    if (linePixels) {
        pixels->setValue(*linePixels);
        fromLength->setChecked(true);
    } else {
        direct->setChecked(true);
    }
}

std::optional<PictureScale> ScaleDialog::scale() const
{
    PictureScale s;
    if (fromLength->isChecked()) {
        if (!(pixels->value() > 0))
            return std::nullopt;
        // One ratio serves both directions: 200 pixels that measure 50 µm give pixels of 0.25 by
        // 0.25 µm. The test above keeps a line of zero pixels from being a divisor.
        s.pixelWidth = s.pixelHeight = length->value() / pixels->value();
        s.unit = LengthUnit(lengthUnit->currentData().toInt());
    } else {
        s.pixelWidth = pixelWidth->value();
        s.pixelHeight = pixelHeight->value();
        s.unit = LengthUnit(pixelUnit->currentData().toInt());
    }
    return s.isValid() ? std::optional(s) : std::nullopt;
}

RegionsFeature::RegionsFeature(MainWindow &window, Workspace &ws, PictureView &view, QWidget &keys, Prompts &prompts,
                               QMenu &fileMenu, QAction *fileMenuBefore, QMenu &editMenu, QMenu &viewMenu)
    : QObject(&window), m_window(window), m_ws(ws), m_prompts(prompts), m_tool(new RegionTool(ws, view, keys)),
      m_panel(new RegionsPanel(ws, &window)), m_scaleDialog(new ScaleDialog(&window)),
      m_toolBar(new QToolBar(tr("Region tools"), &window)), m_tools(new QActionGroup(this))
{
    using Kind = FileDialogState::Kind;
    const QList<FileDialogFilter> geoJson{
        {.description = tr("GeoJSON files"), .patterns = {QStringLiteral("*.geojson"), QStringLiteral("*.json")}},
        {.description = tr("All files"), .patterns = {QStringLiteral("*")}}};
    // The commands below pass these states to runFileDialog() and then take the path from
    // fileName, so they are members that live as long as the actions.
    exportRegionsDialog = {.kind = Kind::Save, .title = tr("Export regions"), .filters = geoJson,
                           .defaultExt = QStringLiteral("geojson"), .overwritePrompt = true};
    importRegionsDialog = {.kind = Kind::Open, .title = tr("Import regions"), .filters = geoJson,
                           .defaultExt = QStringLiteral("geojson")};
    exportCountsDialog = {.kind = Kind::Save, .title = tr("Export region counts"),
                          .filters = {{.description = tr("CSV files"), .patterns = {QStringLiteral("*.csv")}}},
                          .defaultExt = QStringLiteral("csv"), .overwritePrompt = true};

    // The tools, one at a time.
    m_toolBar->setObjectName(QStringLiteral("regionToolBar"));
    window.addToolBar(Qt::TopToolBarArea, m_toolBar);
    // The window opens at the size its picture area was made for: the toolbar shows once a region
    // tool is chosen, and stays.
    m_toolBar->hide();
    editMenu.addSeparator();
    QMenu *menu = editMenu.addMenu(tr("Re&gions"));
    menu->setObjectName(QStringLiteral("regionsMenu"));
    menu->menuAction()->setObjectName(QStringLiteral("regionsMenuAction"));
    setHint(menu->menuAction(), tr("Regions|Draw regions, and give the size of the picture's pixels"));
    // One row for each tool. The kind goes into the action's data, where toolAction() looks for
    // it, so a new kind needs a row here.
    const struct {
        RegionTool::Kind kind;
        const char *name;
        QString text, hint;
    } tools[] = {
        {RegionTool::Kind::Markers, "markersToolAction", tr("&Markers"), tr("Markers|The left button places markers")},
        {RegionTool::Kind::Rectangle, "rectangleToolAction", tr("&Rectangle"),
         tr("Rectangle|The left button draws a rectangular region from corner to corner")},
        {RegionTool::Kind::Ellipse, "ellipseToolAction", tr("&Ellipse"),
         tr("Ellipse|The left button draws an elliptic region in the box dragged")},
        {RegionTool::Kind::Polygon, "polygonToolAction", tr("&Polygon"),
         tr("Polygon|Click the corners of a region; a double click or Enter closes it, Backspace takes back a corner")},
        {RegionTool::Kind::Freehand, "freehandToolAction", tr("&Freehand"),
         tr("Freehand|The left button draws a region along the path dragged")},
    };
    for (const auto &t : tools) {
        QAction *a = action(t.name, t.text, t.hint, [this, kind = t.kind] { m_tool->setKind(kind); });
        a->setCheckable(true);
        a->setData(int(t.kind));
        a->setChecked(t.kind == RegionTool::Kind::Markers);
        m_tools->addAction(a);
        m_toolBar->addAction(a);
        menu->addAction(a);
    }
    // The buttons follow the tool's own signal, so they also match a change that did not start
    // with a click. setChecked() does not emit triggered, so setKind() is not called again from
    // here.
    connect(m_tool, &RegionTool::kindChanged, this, [this](RegionTool::Kind kind) {
        toolAction(kind)->setChecked(true);
        if (kind != RegionTool::Kind::Markers)
            m_toolBar->show();
    });
    connect(m_tool, &RegionTool::refused, this, &RegionsFeature::hint);
    menu->addSeparator();
    QAction *remove = action("removeRegionAction", tr("&Delete region"), tr("Remove region|Remove the chosen region"),
                             [this] { m_tool->removeChosen(); });
    remove->setEnabled(false);
    connect(m_tool, &RegionTool::chosenChanged, remove, [remove](std::optional<int> i) { remove->setEnabled(i.has_value()); });
    menu->addAction(remove);
    menu->addSeparator();
    menu->addAction(action("setScaleAction", tr("Set &scale..."),
                           tr("Set scale|Give the size of the picture's pixels from a known length or directly"),
                           [this] { setScale(); }));
    QAction *removeScale = action("removeScaleAction", tr("Remove s&cale"),
                                  tr("Remove scale|Count in pixels again, without a size of the pixels"),
                                  [this] { m_ws.setScale(std::nullopt); });
    menu->addAction(removeScale);
    QAction *applyScale = action("applyScaleToStudyAction", tr("&Apply to every picture of the study"),
                                 tr("Apply to every picture of the study|Give every picture of the study this scale"),
                                 [this] { applyScaleToStudy(); });
    menu->addAction(applyScale);
    // Removing needs a scale, and applying it needs an open study as well. The first call by hand
    // sets the state before either signal has come.
    const auto followScale = [this, removeScale, applyScale] {
        removeScale->setEnabled(m_ws.scale().has_value());
        applyScale->setEnabled(m_ws.scale().has_value() && m_window.studySession());
    };
    connect(&ws, &Workspace::pictureChanged, applyScale, followScale);
    connect(&ws, &Workspace::scaleChanged, removeScale, followScale);
    followScale();

    // File > the regions' files.
    const QList<QAction *> files{
        action("exportRegionsAction", tr("Export re&gions..."), tr("Export regions|Write the regions and the scale to a GeoJSON file"),
               [this] {
                   // A cancelled dialog ends the command here. The file work sits in methods that
                   // take a path, and what they throw passes to runGuarded(), through which
                   // action() runs each command.
                   if (m_prompts.runFileDialog(&m_window, exportRegionsDialog))
                       exportRegionsFile(exportRegionsDialog.fileName);
               }),
        action("importRegionsAction", tr("Im&port regions..."), tr("Import regions|Add the regions of a GeoJSON file"),
               [this] {
                   if (m_prompts.runFileDialog(&m_window, importRegionsDialog))
                       importRegionsFile(importRegionsDialog.fileName);
               }),
        action("exportRegionCountsAction", tr("Export region coun&ts..."),
               tr("Export region counts|Write the counts, areas and densities of the regions to a CSV file"), [this] {
                   if (m_prompts.runFileDialog(&m_window, exportCountsDialog))
                       exportRegionCountsFile(exportCountsDialog.fileName);
               })};
    fileMenu.insertActions(fileMenuBefore, files);

    // View > the panel and the cells' counts.
    window.addDockWidget(Qt::RightDockWidgetArea, m_panel);
    m_panel->hide();
    QAction *panelAction = m_panel->toggleViewAction();
    panelAction->setObjectName(QStringLiteral("regionsPanelAction"));
    panelAction->setText(tr("Re&gions panel"));
    setHint(panelAction, tr("Regions panel|Show or hide the counts and densities of the regions"));
    viewMenu.addAction(panelAction);
    // The command is empty because the work hangs on toggled, which also comes when the check mark
    // is set from code.
    QAction *cellCounts = action("gridCellCountsAction", tr("Grid cell co&unts"),
                                 tr("Grid cell counts|Show the count of each cell of the grid in its corner"), [] {});
    cellCounts->setCheckable(true);
    connect(cellCounts, &QAction::toggled, this, [this](bool on) { m_tool->overlay().setCellCountsShown(on); });
    viewMenu.addAction(cellCounts);

    // A study shows its picture before it says which row it is: the regions are read once it has.
    connect(&ws, &Workspace::pictureChanged, this, [this] {
        m_keptFileUnreadable = false;
        m_loadPending = true;
        // A zero delay runs this once control is back in the event loop. The captured name is
        // compared with the current one, so a load queued for one picture is not carried out on
        // another.
        QTimer::singleShot(0, this, [this, picture = m_ws.pictureFileName()] {
            if (m_loadPending && picture == m_ws.pictureFileName())
                loadPictureRegions();
            m_loadPending = false;
        });
    });
    connect(&ws, &Workspace::regionsChanged, this, &RegionsFeature::keepStudyRegions);
    connect(&ws, &Workspace::scaleChanged, this, &RegionsFeature::keepStudyRegions);
}

// Fills the workspace from the study's file for this picture, and takes the scale from the
// picture's own header if that file gives none or could not be read. A picture outside a study has
// no row and gets only the header's scale. An edit outside a study leaves m_loadPending set,
// because keepStudyRegions() returns before clearing it, so the workspace itself is tested for
// regions, a scale or an undo step.
void RegionsFeature::loadPictureRegions()
{
    const QString picture = m_ws.pictureFileName();
    // Nothing is read over what was drawn meanwhile.
    if (picture.isEmpty() || !m_ws.regions().empty() || m_ws.scale() || m_ws.history().canUndo())
        return;
    RegionsFile kept;
    std::optional<QString> failure;
    const StudySession *session = m_window.studySession();
    const std::optional<int> row = session ? session->study().indexOf(picture) : std::nullopt;
    if (row) {
        const QString file = studyRegionsFile(session->study(), *row);
        // exists() follows a link and is false when its target is gone. Asking isSymLink() as well
        // sends such a link to the reader instead of taking the file as absent.
        if (QFileInfo::exists(file) || QFileInfo(file).isSymLink()) {
            try {
                kept = readRegionsFile(file);
            } catch (const AppError &e) {
                // Until the next change of picture keepStudyRegions() now writes nothing. The
                // message is held back until the load is done.
                m_keptFileUnreadable = true;
                failure = e.message();
            }
        }
    }
    if (!kept.scale) {
        try {
            kept.scale = readPictureFacts(picture).scale;
        } catch (const AppError &) {
            // The picture opened; a header that cannot be read again states no scale.
        }
    }
    // keepStudyRegions() returns while this is set, so signals sent during the load do not write
    // back what was just read.
    m_loading = true;
    m_ws.loadRegions(std::move(kept.regions), kept.scale);
    m_loading = false;
    // This method runs from a timer, with no caller to catch an error, so it is thrown inside
    // runGuarded(). It comes last so that a scale from the header is in place first.
    if (failure)
        m_window.runGuarded([&] { throw AppError(*failure); });
}

// Writes regions and scale together, since they share one file. Without a session or a picture
// name the row is nullopt, which ends the method before session is used again.
void RegionsFeature::keepStudyRegions()
{
    const StudySession *session = m_window.studySession();
    const std::optional<int> row =
        session && !m_ws.pictureFileName().isEmpty() ? session->study().indexOf(m_ws.pictureFileName()) : std::nullopt;
    // A file that could not be read is never replaced (it may hold what another program wrote).
    if (m_loading || !row || m_keptFileUnreadable)
        return;
    // An edit before the picture's regions were read reads them no more: the edit is kept.
    m_loadPending = false;
    const QString file = studyRegionsFile(session->study(), *row);
    m_window.runGuarded([&] {
        // With nothing to keep, no file is created. One that exists is still written, so deleting
        // the last region empties the file too and the region does not come back at the next load.
        if (m_ws.regions().empty() && !m_ws.scale() && !QFileInfo::exists(file))
            return;
        writeRegionsFile(file, {.regions = m_ws.regions(), .scale = m_ws.scale()}, LinkAtName::Refused);
    });
}

// Changes the scale in the files of the other pictures and leaves their regions as read. A failure
// does not stop the loop: the messages are gathered and thrown as one error after the last
// picture.
void RegionsFeature::applyScaleToStudy()
{
    const StudySession *session = m_window.studySession();
    if (!session || !m_ws.scale())
        return;
    BusyCursor busy;
    QStringList failures;
    for (int i = 0; i < session->study().size(); ++i) {
        // The current picture has this scale in the workspace already, and keepStudyRegions()
        // looks after its file.
        if (i == session->current() || session->study().picture(i).pictureGone)
            continue;
        const QString file = studyRegionsFile(session->study(), i);
        try {
            RegionsFile kept;
            // If reading throws, the write below is not reached, so a file that cannot be read is
            // not replaced by one with a scale alone. A picture that has no file yet does get such
            // a file.
            if (QFileInfo::exists(file) || QFileInfo(file).isSymLink())
                kept = readRegionsFile(file);
            if (kept.scale == m_ws.scale())
                continue;
            kept.scale = m_ws.scale();
            writeRegionsFile(file, kept, LinkAtName::Refused);
        } catch (const AppError &e) {
            failures << e.message();
        }
    }
    if (!failures.isEmpty())
        throw AppError(failures.join(QLatin1Char('\n')));
}

// Makes a named action whose command is skipped while the window is reading and otherwise runs
// inside runGuarded(), so commands may throw AppError. The lambda holds a copy of the command, as
// the reference may end with this call. The action belongs to this object; menus and toolbars only
// show it.
QAction *RegionsFeature::action(const char *name, const QString &text, const QString &hint,
                                const std::function<void()> &command)
{
    auto *a = new QAction(text, this);
    a->setObjectName(QLatin1String(name));
    setHint(a, hint);
    connect(a, &QAction::triggered, this, [this, command] {
        if (!m_window.isReading())
            m_window.runGuarded(command);
    });
    return a;
}

QAction *RegionsFeature::toolAction(RegionTool::Kind kind) const
{
    for (QAction *a : m_tools->actions())
        if (a->data().toInt() == int(kind))
            return a;
    return nullptr;
}

// Shows the text as a status tip, the way a hovered action does. sendEvent() delivers before it
// returns, so the event can live on the stack.
void RegionsFeature::hint(const QString &text)
{
    QStatusTipEvent tip(text);
    QCoreApplication::sendEvent(&m_window, &tip);
}

void RegionsFeature::setScale()
{
    m_scaleDialog->start(m_ws.scale(), std::nullopt);
    if (m_scaleDialog->exec() != QDialog::Accepted)
        return;
    // The test matters because an empty value passed to setScale() would remove the scale.
    if (const std::optional<PictureScale> scale = m_scaleDialog->scale())
        m_ws.setScale(scale);
}

void RegionsFeature::exportRegionsFile(const QString &path)
{
    BusyCursor busy;
    writeRegionsFile(path, {.regions = m_ws.regions(), .scale = m_ws.scale()});
}

// Adds to the regions already present. The file's scale is taken only if the workspace has none:
// with pixels of 0.5 µm set, a file that states 0.25 µm brings its regions and leaves the 0.5.
void RegionsFeature::importRegionsFile(const QString &path)
{
    BusyCursor busy;
    // All or nothing: a file that is refused changes nothing.
    RegionsFile file = readRegionsFile(path);
    m_ws.addRegions(std::move(file.regions));
    if (file.scale && !m_ws.scale())
        m_ws.setScale(file.scale);
}

// Counts afresh from the workspace instead of reading the panel's tables, which may be out of date
// while the panel is hidden. The grid spacing is passed only when the grid is shown.
void RegionsFeature::exportRegionCountsFile(const QString &path)
{
    BusyCursor busy;
    const std::optional<std::int32_t> grid = m_ws.gridShown() ? std::optional(m_ws.gridSpacing()) : std::nullopt;
    const std::vector<CountRow> rows = countRows(m_ws.pictureSize(), m_ws.store().centres(), m_ws.regions(), grid);
    const QString picture = m_ws.pictureFileName().isEmpty() ? QString() : QFileInfo(m_ws.pictureFileName()).fileName();
    // The unit chosen in the panel, so that file and table agree; it needs a scale, and without
    // one megapixels are used.
    const AreaUnit unit = m_ws.scale() ? m_panel->regionsModel().areaUnit() : AreaUnit::Megapixel;
    writeFileAtomically(path, regionCountsHeader() + regionCountsRecords(picture, rows, m_ws.scale(), unit));
}

} // namespace spotra
