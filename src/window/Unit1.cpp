/*
 * Builds the main window over a Workspace and connects its controls, menus and picture to the
 * commands that change it. Commands run inside runGuarded(), which turns exceptions into an error
 * box. Marker changes come back through the store, whose observer is this window, and update the
 * counters and the picture view; handlers that change the layers tell Image3 themselves. An event
 * filter on the whole application routes the wheel and catches clicks on the counters. The widgets
 * must exist before the observer is set and FormCreate() resets the workspace.
 */
#include "window/Unit1.h"

#include "commands/annotated_save.h"
#include "commands/file_name.h"
#include "commands/marker_text.h"
#include "commands/mask_bitmap.h"
#include "commands/picture_file.h"
#include "core/app_error.h"
#include "model/workspace.h"
#include "window/ABOUT.h"
#include "window/app_title.h"
#include "window/fonts.h"
#include "window/scroll_box.h"
#include "window/spin_edit.h"
#include "window/status_panels.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

constexpr int ClientWidth = 634;
// Height without the menu bar, which the constructor adds when it sizes the window.
constexpr int ClientHeight = 453;
constexpr int ToolStripHeight = 41;
// Width kept free for the panels after the first; FormResize() gives the first one the rest.
constexpr int HintPanelMargin = 250;

// A hint is "short|long": the short half is the action's tool tip, the long half its status tip,
// which the hint panel shows. A hint without "|" is both.
void setHint(QAction *action, const QString &hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    action->setToolTip(bar < 0 ? hint : hint.left(bar));
    action->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

// Object name of the counter of class c and of its caption.
QString counterName(MarkerClass c) { return QStringLiteral("Counter") + QLatin1Char(classLetter(c)); }

// Filters are pairs of caption and patterns divided by "|", with ";" between the patterns of one
// pair, so a new format needs both halves.
const QString PictureOpenFilter = QStringLiteral(
    "All files (*.*)|*.*|All supported formats (*.jpg;*.jpeg;*.bmp)|*.jpg;*.jpeg;*.bmp|"
    "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp");
const QString PictureSaveFilter = QStringLiteral(
    "Windows Bitmap (*.bmp)|*.bmp|JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg");
const QString TextFilter = QStringLiteral("Text files (*.txt)|*.txt|All files (*.*)|*.*");
const QString MaskSaveFilter = QStringLiteral("Windows Bitmap (*.bmp)|*.bmp");
const QString MaskOpenFilter = QStringLiteral("All files (*.*)|*.*|Bitmaps (*.bmp)|*.bmp");

// Lends a dialog to another command with a title and filter of its own, and gives them back
// on every path out of that command.
class BorrowedDialog {
public:
    // The old title and filter are copied in the initialiser list, before the body overwrites
    // them.
    BorrowedDialog(FileDialogState &dialog, const QString &title, const QString &filter)
        : m_dialog(dialog), m_title(dialog.title), m_filter(dialog.filter)
    {
        dialog.title = title;
        dialog.filter = filter;
    }
    // Only these two fields go back; whatever else a run changes in the dialog, such as the chosen
    // file name, stays.
    ~BorrowedDialog()
    {
        m_dialog.title = m_title;
        m_dialog.filter = m_filter;
    }
    // A copy would restore the dialog a second time, possibly over a later borrower's title.
    BorrowedDialog(const BorrowedDialog &) = delete;
    BorrowedDialog &operator=(const BorrowedDialog &) = delete;

private:
    FileDialogState &m_dialog;
    QString m_title, m_filter;
};

} // namespace

