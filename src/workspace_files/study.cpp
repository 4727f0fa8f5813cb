#include "workspace_files/study.h"

#include "core/app_error.h"
#include "files/text_file.h"
#include "model/workspace.h"
#include "workspace_files/file_name.h"
#include "workspace_files/marker_text.h"
#include "workspace_files/picture_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <numeric>
#include <unistd.h>

namespace spotra {

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Whether the folder may be written by this process (its effective user, as the writes will be).
bool writableFolder(const QString &path)
{
    return ::eaccess(QFile::encodeName(path).constData(), W_OK | X_OK) == 0;
}

bool exists(const QString &path)
{
    return QFileInfo::exists(path);
}

QString joined(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

// The study's own folder under the data root: the folder's name and a digest of its full path, so
// that two studies of one name never share their counts.
QString elsewhereFolder(const QString &dataRoot, const QString &folder)
{
    const QByteArray digest = QCryptographicHash::hash(QFile::encodeName(folder), QCryptographicHash::Sha256).toHex().left(12);
    QString name = QFileInfo(folder).fileName();
    if (name.isEmpty())
        name = QStringLiteral("root");
    return dataRoot + QStringLiteral("/studies/") + name + QLatin1Char('-') + QString::fromLatin1(digest);
}

// One CSV field as RFC 4180 has it: quoted when it holds a comma, a quote or a line break, quotes doubled.
QByteArray csvField(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.contains(',') || bytes.contains('"') || bytes.contains('\r') || bytes.contains('\n')) {
        bytes.replace("\"", "\"\"");
        bytes = '"' + bytes + '"';
    }
    return bytes;
}

} // namespace

bool naturalLess(const QString &a, const QString &b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            // Compare the runs' values: without their leading zeros, the longer run is larger, and
            // runs of one length compare digit by digit.
            qsizetype ie = i, je = j;
            while (ie < a.size() && isDigit(a[ie]))
                ++ie;
            while (je < b.size() && isDigit(b[je]))
                ++je;
            qsizetype is = i, js = j;
            while (is + 1 < ie && a[is] == QLatin1Char('0'))
                ++is;
            while (js + 1 < je && b[js] == QLatin1Char('0'))
                ++js;
            if (ie - is != je - js)
                return ie - is < je - js;
            for (qsizetype k = 0; k < ie - is; ++k)
                if (a[is + k] != b[js + k])
                    return a[is + k] < b[js + k];
            i = ie;
            j = je;
            continue;
        }
        const QChar ca = a[i].toCaseFolded(), cb = b[j].toCaseFolded();
        if (ca != cb)
            return ca < cb;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return j < b.size(); // the shorter name, a prefix of the other, comes first
    return a < b; // equal but for case and leading zeros: a fixed order all the same
}

std::uint32_t StudyPicture::total() const
{
    return std::accumulate(counts.begin(), counts.end(), std::uint32_t(0));
}

QString Study::defaultDataRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

Study Study::open(const QString &folderPath, const QString &dataRoot)
{
    Study study;
    const QFileInfo info(folderPath);
    study.m_folder = QDir::cleanPath(info.absoluteFilePath());
    QDir dir(study.m_folder);
    if (!info.isDir() || !dir.isReadable())
        throw AppError::cannotListFolder(study.m_folder);
    QStringList names;
    for (const QFileInfo &entry : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted))
        if (isSupportedPictureName(entry.fileName()))
            names.append(entry.fileName());
    if (names.isEmpty())
        throw AppError::folderHoldsNoPictures(study.m_folder);
    std::sort(names.begin(), names.end(), naturalLess);

    study.m_studyCountFolder = joined(study.m_folder, QLatin1String(StudyCountFolderName));
    const bool writable = exists(study.m_studyCountFolder) ? writableFolder(study.m_studyCountFolder)
                                                           : writableFolder(study.m_folder);
    study.m_countsElsewhere = !writable;
    study.m_countFolder = writable ? study.m_studyCountFolder
                                   : elsewhereFolder(dataRoot.isEmpty() ? defaultDataRoot() : dataRoot, study.m_folder);

    study.m_pictures.reserve(size_t(names.size()));
    study.m_asideNames.resize(size_t(names.size()));
    for (const QString &name : names) {
        StudyPicture picture;
        picture.name = name;
        study.m_pictures.push_back(picture);
    }
    // Only the marker lines are read, to count them, as far as a store would hold them.
    for (int i = 0; i < study.size(); ++i) {
        StudyPicture &picture = study.m_pictures[size_t(i)];
        const QString source = study.countSource(i);
        if (!QFileInfo(source).isFile())
            continue;
        try {
            std::uint32_t read = 0;
            readMarkerTextFile(source, [&](const MarkerCentre &m) {
                if (read < std::uint32_t(MarkerStore::MaxMarkers)) {
                    ++read;
                    ++picture.counts[classIndex(m.cls)];
                }
            });
            picture.state = CountState::Counted;
        } catch (const AppError &e) {
            picture.counts = {};
            picture.state = CountState::Unreadable;
            picture.unreadableReason = e.message();
        }
    }
    return study;
}

QString Study::picturePath(int index) const
{
    return joined(m_folder, picture(index).name);
}

int Study::indexOf(const QString &path) const
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (int i = 0; i < size(); ++i)
        if (picturePath(i) == clean)
            return i;
    return -1;
}

