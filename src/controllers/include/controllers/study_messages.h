#pragma once

#include "core/app_error.h"

#include <QCoreApplication>
#include <QString>

namespace spotra {

// What studies and their counts say to the user, in the user's language.
struct StudyMessages {
    Q_DECLARE_TR_FUNCTIONS(spotra::StudyMessages)

public:
    // A count file (a marker text file) that cannot be read, for reason.
    static AppError countUnreadable(const QString &path, const QString &reason)
    {
        return AppError(tr("The count in %1 cannot be read: %2").arg(path, reason));
    }
    static AppError cannotListFolder(const QString &folder)
    {
        return AppError(tr("Cannot open folder %1").arg(folder));
    }
    static AppError folderHoldsNoPictures(const QString &folder)
    {
        return AppError(tr("The folder %1 holds no pictures").arg(folder));
    }
    static AppError studyCountUnreadable(const QString &path, const QString &reason, const QString &newPath)
    {
        return AppError(tr("The count kept in %1 cannot be read: %2. The picture opens without markers, "
                                       "and its file is left as it is; a new count of this picture will be kept in %3")
                            .arg(path, reason, newPath));
    }
    // The count file cannot be replaced (reason: it is a link, a folder, a pipe or a device, or an
    // executable file): it is not read either, and the picture's counts go to newPath.
    static AppError studyCountNotReplaceable(const QString &path, const QString &reason, const QString &newPath)
    {
        return AppError(tr("The count file %1 cannot be replaced: %2. The picture opens without markers, and the "
                           "file is left as it is; a new count of this picture will be kept in %3")
                            .arg(path, reason, newPath));
    }
    // The count file was changed by another window or program since this one read it: the count
    // goes to newPath instead of over that change.
    static AppError studyCountChangedElsewhere(const QString &picture, const QString &path, const QString &newPath)
    {
        return AppError(tr("The count of %1 in %2 was changed by another window or program since it was read here. "
                           "So as not to overwrite that change, this count is kept in %3")
                            .arg(picture, path, newPath));
    }
    static AppError studyCountUnwritten(const QString &picture, const QString &path, const QString &reason)
    {
        return AppError(tr("The count of %1 cannot be kept in %2: %3. The markers stay as they are")
                            .arg(picture, path, reason));
    }
    // The program ends and the count could not be kept in its file (reason): where it is instead.
    static AppError studyCountInRecoveryFile(const QString &picture, const QString &path, const QString &reason,
                                             const QString &recoveryFile)
    {
        return AppError(tr("The count of %1 cannot be kept in %2: %3. The count is kept in the recovery file %4; "
                           "Edit > Recover last count brings it back")
                            .arg(picture, path, reason, recoveryFile));
    }
    static AppError studyCountLost(const QString &picture, const QString &path, const QString &reason,
                                   const QString &recoveryFile, const QString &recoveryReason)
    {
        return AppError(tr("The count of %1 cannot be kept in %2: %3. Nor can it be kept in the recovery file %4: %5. "
                           "The count is lost")
                            .arg(picture, path, reason, recoveryFile, recoveryReason));
    }
    static AppError studyEmptyCountLost(const QString &picture, const QString &path, const QString &reason)
    {
        return AppError(tr("The count of %1 cannot be kept in %2: %3. The picture had no markers")
                            .arg(picture, path, reason));
    }
    static AppError studyPictureSkipped(const QString &picture, const QString &reason)
    {
        return AppError(tr("The picture %1 cannot be read and is passed over: %2").arg(picture, reason));
    }
    static AppError studyPictureGone(const QString &picture, const QString &countFile)
    {
        return AppError(tr("The picture %1 is no longer in the study folder; its count stays in %2")
                            .arg(picture, countFile));
    }
};

} // namespace spotra
