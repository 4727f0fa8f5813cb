#pragma once

#include "model/marker_store.h"
#include "window/picture_view.h"
#include "window/prompts.h"

#include <QMainWindow>
#include <array>
#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class ScrollBox;
class SpinEdit;
class StatusPanels;
class TAboutBox;
struct Workspace;

// The main window: tool strip, picture view, status bar, menus and the commands behind them.
class TForm1 : public QMainWindow, private MarkerStoreObserver, private PointerHandlers {
    Q_OBJECT
public:
    // title: the application title; prompts: how the window asks the user (dialogs, message boxes).
    TForm1(Workspace &ws, const QString &title, Prompts &prompts, QWidget *parent = nullptr);
    ~TForm1() override;

    Workspace &workspace() { return m_ws; }
    const QString &applicationTitle() const { return m_title; }
    bool picturePressed() const { return m_picturePressed; }

    // Controls, named as in the window's layout.
    QWidget *Panel1;
    ScrollBox *ScrollBox1;
    StatusPanels *StatusBar;
    PictureView *Image3;
    QLabel *Label1, *Label2, *Label3;
    std::array<QLineEdit *, MarkerClassCount> Counters;      // CounterR, CounterG, CounterB, CounterK
    std::array<QLabel *, MarkerClassCount> CounterLabels;    // "  R", "  G", "  B", "  K"
    QCheckBox *GridCheckBox;
    SpinEdit *GridSpacingSpinEdit;
    SpinEdit *SizeSpinEdit;
    QPushButton *InvertButton;
    QMenu *File1, *Edit1, *Help1;
    QAction *FileOpenItem, *FileOpenMaskItem, *FileOpenTextFile, *FileSaveBitmapItem, *FileSaveMaskItem,
        *FileSaveTextFile, *FileExitItem, *ClearStatic, *ClearDynamic, *HelpAboutItem;
    TAboutBox *AboutBox = nullptr;

    FileDialogState OpenPictureDialog, SavePictureDialog, OpenDialog, SaveDialog;

    // Command handlers.
    void FormCreate();
    void FormResize();
    void CounterClick(QObject *sender);
    void FileOpen1Execute();
    void FileOpenMaskItemClick();
    void FileOpenTextFileClick();
    void FileSaveBitmap1Execute();
    void FileSaveMaskItemClick();
    void FileSaveTextFileClick();
    void FileExit1Execute();
    void ClearStaticClick();
    void ClearDynamicClick();
    void HelpAbout1Execute();
    void InvertButtonClick();
    void GridCheckBoxClick();
    void GridSpacingSpinEditChange();
    void SizeSpinEditChange();

    // Runs a command; a failure is shown in the error box and the program goes on.
    void runGuarded(const std::function<void()> &command);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // MarkerStoreObserver
    void countChanged(MarkerClass c, std::uint16_t n) override;
    void markersChanged(const QRect &area) override;
    void allMarkersChanged() override;
    // PointerHandlers
    void Image3MouseDown(Qt::MouseButton button, Qt::MouseButtons state, QPoint p) override;
    void Image3MouseMove(Qt::MouseButtons state, QPoint p) override;
    void Image3MouseUp(Qt::MouseButton button, Qt::MouseButtons state, QPoint p) override;
    void ShapeMouseDown(int tag, Qt::MouseButton button, Qt::MouseButtons state, QPoint p) override;
    void ShapeMouseMove(int tag, Qt::MouseButtons state, QPoint p) override;
    void ShapeMouseUp(int tag, Qt::MouseButton button, Qt::MouseButtons state, QPoint p) override;

    void buildToolStrip();
    void buildMenus();
    void buildDialogs();
    QAction *addItem(QMenu *menu, const char *name, const QString &caption, const QString &hint,
                     const QKeySequence &shortcut, void (TForm1::*handler)());
    void showReadOut(QPoint imagePoint);
    void setClassStyle(MarkerClass c, bool bold);
    void focusScrollBox();

    Workspace &m_ws;
    QString m_title;
    Prompts &m_prompts;
    bool m_picturePressed = false; // a press on the picture waits for its release
    QPoint m_grabOffset;           // where the dragged marker was grabbed, in its square
};
