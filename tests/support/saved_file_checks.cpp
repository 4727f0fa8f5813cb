/*
 * Reads saved files back through decoders other than the program's own, and stages the conditions
 * under which a save must fail. For a picture, the raw layout is checked first and the pixels are
 * then decoded by Qt or Pillow and compared. For a failing save, prepareWriteFailure builds the
 * target and the expected message, runUnderWriteFailure runs the save under the matching
 * restriction, and restoreWritePermissions makes the folder removable again. The restrictions act
 * on the whole process, so guard objects hold them just for the length of one call.
 */
#include "support/saved_file_checks.h"

#include <QProcess>

#include "codecs/codec_messages.h"
#include "core/app_error.h"
#include "files/file_messages.h"

#include <QBuffer>
#include <QDir>
#include <QHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonArray>
#include <QImageReader>

#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace spotra {

namespace {

// Reads a little-endian number of up to 4 bytes, starting from its last byte: 42 4D becomes
// 0x4D42. It does not check the length, so the caller must know that the bytes exist.
quint32 le(const QByteArray &b, int at, int size)
{
    quint32 v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | uchar(b[at + i]);
    return v;
}

constexpr uid_t NobodyId = 65534;

// Drops the effective user to an unprivileged one while it lives, when running as root.
class Unprivileged {
public:
    Unprivileged()
    {
        if (::geteuid() == 0) {
            // The group goes first, because a process that has given up root as its user may no
            // longer change its group.
            if (::setegid(NobodyId) != 0 || ::seteuid(NobodyId) != 0)
                throw std::runtime_error("cannot drop privileges");
            m_dropped = true;
        }
    }
    ~Unprivileged()
    {
        if (m_dropped) {
            // The reverse order of the constructor: the user must be root again before the group
            // can be restored. It works because only the effective IDs were changed.
            [[maybe_unused]] int a = ::seteuid(0);
            [[maybe_unused]] int b = ::setegid(0);
        }
    }

private:
    bool m_dropped = false;
};

// Limits the size of files this process writes while it lives; a write past it fails (EFBIG).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // By default this signal ends the process; with it ignored, the write past the limit
        // returns an error that the program can report.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        // Only the soft limit is lowered. An unprivileged process could not raise a lowered hard
        // limit again.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        // The old handler returns only after the old limit is back, so no write meets the small
        // limit while the signal can still end the process.
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int);
};

} // namespace

QString bmp24LayoutProblem(const QByteArray &b, int width, int height)
{
    // The two headers take 14 + 40 bytes, and the field checks below read them without a length
    // check of their own.
    if (b.size() < 54)
        return QStringLiteral("file of %1 bytes is shorter than the headers").arg(b.size());
    // For 10 x 2 pixels a row of 30 bytes is stored as 32, so the pixel data take 64 bytes and the
    // file 118.
    const quint32 rowLength = (quint32(width) * 3 + 3) / 4 * 4;
    const quint32 dataSize = rowLength * quint32(height);
    struct Field {
        const char *name;
        int at, size;
        quint32 expected;
    };
    const Field fields[] = {
        {"signature", 0, 2, 0x4D42},     {"file size", 2, 4, 54 + dataSize},
        {"reserved 1", 6, 2, 0},         {"reserved 2", 8, 2, 0},
        {"data offset", 10, 4, 54},      {"info header size", 14, 4, 40},
        {"width", 18, 4, quint32(width)}, {"height", 22, 4, quint32(height)},
        {"planes", 26, 2, 1},            {"bits per pixel", 28, 2, 24},
        {"compression", 30, 4, 0},       {"image size", 34, 4, dataSize},
        {"x resolution", 38, 4, 0},      {"y resolution", 42, 4, 0},
        {"colours used", 46, 4, 0},      {"important colours", 50, 4, 0},
    };
    for (const Field &f : fields) {
        const quint32 actual = le(b, f.at, f.size);
        if (actual != f.expected)
            return QStringLiteral("%1 is %2, expected %3").arg(QLatin1String(f.name)).arg(actual).arg(f.expected);
    }
    // The size field in the header has matched by now, but the real length can still differ from
    // it. This also keeps the padding loop within the array.
    if (quint32(b.size()) != 54 + dataSize)
        return QStringLiteral("file has %1 bytes, expected %2").arg(b.size()).arg(54 + dataSize);
    for (int y = 0; y < height; ++y)
        for (quint32 i = quint32(width) * 3; i < rowLength; ++i)
            if (b[qsizetype(54 + rowLength * quint32(y) + i)] != 0)
                return QStringLiteral("padding byte %1 of stored row %2 is not zero").arg(i).arg(y);
    return {};
}

