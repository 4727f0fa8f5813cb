#pragma once

#include <QImage>
#include <QString>

#include <functional>

namespace spotra {

class Workspace;

// Writes the mask (the static layer with every marker figure drawn over it, at the picture's
// size) as an uncompressed 24-bit BMP. Changes nothing in the workspace.
void saveMaskBitmap(const Workspace &ws, const QString &path);

// Reads a BMP and lays its non-white pixels onto the static layer at (0, 0), as one step of the
// history. A zero-byte file draws nothing; after a failure the workspace is unchanged. The file is
// read with read where given (the window's reading off its thread), else with readBmpFile; a
// reading cancelled changes nothing.
void openMaskBitmap(Workspace &ws, const QString &path, const std::function<QImage(const QString &path)> &read = {});

// Whether a name chosen in the mask save dialog may be written: only ".BMP" names (any case).
// For any other name, message is the text to show before the dialog runs again.
struct MaskNameCheck {
    bool accepted;
    QString message;
};
MaskNameCheck checkMaskName(const QString &name);

} // namespace spotra
