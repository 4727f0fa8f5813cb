#include "window/file_filters.h"

#include <QTest>

using namespace spotra;

// The filters of the window's file dialogs are built from the list of picture formats; each
// dialog keeps the entries it has always had, word for word.
class FileFiltersTest : public QObject {
    Q_OBJECT

private slots:
    void filtersAreTheDialogsOwn_data()
    {
        QTest::addColumn<QString>("built");
        QTest::addColumn<QString>("expected");
        QTest::newRow("open image")
            << pictureOpenFilter()
            << "All files (*.*)|*.*|All supported formats (*.jpg;*.jpeg;*.bmp;*.png;*.tif;*.tiff)|"
               "*.jpg;*.jpeg;*.bmp;*.png;*.tif;*.tiff|JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|"
               "Bitmaps (*.bmp)|*.bmp|PNG image (*.png)|*.png|TIFF image (*.tif *.tiff)|*.tif;*.tiff";
        QTest::newRow("save image")
            << pictureSaveFilter()
            << "Windows Bitmap (*.bmp)|*.bmp|JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|"
               "PNG image (*.png)|*.png|TIFF image (*.tif *.tiff)|*.tif;*.tiff";
        QTest::newRow("marker text") << textFilter() << "Text files (*.txt)|*.txt|All files (*.*)|*.*";
        QTest::newRow("table") << tableFilter() << "CSV files (*.csv)|*.csv|All files (*.*)|*.*";
        QTest::newRow("save mask") << maskSaveFilter() << "Windows Bitmap (*.bmp)|*.bmp";
        QTest::newRow("open mask") << maskOpenFilter() << "All files (*.*)|*.*|Bitmaps (*.bmp)|*.bmp";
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
        QCOMPARE(dialogFilter({{"Some pictures", {"*.a", "*.bb"}}, {"Other", {"*.c"}}}),
                 "Some pictures (*.a *.bb)|*.a;*.bb|Other (*.c)|*.c");
        QCOMPARE(dialogFilter({}), QString());
    }
};

QTEST_MAIN(FileFiltersTest)
#include "file_filters_test.moc"