QImage readWithQt(const QByteArray &bytes, const char *format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, format);
    // Holds Qt to the named format, so content of another kind counts as unreadable and is not
    // quietly decoded as what it is.
    reader.setDecideFormatFromContent(false);
    QImage image = reader.read();
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB888);
}

QImage readWithPillow(const QString &path)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral("import sys, io\nfrom PIL import Image\nb = io.BytesIO()\n"
                                                       "Image.open(sys.argv[1]).convert('RGB').save(b, 'PPM')\n"
                                                       "sys.stdout.buffer.write(b.getvalue())"),
                  path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return {};
    // PPM stores plain uncompressed RGB, so Qt merely unpacks the pixels that Pillow decoded and
    // its own decoder for the tested format plays no part.
    return readWithQt(python.readAllStandardOutput(), "ppm");
}

QList<QStringList> csvRowsByPython(const QString &path)
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, json, sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                 "    print(json.dumps(list(csv.reader(f, strict=True))))\n"),
                  path});
    // In strict mode the csv module raises an error on malformed input, which ends the script with
    // a non-zero exit code. An empty file also gives no rows, but without the warning.
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        qWarning("python3: %s", python.readAllStandardError().constData());
        return {};
    }
    // The rows travel as JSON so that cells holding commas, quotes or line breaks arrive whole.
    QList<QStringList> rows;
    for (const QJsonValue &row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells.append(cell.toString());
        rows.append(cells);
    }
    return rows;
}

QStringList csvLinesByPython(const QString &path)
{
    if (!QFileInfo::exists(path))
        return {QStringLiteral("python3 failed: no file")};
    QStringList lines;
    for (const QStringList &row : csvRowsByPython(path))
        lines.append(row.join(u'|'));
    return lines;
}

QString firstDifference(const QImage &actualImage, const QImage &expectedImage)
{
    const QImage a = actualImage.convertToFormat(QImage::Format_RGB888);
    const QImage e = expectedImage.convertToFormat(QImage::Format_RGB888);
    // Two null images both measure 0 x 0 and count as equal; a null image against a real picture
    // is reported here.
    if (a.size() != e.size())
        return QStringLiteral("size %1x%2, expected %3x%4").arg(a.width()).arg(a.height()).arg(e.width()).arg(e.height());
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != e.pixel(x, y))
                return QStringLiteral("pixel (%1, %2) is #%3, expected #%4")
                    .arg(x).arg(y)
                    .arg(a.pixel(x, y) & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                    .arg(e.pixel(x, y) & 0xFFFFFF, 6, 16, QLatin1Char('0'));
    return {};
}

QImage readBackBmp24(const QString &path, QSize size)
{
    // A file that cannot be opened gives no bytes, which the layout check then reports as a file
    // of 0 bytes.
    const QByteArray bytes = fileBytes(path);
    const QString problem = bmp24LayoutProblem(bytes, size.width(), size.height());
    if (!problem.isEmpty())
        qWarning("%s", qPrintable(problem));
    return problem.isEmpty() ? readWithQt(bytes, "bmp") : QImage();
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // An empty result stands for an unopenable file as well as an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void putFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Opening for writing empties an existing file, so it ends up with exactly these bytes. A
    // short write throws too, so that no test goes on with a partly prepared file.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot prepare test file");
}