TForm1::TForm1(Workspace &ws, const QString &title, Prompts &prompts, QWidget *parent)
    : QMainWindow(parent), m_ws(ws), m_title(title), m_prompts(prompts)
{
    setObjectName(QStringLiteral("Form1"));
    setFont(uiFont(13));
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel1 = new QWidget(client);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(ToolStripHeight);
    layout->addWidget(Panel1);

    ScrollBox1 = new ScrollBox(client);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    // The stretch of 1 gives the picture area all the height the strip and the status panels
    // leave.
    layout->addWidget(ScrollBox1, 1);
    Image3 = new PictureView(m_ws, *this);
    Image3->setObjectName(QStringLiteral("Image3"));
    ScrollBox1->setWidget(Image3);

    StatusBar = new StatusPanels(client);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    layout->addWidget(StatusBar);
    setCentralWidget(client);

    buildToolStrip();
    buildMenus();
    buildDialogs();

    setTabOrder(ScrollBox1, SizeSpinEdit);
    setTabOrder(SizeSpinEdit, InvertButton);
    setTabOrder(InvertButton, GridSpacingSpinEdit);
    setTabOrder(GridSpacingSpinEdit, GridCheckBox);

    // Set ahead of FormCreate(), so that whatever the reset changes in the store already reaches
    // the counters and the picture.
    m_ws.store.setObserver(this);
    FormCreate();

    move(191, 105);
    resize(ClientWidth, ClientHeight + menuBar()->sizeHint().height());
    ScrollBox1->setFocus();
    // Installed on the application because the wheel and the counter clicks are delivered to child
    // widgets, where the form's own handlers would not see them.
    qApp->installEventFilter(this);

    AboutBox = new TAboutBox(this);
    AboutBox->hide();
}

TForm1::~TForm1()
{
    // Taken out first, so that no event reaches eventFilter() while the form is being torn down.
    qApp->removeEventFilter(this);
    // The workspace is only referenced here and may outlive the window; its store must not keep a
    // pointer to it.
    m_ws.store.setObserver(nullptr);
}

