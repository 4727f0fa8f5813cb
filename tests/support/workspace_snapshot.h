#pragma once

#include "model/marker_class.h"
#include "model/marker_store.h"

#include <QImage>
#include <QRegularExpression>
#include <QString>
#include <vector>

namespace spotra {

class Workspace;

// Everything a command could change in a workspace, copied so a test can tell afterwards whether
// anything did. The grid is its spacing and whether it is shown.
struct WorkspaceSnapshot {
    QImage base, staticLayer;
    bool gridShown = false;
    int gridSpacing = 0;
    QString pictureName;
    std::vector<Marker> markers;
    std::array<std::uint16_t, MarkerClassCount> counts{};
    int markerSize = 0;
    MarkerClass currentClass = MarkerClass::R;

    static WorkspaceSnapshot of(const Workspace &ws);
    // The first thing that differs in ws from the snapshot, as text, or "" when nothing does.
    QString differenceIn(const Workspace &ws) const;
};

// Whether text is one of the program's own failure messages, written out here rather than taken
// from the program, so a raw system or library text reaching the user shows. A trailing full
// stop, as the error box adds, is allowed.
bool isProgramMessage(const QString &text);

} // namespace spotra
