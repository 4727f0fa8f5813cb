/*
 * Prepares a predictable screen and font for window tests and finds the window's widgets by type
 * and name. useDesktopSizedScreen works through an environment variable that Qt reads when the
 * application object is created, so it has to run before that. The accessors hold no widgets of
 * their own: each looks its widget up anew, and counter and picturePressed read their state
 * through such a lookup.
 */
#include "support/window_fixture.h"

#include "window/about_dialog.h"
#include "window/picture_scroll_area.h"
#include "window/picture_view.h"
#include "window/spin_edit.h"
#include "window/status_bar.h"
#include "window/tool_strip.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryFile>

namespace spotra {

void useDesktopSizedScreen()
{
    // Other platforms keep their own screens. A second call also returns here, because the first
    // one leaves a longer value in the variable.
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return;
    // The platform reads its screens from a file named in its options.
    static QTemporaryFile config(QDir::tempPath() + QStringLiteral("/spotra-screen-XXXXXX.json"));
    // The file is static because a QTemporaryFile deletes itself when destroyed, and the platform
    // reads it after this function has returned.
    if (!config.open())
        qFatal("cannot write the offscreen platform's screens");
    config.write(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1600, "height": 1000, "logicalDpi": 96}]})");
    // The platform opens the file by name, so the text must have left this object's buffer by
    // then.
    config.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
}

QFont WindowFixture::narrowFont()
{
    // Liberation Sans has the metrics of the common sans-serif faces; at four fifths of its
    // width it measures as the face the window was drawn for.
    QFont font(QStringLiteral("Liberation Sans"));
    // Guides Qt to another sans-serif face where the named one is not installed.
    font.setStyleHint(QFont::SansSerif);
    font.setStretch(80);
    return font;
}

PictureView *WindowFixture::view() const { return child<PictureView>("pictureView"); }
PictureScrollArea *WindowFixture::scrollArea() const { return child<PictureScrollArea>("pictureScrollArea"); }
StatusBar *WindowFixture::statusBar() const { return child<StatusBar>("statusBar"); }
ToolStrip *WindowFixture::toolStrip() const { return child<ToolStrip>("toolStrip"); }
AboutDialog *WindowFixture::aboutDialog() const { return child<AboutDialog>("aboutDialog"); }

QLineEdit *WindowFixture::counterField(MarkerClass c) const
{
    // The class's letter completes the name, so one lookup serves the different marker classes;
    // the caption's name adds a suffix to the same stem.
    const QByteArray name = QByteArray("counter") + classLetter(c);
    return child<QLineEdit>(name.constData());
}

QLabel *WindowFixture::counterCaption(MarkerClass c) const
{
    const QByteArray name = QByteArray("counter") + classLetter(c) + "Caption";
    return child<QLabel>(name.constData());
}

QCheckBox *WindowFixture::gridCheckBox() const { return child<QCheckBox>("gridCheckBox"); }
QLabel *WindowFixture::gridSpacingLabel() const { return child<QLabel>("gridSpacingLabel"); }
SpinEdit *WindowFixture::gridSpacingBox() const { return child<SpinEdit>("gridSpacingBox"); }
SpinEdit *WindowFixture::markerSizeBox() const { return child<SpinEdit>("markerSizeBox"); }
QPushButton *WindowFixture::invertButton() const { return child<QPushButton>("invertButton"); }
QMenu *WindowFixture::menu(const char *name) const { return child<QMenu>(name); }

// This is the text the field shows, so a test sees what reached the window and not merely the
// count in the model.
QString WindowFixture::counter(MarkerClass c) const { return counterField(c)->text(); }

bool WindowFixture::picturePressed() const { return view()->picturePressed(); }

} // namespace spotra
