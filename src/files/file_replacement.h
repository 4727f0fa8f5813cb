#pragma once

#include "codecs/byte_sink.h"
#include "core/app_error.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace spotra {

// Where a replacement failed: before any byte went out (the target could not be created or
// opened), or while the data were written, synced, closed or renamed into place.
enum class ReplacementStep { Create, Write };

// What a replacement does with a target that exists but is no regular file (a device or a
// named pipe), and how it words a failure.
struct ReplacementRules {
    // Write into such a target as it is (true), or refuse it as a failed create (false).
    bool writeIntoDevices = false;
    // The error for a failure at step with the system error number errnum; target is the file
    // a chain of symbolic links leads to.
    std::function<AppError(ReplacementStep step, int errnum, const QString &target)> error;
    // Replace only a plain file: a regular file, reached without a symbolic link, that no one may
    // run, or create one where nothing holds the name. A link at the name is not followed but
    // refused (ELOOP), and so are a folder (EISDIR), a device or a pipe, whatever writeIntoDevices
    // says, and a file with an execute permission (EACCES), all as a failed create. For the files
    // the program names by itself, whose names another may have taken.
    bool plainFileOnly = false;
};


// Puts data into the file at path as one step: the data go to a temporary file in the target's
// folder, which is renamed over the target only when complete and synced, so a failure leaves any
// old file as it was and no temporary file behind. A symbolic link is followed to the file it
// names and stays a link. The replacement keeps the old file's permissions (and, for the
// superuser, its owner). A folder at the name, and a read-only file, are refused even where the
// folder would allow a rename over them. Where no temporary file may be made but the existing
// file may be written, the data are written straight into it. A device or pipe at the name is
// handled as rules say; it is never replaced by a regular file. Where rules ask for a plain file
// only, no link is followed (see ReplacementRules::plainFileOnly).
void replaceFile(const QString &path, const QByteArray &data, const ReplacementRules &rules);

// The same for data made piece by piece: data hands them to the sink in order (nothing of them
// need be in memory at once). When it throws, or a piece cannot be written, the replacement stops
// there as it would after a failed write; a failed piece gives the rules' write error whatever
// data throws.
void replaceFile(const QString &path, const std::function<void(ByteSink &)> &data, const ReplacementRules &rules);

} // namespace spotra
