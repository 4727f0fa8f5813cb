#include "support/test_prompts.h"
#include "window/file_filters.h"

#include <QTest>

using namespace spotra;

// The filters of the window's file dialogs are built from the list of picture formats; each
// dialog keeps the entries it has always had, word for word (written here as "shown|patterns"
// pairs).
class FileFiltersTest : public QObject {
    Q_OBJECT

private slots:
    void filtersAreTheDialogsOwn_data()
    {
        QTest::addColumn<QString>("built");
        QTest::addColumn<QString>("expected");
        QTest::newRow("open image")
            << filterText(pictureOpenFilter())
            << "All files (*.*)|*.*|All supported formats (*.jpg;*.jpeg;*.bmp;*.png;*.tif;*.tiff)|"
               "*.jpg;*.jpeg;*.bmp;*.png;*.tif;*.tiff|JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|"
               "Bitmaps (*.bmp)|*.bmp|PNG image (*.png)|*.png|TIFF image (*.tif *.tiff)|*.tif;*.tiff";
        QTest::newRow("save image")
            << filterText(pictureSaveFilter())
            << "Windows Bitmap (*.bmp)|*.bmp|JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|"
               "PNG image (*.png)|*.png|TIFF image (*.tif *.tiff)|*.tif;*.tiff";
        QTest::newRow("marker text") << filterText(textFilter()) << "Text files (*.txt)|*.txt|All files (*.*)|*.*";
        QTest::newRow("table") << filterText(tableFilter()) << "CSV files (*.csv)|*.csv|All files (*.*)|*.*";
        QTest::newRow("save mask") << filterText(maskSaveFilter()) << "Windows Bitmap (*.bmp)|*.bmp";
        QTest::newRow("open mask") << filterText(maskOpenFilter()) << "All files (*.*)|*.*|Bitmaps (*.bmp)|*.bmp";
    }
    void filtersAreTheDialogsOwn()
    {
        QFETCH(QString, built);
        QFETCH(QString, expected);
        QCOMPARE(built, expected);
    }

    // A new format's row reaches the dialogs as its entries, the patterns untouched.
    void entriesBecomeFilterParts()
    {
        QCOMPARE(filterText(dialogFilter({{"Some pictures", {"*.a", "*.bb"}}, {"Other", {"*.c"}}})),
                 "Some pictures (*.a *.bb)|*.a;*.bb|Other (*.c)|*.c");
        QVERIFY(dialogFilter({}).isEmpty());
    }

    // What Qt's dialog is given: the shown text, then the patterns it lists by (hidden), "*.*"
    // as "*" so that a name without a dot is listed too.
    void qtNameFiltersListThePatterns_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("expected");
        QTest::newRow("every file") << 0 << "All files (*.*) (*)";
        QTest::newRow("every picture")
            << 1 << "All supported formats (*.jpg;*.jpeg;*.bmp;*.png;*.tif;*.tiff) (*.jpg *.jpeg *.bmp *.png *.tif *.tiff)";
        QTest::newRow("TIFF") << 6 << "TIFF image (*.tif *.tiff) (*.tif *.tiff)";
    }
    void qtNameFiltersListThePatterns()
    {
        QFETCH(int, entry);
        QFETCH(QString, expected);
        QCOMPARE(qtNameFilter(pictureOpenFilter().at(entry)), expected);
    }
};

QTEST_MAIN(FileFiltersTest)
#include "file_filters_test.moc"
