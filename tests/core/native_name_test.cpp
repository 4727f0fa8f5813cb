/*
 * Sends file names as raw bytes through nameFromNative and back through nativeName, which must
 * restore them exactly. The table gives each name with the text shownName must yield and the
 * answer isPlainName must give; one check function runs the whole round trip on each row. It also
 * ties the plain flag to whether QFile's own decode and encode bring the bytes back.
 */
#include "core/native_name.h"

#include <QFile>
#include <QTest>

using namespace spotra;

class NativeNameTest : public QObject {
    Q_OBJECT
private slots:
    // Any bytes come back as they were; valid UTF-8 reads as Qt reads it, every other byte as
    // U+DC80 + (byte - 0x80), shown as U+FFFD.
    void bytesComeBack_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("plain");
        QTest::newRow("ASCII") << QByteArray("/scans/slide 1.jpg") << QString("/scans/slide 1.jpg") << true;
        QTest::newRow("UTF-8") << QByteArray("\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x92\x80.png")
                               << QString::fromUtf8("\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x92\x80.png") << true;
        QTest::newRow("Latin-1") << QByteArray("caf\xe9.png") << QString::fromUtf8("caf\xef\xbf\xbd.png") << false;
        QTest::newRow("two bytes of Latin-1") << QByteArray("\xe9\xe8") << QString::fromUtf8("\xef\xbf\xbd\xef\xbf\xbd") << false;
        QTest::newRow("sequence cut short") << QByteArray("a\xe2\x82") << QString::fromUtf8("a\xef\xbf\xbd\xef\xbf\xbd") << false;
        // The bad sequence must not swallow the next lead: E2 and 82 give one mark each, and C3 A9
        // still reads as a whole character.
        QTest::newRow("cut short at a new lead") << QByteArray("\xe2\x82\xc3\xa9") << QString::fromUtf8("\xef\xbf\xbd\xef\xbf\xbd\xc3\xa9") << false;
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QString::fromUtf8("\xef\xbf\xbd\xef\xbf\xbd") << false;
        // Read as plain three-byte UTF-8 this is U+DCE9, the same unit that stands for a lone byte
        // E9 (DC80 + 69). Accepting it would give two byte strings one name, so its three bytes
        // are kept singly.
        QTest::newRow("surrogate in UTF-8") << QByteArray("\xed\xb3\xa9") << QString::fromUtf8("\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd") << false;
        QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << QString::fromUtf8("\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd") << false;
        QTest::newRow("stray continuation") << QByteArray("\x80x\xbf") << QString::fromUtf8("\xef\xbf\xbdx\xef\xbf\xbd") << false;
        QTest::newRow("empty") << QByteArray("") << QString() << true;
    }
    void bytesComeBack()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QFETCH(bool, plain);
        const QString name = nameFromNative(bytes);
        QCOMPARE(nativeName(name), bytes);
        QCOMPARE(shownName(name), shown);
        QCOMPARE(isPlainName(name), plain);
        if (plain)
            QCOMPARE(name, QString::fromUtf8(bytes));
        // A name Qt's own file functions can hold is the same text as theirs.
        QCOMPARE(plain, QFile::encodeName(QFile::decodeName(bytes)) == bytes);
    }

    // Every byte alone, and after a lead byte, comes back.
    void everyByteComesBack()
    {
        for (int b = 1; b < 256; ++b) {
            // C3 with 80 to BF is a whole character, with other bytes it is broken; F0 9F still
            // lacks a fourth byte.
            for (const QByteArray &bytes : {QByteArray(1, char(b)), QByteArray("\xc3") + char(b), QByteArray("\xf0\x9f") + char(b)}) {
                QVERIFY2(nativeName(nameFromNative(bytes)) == bytes, bytes.toHex().constData());
            }
        }
    }
};

QTEST_GUILESS_MAIN(NativeNameTest)
#include "native_name_test.moc"