void TForm1::buildToolStrip()
{
    const QFont labelFont = uiFont(11);
    // Uses Panel1 as parent, so the geometry passed in is relative to the tool strip.
    auto label = [&](const char *name, const QString &caption, QRect geometry) {
        auto *l = new QLabel(caption, Panel1);
        l->setObjectName(QLatin1String(name));
        l->setFont(labelFont);
        // Labels size themselves to their text, so no caption is ever cut.
        geometry.setWidth(std::max(geometry.width(), l->sizeHint().width()));
        l->setGeometry(geometry);
        return l;
    };
    Label2 = label("Label2", QStringLiteral("Counters"), {8, 16, 42, 13});

    // One left edge for each class, indexed by classIndex(); a further class needs an entry here.
    constexpr int counterLeft[] = {72, 136, 200, 264};
    for (MarkerClass c : AllMarkerClasses) {
        const int i = classIndex(c);
        auto *field = new QLineEdit(QStringLiteral("0"), Panel1);
        field->setObjectName(counterName(c));
        field->setReadOnly(true);
        field->setFocusPolicy(Qt::ClickFocus);
        field->setGeometry(counterLeft[i], 8, 41, 21);
        QPalette pal = field->palette();
        // The field takes the window's own colour as background, which shows that it is not for
        // typing.
        pal.setColor(QPalette::Base, pal.color(QPalette::Window));
        pal.setColor(QPalette::Text, QColor(classColor(c)));
        field->setPalette(pal);
        Counters[i] = field;

        auto *caption = new QLabel(QStringLiteral("  ") + QLatin1Char(classLetter(c)), Panel1);
        caption->setObjectName(counterName(c) + QStringLiteral("Label"));
        caption->setFont(uiFont(13));
        QPalette lp = caption->palette();
        lp.setColor(QPalette::WindowText, QColor(classColor(c)));
        caption->setPalette(lp);
        caption->setCursor(Qt::PointingHandCursor);
        CounterLabels[i] = caption;
        // Needs both the field and the caption of this class, which were stored just above.
        setClassStyle(c, c == m_ws.store.currentClass());
    }

    GridCheckBox = new QCheckBox(QStringLiteral("Show grid"), Panel1);
    GridCheckBox->setObjectName(QStringLiteral("GridCheckBox"));
    GridCheckBox->setFont(labelFont);
    GridCheckBox->setGeometry(352, 8, std::max(65, GridCheckBox->sizeHint().width()), 17);
    connect(GridCheckBox, &QCheckBox::toggled, this, [this] { runGuarded([this] { GridCheckBoxClick(); }); });

    Label3 = label("Label3", QStringLiteral("Grid spacing"), {360, 25, 59, 13});
    // The label and the spacing control start disabled to match the unchecked box;
    // GridCheckBoxClick() switches both from then on.
    Label3->setEnabled(false);

    GridSpacingSpinEdit = new SpinEdit(Panel1);
    GridSpacingSpinEdit->setObjectName(QStringLiteral("GridSpacingSpinEdit"));
    GridSpacingSpinEdit->setMinimum(4);
    GridSpacingSpinEdit->setMaximum(1000);
    GridSpacingSpinEdit->setValue(Workspace::InitialGridSpacing);
    GridSpacingSpinEdit->setGeometry(424, 8, 49, 26);
    GridSpacingSpinEdit->setEnabled(false);

    Label1 = label("Label1", QStringLiteral("Point size"), {480, 16, 45, 13});

    SizeSpinEdit = new SpinEdit(Panel1);
    SizeSpinEdit->setObjectName(QStringLiteral("SizeSpinEdit"));
    SizeSpinEdit->setMinimum(8);
    SizeSpinEdit->setMaximum(100);
    SizeSpinEdit->setValue(MarkerStore::InitialMarkerSize);
    SizeSpinEdit->setGeometry(528, 8, 41, 26);

    // Connected after the start values are set: only the user's changes run the handlers.
    connect(GridSpacingSpinEdit, &SpinEdit::changed, this, [this] { runGuarded([this] { GridSpacingSpinEditChange(); }); });
    connect(SizeSpinEdit, &SpinEdit::changed, this, [this] { runGuarded([this] { SizeSpinEditChange(); }); });

    InvertButton = new QPushButton(QStringLiteral("Invert"), Panel1);
    InvertButton->setObjectName(QStringLiteral("InvertButton"));
    InvertButton->setGeometry(584, 8, 41, 25);
    connect(InvertButton, &QPushButton::clicked, this, [this] { runGuarded([this] { InvertButtonClick(); }); });

    // Each counter's caption stands 3 pixels left of its field, centred on it.
    for (int i = 0; i < MarkerClassCount; ++i) {
        QLabel *caption = CounterLabels[i];
        const QSize hint = caption->sizeHint();
        const QRect field = Counters[i]->geometry();
        // With a field at left 72, top 8 and height 21, a caption of 20 by 13 lands at left 49 and
        // top 12. The size hint is taken here, after setClassStyle() has set the font.
        caption->setGeometry(field.left() - 3 - hint.width(), field.top() + (field.height() - hint.height()) / 2,
                             hint.width(), hint.height());
    }
}

// Makes one menu command: the handler is a member function that runs guarded, and an empty
// shortcut leaves the item without a key.
QAction *TForm1::addItem(QMenu *menu, const char *name, const QString &caption, const QString &hint,
                         const QKeySequence &shortcut, void (TForm1::*handler)())
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    setHint(action, hint);
    action->setShortcut(shortcut);
    // The key works wherever the focus is inside this window, but not while another window is
    // active.
    action->setShortcutContext(Qt::WindowShortcut);
    // The handler is captured by value, since the connection lives on after this call has
    // returned.
    connect(action, &QAction::triggered, this, [this, handler] { runGuarded([this, handler] { (this->*handler)(); }); });
    return action;
}