WriteFailureCase prepareWriteFailure(WriteFailure failure, const QString &dir, const QString &name,
                                     const QByteArray &oldBytes)
{
    const QString folder = dir + QLatin1String("/case");
    QDir().mkpath(folder);
    // Open for everyone, so the unprivileged user meets only the permission under test.
    ::chmod(QFile::encodeName(dir).constData(), 0777);
    ::chmod(QFile::encodeName(folder).constData(), 0777);
    WriteFailureCase c;
    switch (failure) {
    case WriteFailure::MissingFolder:
        c = {folder + QLatin1String("/missing/") + name, false, {}};
        break;
    case WriteFailure::ParentIsFile:
        // A regular file stands where the path needs a folder, which the system reports as
        // ENOTDIR.
        putFileBytes(folder + QLatin1String("/plain"), oldBytes);
        c = {folder + QLatin1String("/plain/") + name, false, {}};
        break;
    case WriteFailure::TargetIsFolder:
        c = {folder + QLatin1Char('/') + name, false, {}};
        QDir().mkpath(c.path);
        break;
    case WriteFailure::TargetIsPipe:
        c = {folder + QLatin1Char('/') + name, false, {}};
        ::mkfifo(QFile::encodeName(c.path).constData(), 0666);
        break;
    case WriteFailure::ReadOnlyFile:
        c = {folder + QLatin1Char('/') + name, true, {}};
        // The content must go in before write permission is taken away, or this preparation would
        // itself be refused when not run as root.
        putFileBytes(c.path, oldBytes);
        ::chmod(QFile::encodeName(c.path).constData(), 0444);
        break;
    case WriteFailure::WriteError:
        c = {folder + QLatin1Char('/') + name, true, {}};
        // The old file is written in full here, as the size limit applies only later, inside
        // runUnderWriteFailure.
        putFileBytes(c.path, oldBytes);
        break;
    }
    // The step that failed, then the system's reason for it.
    static const QHash<WriteFailure, int> errorNumbers = {
        {WriteFailure::MissingFolder, ENOENT}, {WriteFailure::ParentIsFile, ENOTDIR},
        {WriteFailure::TargetIsFolder, EISDIR}, {WriteFailure::TargetIsPipe, EACCES},
        {WriteFailure::ReadOnlyFile, EACCES},  {WriteFailure::WriteError, EFBIG},
    };
    // The size limit lets the file be opened and stops the data, so that case expects the stream
    // message; the others fail before any data are written and expect the message that names the
    // path.
    const AppError described = failure == WriteFailure::WriteError ? CodecMessages::streamWrite() : FileMessages::cannotCreateFile(c.path);
    c.expectedMessage = described.becauseOfSystemError(errorNumbers.value(failure)).message();
    return c;
}

// Restoring the folder is enough, since deleting a file needs write permission on its folder and
// not on the file.
void restoreWritePermissions(const QString &dir)
{
    ::chmod(QFile::encodeName(dir + QLatin1String("/case")).constData(), 0777);
}

QString prepareFileInProtectedFolder(const QString &dir, const QString &name, const QByteArray &oldBytes)
{
    const QString folder = dir + QLatin1String("/case");
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(dir).constData(), 0777);
    const QString path = folder + QLatin1Char('/') + name;
    // The file has to be made while the folder is still writable. It stays writable itself, so
    // writing in place is allowed while creating, renaming or deleting an entry beside it is not.
    putFileBytes(path, oldBytes);
    ::chmod(QFile::encodeName(path).constData(), 0666);
    ::chmod(QFile::encodeName(folder).constData(), 0555);
    return path;
}

void runUnprivileged(const std::function<void()> &call)
{
    // The guard's destructor takes root back on return and also when call throws.
    Unprivileged guard;
    call();
}

void runUnderWriteFailure(WriteFailure failure, const std::function<void()> &save)
{
    switch (failure) {
    case WriteFailure::ReadOnlyFile:
        runUnprivileged(save);
        break;
    case WriteFailure::WriteError: {
        // The save must write more than 100 bytes to fail: a 24-bit bitmap of 4 x 4 pixels takes
        // 54 + 48 = 102, but one of 4 x 3 takes 90 and would fit.
        FileSizeLimit guard(100);
        save();
        break;
    }
    // These cases fail because of what lies at the path, which stops root as well, so no
    // restriction is needed.
    default:
        save();
        break;
    }
}

} // namespace spotra
