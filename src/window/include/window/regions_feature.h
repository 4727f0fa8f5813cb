#pragma once

#include "window/prompts.h"
#include "window/region_tool.h"

#include <QDialog>
#include <QObject>

#include <optional>

class QAction;
class QActionGroup;
class QComboBox;
class QDoubleSpinBox;
class QMenu;
class QRadioButton;
class QToolBar;

namespace spotra {

class MainWindow;
class PictureView;
class RegionsPanel;
class Workspace;
struct PictureScale;

// "Set scale": the size of a pixel from a known length (a scale bar's length in pixels and what it
// measures) or typed directly (width, height and unit).
class ScaleDialog : public QDialog {
    Q_OBJECT
public:
    explicit ScaleDialog(QWidget *parent = nullptr);
    // Shows the scale (or the last one typed) and the length of the line last drawn, in pixels.
    void start(const std::optional<PictureScale> &scale, std::optional<double> linePixels);
    // The scale the fields give, or none while they give none.
    std::optional<PictureScale> scale() const;

    QRadioButton *fromLength = nullptr;
    QRadioButton *direct = nullptr;
    QDoubleSpinBox *pixels = nullptr;
    QDoubleSpinBox *length = nullptr;
    QComboBox *lengthUnit = nullptr;
    QDoubleSpinBox *pixelWidth = nullptr;
    QDoubleSpinBox *pixelHeight = nullptr;
    QComboBox *pixelUnit = nullptr;
};

// The window's regions: the region tools (a toolbar of their own and Edit > Regions), the
// regions panel, the scale commands, the grid's cell counts and the File menu's regions commands.
// It is built once the window's menus are, and adds its items to them.
class RegionsFeature : public QObject {
    Q_OBJECT
public:
    RegionsFeature(MainWindow &window, Workspace &ws, PictureView &view, QWidget &keys, Prompts &prompts,
                   QMenu &fileMenu, QAction *fileMenuBefore, QMenu &editMenu, QMenu &viewMenu);

    RegionTool &tool() const { return *m_tool; }
    RegionsPanel &panel() const { return *m_panel; }
    ScaleDialog &scaleDialog() const { return *m_scaleDialog; }
    QToolBar &toolBar() const { return *m_toolBar; }
    QAction *toolAction(RegionTool::Kind kind) const;

    // The File menu's commands with a name already chosen.
    void exportRegionsFile(const QString &path);
    void importRegionsFile(const QString &path);
    void exportRegionCountsFile(const QString &path);

    FileDialogState exportRegionsDialog;
    FileDialogState importRegionsDialog;
    FileDialogState exportCountsDialog;

private:
    QAction *action(const char *name, const QString &text, const QString &hint, const std::function<void()> &command);
    void setScale();
    void hint(const QString &text);
    // The picture just opened: its regions and scale as its study keeps them, or its file's scale.
    void loadPictureRegions();
    // Keeps the open study picture's regions and scale in its regions file after an edit of them.
    void keepStudyRegions();
    // The scale to every picture of the open study.
    void applyScaleToStudy();

    MainWindow &m_window;
    Workspace &m_ws;
    Prompts &m_prompts;
    RegionTool *m_tool;
    RegionsPanel *m_panel;
    ScaleDialog *m_scaleDialog;
    QToolBar *m_toolBar;
    QActionGroup *m_tools;
    bool m_loading = false;
    bool m_loadPending = false;
    // The open study picture's regions file could not be read: it is left as it is.
    bool m_keptFileUnreadable = false;
};

} // namespace spotra