void TForm1::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    auto menu = [&](const char *name, const QString &caption, const QString &hint) {
        QMenu *m = bar->addMenu(caption);
        m->setObjectName(QLatin1String(name));
        // A menu's title is an action too, and that action carries the hint.
        setHint(m->menuAction(), hint);
        return m;
    };
    File1 = menu("File1", QStringLiteral("&File"), QStringLiteral("File related commands"));
    FileOpenItem = addItem(File1, "FileOpenItem", QStringLiteral("&Open image"), QStringLiteral("Open image|Open image file"),
                           QKeySequence(Qt::CTRL | Qt::Key_O), &TForm1::FileOpen1Execute);
    FileOpenMaskItem = addItem(File1, "FileOpenMaskItem", QStringLiteral("Open mask bitmap"),
                               QStringLiteral("Open mask|Open mask bitmap"), {}, &TForm1::FileOpenMaskItemClick);
    FileOpenTextFile = addItem(File1, "FileOpenTextFile", QStringLiteral("&Import markers from text"),
                               QStringLiteral("Import markers|Import markers from a text file"),
                               QKeySequence(Qt::CTRL | Qt::Key_I), &TForm1::FileOpenTextFileClick);
    FileSaveBitmapItem = addItem(File1, "FileSaveBitmapItem", QStringLiteral("&Save image"),
                                 QStringLiteral("Save image|Save image to a file"), QKeySequence(Qt::CTRL | Qt::Key_S),
                                 &TForm1::FileSaveBitmap1Execute);
    FileSaveMaskItem = addItem(File1, "FileSaveMaskItem", QStringLiteral("Save markers as a bitmap"),
                               QStringLiteral("Save mask|Save an image with new markers on an empty (white) background"), {},
                               &TForm1::FileSaveMaskItemClick);
    FileSaveTextFile = addItem(File1, "FileSaveTextFile", QStringLiteral("&Export markers to text"),
                               QStringLiteral("Export markers|Export markers to a text file"),
                               QKeySequence(Qt::CTRL | Qt::Key_E), &TForm1::FileSaveTextFileClick);
    File1->addSeparator()->setObjectName(QStringLiteral("N1"));
    FileExitItem = addItem(File1, "FileExitItem", QStringLiteral("E&xit"), QStringLiteral("Exit|Exit application"), {},
                           &TForm1::FileExit1Execute);

    Edit1 = menu("Edit1", QStringLiteral("&Edit"), QStringLiteral("Edit"));
    ClearStatic = addItem(Edit1, "ClearStatic", QStringLiteral("Clear static markers"),
                          QStringLiteral("Clear static markers|Clear all ststic markers"), {}, &TForm1::ClearStaticClick);
    ClearDynamic = addItem(Edit1, "ClearDynamic", QStringLiteral("Clear dynamic markers"),
                           QStringLiteral("Clear dynamic markesr|Clear all dynamic markers"), {}, &TForm1::ClearDynamicClick);

    Help1 = menu("Help1", QStringLiteral("&Help"), QStringLiteral("Help topics"));
    HelpAboutItem = addItem(Help1, "HelpAboutItem", QStringLiteral("&About..."),
                            QStringLiteral("About|Displays program information, version number, and copyright"), {},
                            &TForm1::HelpAbout1Execute);
}

// The four states live as long as the form, so a file name left by one run is still there at the
// next. The two picture dialogs also serve the mask commands, through BorrowedDialog.
void TForm1::buildDialogs()
{
    using Kind = FileDialogState::Kind;
    OpenPictureDialog = {Kind::Open, QStringLiteral("Open image"), PictureOpenFilter, 2, {}, false, true, {}};
    SavePictureDialog = {Kind::Save, QStringLiteral("Save image"), PictureSaveFilter, 1, QStringLiteral("bmp"), true, true, {}};
    OpenDialog = {Kind::Open, QStringLiteral("Import markers from a text file"), TextFilter, 1, QStringLiteral("txt"), false, false, {}};
    SaveDialog = {Kind::Save, QStringLiteral("Export markers to a text file"), TextFilter, 1, QStringLiteral("txt"), false, false, {}};
}

void TForm1::FormCreate()
{
    // The spacing comes from the control, so that the workspace and the tool strip agree from the
    // start.
    m_ws.reset(GridSpacingSpinEdit->value());
    setWindowTitle(QStringLiteral("[Empty] - ") + m_title);
    Image3->pictureChanged();
}