int Study::firstToCount() const
{
    for (int i = 0; i < size(); ++i)
        if (picture(i).state == CountState::NotCounted)
            return i;
    return 0;
}

QString Study::countSource(int index) const
{
    const QString fileName = picture(index).name + QStringLiteral(".txt");
    const QString own = joined(m_countFolder, fileName);
    if (m_countsElsewhere && !exists(own))
        return joined(m_studyCountFolder, fileName);
    return own;
}

QString Study::countTarget(int index) const
{
    const QString own = joined(m_countFolder, picture(index).name + QStringLiteral(".txt"));
    if (picture(index).state != CountState::Unreadable || countSource(index) != own)
        return own;
    QString &aside = m_asideNames[size_t(index)];
    for (int n = 2; aside.isEmpty(); ++n) {
        const QString candidate = joined(m_countFolder, picture(index).name + QStringLiteral("-%1.txt").arg(n));
        if (!QFileInfo(candidate).exists() && !QFileInfo(candidate).isSymLink())
            aside = candidate;
    }
    return aside;
}

std::vector<MarkerCentre> Study::readCount(int index)
{
    StudyPicture &picture = m_pictures[size_t(index)];
    const QString source = countSource(index);
    std::vector<MarkerCentre> markers;
    if (picture.state == CountState::Unreadable)
        throw AppError::studyCountUnreadable(source, picture.unreadableReason, countTarget(index));
    if (!QFileInfo(source).isFile()) {
        picture.state = CountState::NotCounted;
        picture.counts = {};
        return markers;
    }
    try {
        readMarkerTextFile(source, [&](const MarkerCentre &m) {
            if (markers.size() < size_t(MarkerStore::MaxMarkers))
                markers.push_back(m);
        });
    } catch (const AppError &e) {
        picture.state = CountState::Unreadable;
        picture.unreadableReason = e.message();
        picture.counts = {};
        throw AppError::studyCountUnreadable(source, e.message(), countTarget(index));
    }
    picture.state = CountState::Counted;
    picture.counts = {};
    for (const MarkerCentre &m : markers)
        ++picture.counts[classIndex(m.cls)];
    return markers;
}

void Study::writeCount(int index, const std::vector<Marker> &markers, std::int32_t size)
{
    const QString target = countTarget(index);
    try {
        if (!QDir().mkpath(m_countFolder))
            throw AppError::fileAccessDenied();
        replaceTextFile(target, markerFileText(picturePath(index), markers, size));
    } catch (const AppError &e) {
        throw AppError::studyCountUnwritten(picturePath(index), target, e.message());
    }
    StudyPicture &picture = m_pictures[size_t(index)];
    // A file that cannot be read stays so; its picture's count is now kept beside it.
    if (picture.state == CountState::NotCounted)
        picture.state = CountState::Counted;
    picture.counts = {};
    for (const Marker &m : markers)
        ++picture.counts[classIndex(m.cls)];
}

void Study::showCounts(int index, const std::array<std::uint16_t, MarkerClassCount> &counts)
{
    std::copy(counts.begin(), counts.end(), m_pictures[size_t(index)].counts.begin());
}

QByteArray Study::summaryCsv() const
{
    QByteArray csv = "picture,R,G,B,K,total\r\n";
    for (const StudyPicture &picture : m_pictures) {
        csv += csvField(picture.name);
        if (picture.state == CountState::Counted) {
            for (std::uint32_t n : picture.counts)
                csv += ',' + QByteArray::number(n);
            csv += ',' + QByteArray::number(picture.total());
        } else {
            csv += ",,,,,";
        }
        csv += "\r\n";
    }
    return csv;
}

void Study::exportSummary(const QString &path) const
{
    replaceTextFile(path, summaryCsv());
}

StudySession::StudySession(Workspace &ws, Study study, QObject *parent)
    : QObject(parent), m_ws(ws), m_study(std::move(study))
{
    connect(&ws, &Workspace::edited, this, &StudySession::noteEdit);
}

StudySession::~StudySession() = default;

void StudySession::noteEdit()
{
    // Edits of another picture (opened past the study) are none of the study's.
    if (m_opening || m_current < 0 || m_ws.pictureFileName() != m_study.picturePath(m_current))
        return;
    m_changed = true;
    m_study.showCounts(m_current, m_ws.store().classCounts());
    emit pictureCountChanged(m_current);
}

void StudySession::keepCount()
{
    if (m_current < 0 || !m_changed)
        return;
    m_ws.finishDrag();
    m_study.writeCount(m_current, m_ws.store().markers(), m_ws.store().markerSize());
    m_changed = false;
    emit pictureCountChanged(m_current);
}

std::optional<QString> StudySession::openPicture(int index, ReadingNotes *notes)
{
    keepCount();
    const QString path = m_study.picturePath(index);
    QImage picture = readPictureFile(path, notes).samples;
    std::vector<MarkerCentre> markers;
    std::optional<QString> unreadable;
    try {
        markers = m_study.readCount(index);
    } catch (const AppError &e) {
        unreadable = e.message();
    }
    m_opening = true;
    m_ws.openPicture(std::move(picture), path, markers);
    m_opening = false;
    m_current = index;
    m_changed = false;
    emit pictureCountChanged(index);
    emit currentChanged(index);
    return unreadable;
}

} // namespace spotra
