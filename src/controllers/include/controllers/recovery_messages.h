#pragma once

#include "core/app_error.h"

#include <QCoreApplication>
#include <QString>

namespace spotra {

// What the recovery file and Recover last count say to the user, in the user's language.
struct RecoveryMessages {
    Q_DECLARE_TR_FUNCTIONS(spotra::RecoveryMessages)

public:
    static AppError noKeptCount() { return AppError(tr("There is no count to recover")); }
    static AppError keptCountUnreadable(const QString &path, const QString &reason)
    {
        return AppError(tr("The count kept in %1 cannot be read: %2").arg(path, reason));
    }
    // Why a file in the recovery folder holds no kept count.
    static QString notMarkerText() { return tr("it is no marker text file"); }
    static AppError keptPictureUnopened(const QString &picture, const QString &reason)
    {
        return AppError(tr("The picture of the kept count, %1, cannot be opened: %2").arg(picture, reason));
    }
};

} // namespace spotra