// Runs a command and shows its failure as a message. The bad_alloc handler has to stand before the
// one for std::exception, its base class, which would otherwise take it. Anything not listed here
// passes on to the caller.
void TForm1::runGuarded(const std::function<void()> &command)
{
    QString message;
    try {
        command();
        return;
    } catch (const AppError &e) {
        message = e.message();
    } catch (const std::bad_alloc &) {
        message = AppError::outOfMemory().message();
    } catch (const std::exception &e) {
        message = QString::fromLocal8Bit(e.what());
    }
    // By now the command's local objects are gone, so a BorrowedDialog has already given its title
    // and filter back.
    m_prompts.errorBox(this, m_title, errorBoxText(message));
}

bool TForm1::event(QEvent *event)
{
    if (event->type() == QEvent::StatusTip) {
        // Handled here because QMainWindow would look for a QStatusBar, while the hints belong in
        // the first panel of StatusBar. An empty tip clears that panel.
        StatusBar->setText(0, static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel) {
        // The wheel acts on the control with the keyboard focus, wherever the pointer is.
        auto *widget = qobject_cast<QWidget *>(watched);
        // Dialogs are windows of their own, so their wheel events pass through untouched. So do
        // those seen for objects that are not widgets, such as the native window object, which Qt
        // then delivers to a widget.
        if (widget && widget->window() == this) {
            if (focusWidget() == ScrollBox1)
                ScrollBox1->turnWheel(ScrollBox::verticalRotation(*static_cast<QWheelEvent *>(event)));
            // Consumed even when the focus is elsewhere; otherwise a spin control under the
            // pointer could change its value.
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        auto *widget = qobject_cast<QWidget *>(watched);
        // Neither a label nor a line edit has a clicked signal, so a left release inside the
        // widget counts as the click; one outside it is ignored.
        if (mouse->button() == Qt::LeftButton && widget && widget->rect().contains(mouse->position().toPoint())) {
            for (int i = 0; i < MarkerClassCount; ++i)
                if (watched == Counters[i] || watched == CounterLabels[i])
                    runGuarded([this, watched] { CounterClick(watched); });
        }
    }
    // The release is not consumed by the counter click, so the field still gets it for its own
    // handling.
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TForm1::FormResize()
{
    // At a client width of 634 the first panel gets 384. The constructor creates the central
    // widget and the panels before it calls resize(), so both are there when this runs.
    StatusBar->setFirstPanelWidth(centralWidget()->width() - HintPanelMargin);
}

// Bold marks the current class. A change of class takes two calls, one to clear the old mark and
// one to set the new.
void TForm1::setClassStyle(MarkerClass c, bool bold)
{
    const int i = classIndex(c);
    QFont fieldFont = uiFont(11, bold);
    Counters[i]->setFont(fieldFont);
    CounterLabels[i]->setFont(uiFont(13, bold));
}

void TForm1::CounterClick(QObject *sender)
{
    const MarkerClass old = m_ws.store.currentClass();
    // Starts as the current class, so a sender that belongs to no counter leads to the early
    // return.
    MarkerClass chosen = old;
    for (MarkerClass c : AllMarkerClasses)
        if (sender == Counters[classIndex(c)] || sender == CounterLabels[classIndex(c)])
            chosen = c;
    if (chosen == old)
        return;
    // From here on Image3MouseUp() gives new markers this class; markers already placed are not
    // touched here.
    m_ws.store.setCurrentClass(chosen);
    setClassStyle(old, false);
    setClassStyle(chosen, true);
}

// The wheel moves the picture only while ScrollBox1 has the focus, so a press on the picture or a
// marker fetches it back from the tool strip.
void TForm1::focusScrollBox()
{
    if (focusWidget() != ScrollBox1)
        ScrollBox1->setFocus();
}

void TForm1::FileOpen1Execute()
{
    if (!m_prompts.runFileDialog(this, OpenPictureDialog))
        return;
    // If this throws, the lines below are skipped: view and title stay as they were and
    // runGuarded() shows the message.
    openPicture(m_ws, OpenPictureDialog.fileName);
    Image3->pictureChanged();
    setWindowTitle(m_ws.pictureFileName + QStringLiteral(" - ") + m_title);
}

void TForm1::FileOpenMaskItemClick()
{
    // Must stay in scope until the command ends, since each return below relies on its destructor
    // to restore the dialog.
    BorrowedDialog borrowed(OpenPictureDialog, QStringLiteral("Open mask bitmap"), MaskOpenFilter);
    if (!m_prompts.runFileDialog(this, OpenPictureDialog))
        return;
    // The filter also offers all files, so the name is checked here; one that is not a bitmap name
    // ends the command without a message.
    if (!isBitmapName(OpenPictureDialog.fileName))
        return;
    openMaskBitmap(m_ws, OpenPictureDialog.fileName);
    Image3->layersChanged();
}

void TForm1::FileOpenTextFileClick()
{
    if (!m_prompts.runFileDialog(this, OpenDialog))
        return;
    // Image3 is not told here, because changes to the store arrive through the observer.
    importMarkers(m_ws, OpenDialog.fileName);
}

void TForm1::FileSaveBitmap1Execute()
{
    if (!m_prompts.runFileDialog(this, SavePictureDialog))
        return;
    saveAnnotatedPicture(m_ws, SavePictureDialog.fileName);
}

void TForm1::FileSaveMaskItemClick()
{
    BorrowedDialog borrowed(SavePictureDialog, QStringLiteral("Save markers as a bitmap"), MaskSaveFilter);
    if (!m_prompts.runFileDialog(this, SavePictureDialog))
        return;
    // Asks again until the name is accepted or the dialog is cancelled. Each round shows the
    // reason first, then checks the newly chosen name; the borrowed title and filter hold for all
    // rounds.
    for (MaskNameCheck check = checkMaskName(SavePictureDialog.fileName); !check.accepted;
         check = checkMaskName(SavePictureDialog.fileName)) {
        m_prompts.messageBox(this, m_title, check.message);
        if (!m_prompts.runFileDialog(this, SavePictureDialog))
            return;
    }
    saveMaskBitmap(m_ws, SavePictureDialog.fileName);
}

void TForm1::FileSaveTextFileClick()
{
    if (!m_prompts.runFileDialog(this, SaveDialog))
        return;
    exportMarkers(m_ws, SaveDialog.fileName);
}

void TForm1::FileExit1Execute()
{
    close();
}

void TForm1::ClearStaticClick()
{
    clearStaticLayer(m_ws.layers);
    // The layers do not report to this window, unlike the store, so the view has to be told.
    Image3->layersChanged();
}

void TForm1::ClearDynamicClick()
{
    m_ws.store.clearMarkers();
}

void TForm1::HelpAbout1Execute()
{
    // Modal: the call returns when the box is closed, and the same box is used again next time.
    AboutBox->exec();
}

void TForm1::InvertButtonClick()
{
    invertBasePicture(m_ws.layers);
    Image3->layersChanged();
    // Hands the focus back from the button, so that the wheel scrolls the picture again.
    ScrollBox1->setFocus();
}

void TForm1::GridCheckBoxClick()
{
    // The box is the source of the state; label, spacing control and layer setting are all brought
    // in line with it.
    const bool shown = GridCheckBox->isChecked();
    Label3->setEnabled(shown);
    GridSpacingSpinEdit->setEnabled(shown);
    m_ws.layers.gridShown = shown;
    Image3->layersChanged();
    ScrollBox1->setFocus();
}

void TForm1::GridSpacingSpinEditChange()
{
    // The view is told only when the workspace answers true.
    if (m_ws.changeGridSpacing(GridSpacingSpinEdit->value()))
        Image3->layersChanged();
    ScrollBox1->setFocus();
}

void TForm1::SizeSpinEditChange()
{
    m_ws.store.resizeMarkers(SizeSpinEdit->value());
    ScrollBox1->setFocus();
}

// Store notifications.

void TForm1::countChanged(MarkerClass c, std::uint16_t n)
{
    // The text is set from the store's count and not added up here, so a counter cannot drift from
    // it.
    Counters[classIndex(c)]->setText(QString::number(n));
}

void TForm1::markersChanged(const QRect &area)
{
    Image3->markersChanged(area);
}

void TForm1::allMarkersChanged()
{
    Image3->markersChanged();
}

// Pointer handling.

void TForm1::showReadOut(QPoint p)
{
    // Reads the base picture, so the grid, static markers and placed markers do not affect the
    // values shown. The point is in picture pixels; the first panel is left to the hints.
    const QRgb rgb = m_ws.layers.basePixel(p.x(), p.y());
    StatusBar->setText(1, QStringLiteral("R: %1").arg(qRed(rgb)));
    StatusBar->setText(2, QStringLiteral("G: %1").arg(qGreen(rgb)));
    StatusBar->setText(3, QStringLiteral("B: %1").arg(qBlue(rgb)));
    StatusBar->setText(4, QStringLiteral("%1,%2").arg(p.x()).arg(p.y()));
}

// The pointer handlers run guarded like every command: a failure shows in the error box.

void TForm1::Image3MouseDown(Qt::MouseButton, Qt::MouseButtons, QPoint)
{
    runGuarded([this] {
        focusScrollBox();
        // Set for any button and only by a press on the picture itself. Image3MouseUp() acts only
        // if it finds it set, so a release whose press went to a marker or another window places
        // nothing.
        m_picturePressed = true;
    });
}

void TForm1::Image3MouseMove(Qt::MouseButtons, QPoint p)
{
    runGuarded([this, p] { showReadOut(p); });
}

void TForm1::Image3MouseUp(Qt::MouseButton button, Qt::MouseButtons, QPoint p)
{
    runGuarded([this, button, p] {
        if (!m_picturePressed)
            return;
        // Cleared before the marker commands, so that an exception from them does not leave the
        // press pending.
        m_picturePressed = false;
        if (button == Qt::LeftButton) {
            // The marker goes where the button is released, not where it was pressed.
            m_ws.addMarker(m_ws.store.currentClass(), p.x(), p.y());
        } else if (button == Qt::RightButton) {
            // The place of the click plays no part here: the last marker goes, whichever it is.
            m_ws.store.removeLastMarker();
        }
    });
}

void TForm1::ShapeMouseDown(int, Qt::MouseButton button, Qt::MouseButtons, QPoint p)
{
    runGuarded([this, button, p] {
        // m_picturePressed is left alone, so a press on a marker does not add a new one at
        // release.
        focusScrollBox();
        if (button == Qt::LeftButton)
            m_grabOffset = p;
    });
}

void TForm1::ShapeMouseMove(int tag, Qt::MouseButtons state, QPoint p)
{
    runGuarded([this, tag, state, p] {
        const Marker &m = m_ws.store.marker(tag);
        // The point arrives relative to the marker's corner: with the marker at (40, 60), a point
        // of (5, 7) is (45, 67) in the picture. It is worked out anew at each move, because the
        // marker itself travels with the drag.
        const QPoint pointer(m.left + p.x(), m.top + p.y());
        showReadOut(pointer);
        if (!(state & Qt::LeftButton))
            return;
        // The offset stored at the press keeps the marker under the same spot of the pointer
        // instead of jumping to its corner.
        m_ws.dragMarker(tag, pointer, m_grabOffset);
    });
}

void TForm1::ShapeMouseUp(int tag, Qt::MouseButton button, Qt::MouseButtons, QPoint)
{
    runGuarded([this, tag, button] {
        // The left button needs nothing here, as the marker was already moved during the drag.
        if (button == Qt::RightButton)
            m_ws.store.removeMarkerAt(tag);
    });
}
