/*
 * Copies a workspace's state and later names the first part of it that no longer matches, so a
 * test can show that a command left it alone. of() takes the copy; differenceIn() reads the live
 * workspace again and returns at the first mismatch. A separate pattern check tells the program's
 * own failure messages from other text.
 */
#include "support/workspace_snapshot.h"

#include "model/workspace.h"

namespace spotra {

namespace {

QString markerText(const Marker &m)
{
    return QStringLiteral("%1 at (%2, %3)").arg(QLatin1Char(classLetter(m.cls))).arg(m.left).arg(m.top);
}

} // namespace

WorkspaceSnapshot WorkspaceSnapshot::of(const Workspace &ws)
{
    WorkspaceSnapshot s;
    // copy() detaches the pixels, so later painting in the workspace's images cannot reach the
    // snapshot.
    s.base = ws.layers().base.copy();
    s.staticLayer = ws.layers().staticLayer.copy();
    s.gridShown = ws.layers().gridShown;
    s.gridSpacing = ws.gridSpacing();
    s.pictureName = ws.pictureFileName();
    s.markers = ws.store().markers();
    s.counts = ws.store().classCounts();
    s.markerSize = ws.store().markerSize();
    s.currentClass = ws.store().currentClass();
    return s;
}

QString WorkspaceSnapshot::differenceIn(const Workspace &ws) const
{
    if (ws.layers().base != base)
        return QStringLiteral("the picture changed");
    if (ws.layers().staticLayer.isNull() != staticLayer.isNull() || ws.layers().staticLayer != staticLayer)
        return QStringLiteral("the static marker layer changed");
    if (ws.layers().gridShown != gridShown)
        return QStringLiteral("the grid was shown or hidden");
    if (ws.gridSpacing() != gridSpacing)
        return QStringLiteral("grid spacing %1, was %2").arg(ws.gridSpacing()).arg(gridSpacing);
    if (ws.pictureFileName() != pictureName)
        return QStringLiteral("picture name \"%1\", was \"%2\"").arg(ws.pictureFileName(), pictureName);
    const std::vector<Marker> &now = ws.store().markers();
    // Must come before the loop, which indexes both lists with the same i.
    if (now.size() != markers.size())
        return QStringLiteral("%1 markers, were %2").arg(now.size()).arg(markers.size());
    // Positions are reported from 1: a change at index 0 reads "marker 1 is ...".
    for (size_t i = 0; i < now.size(); ++i)
        if (now[i].cls != markers[i].cls || now[i].left != markers[i].left || now[i].top != markers[i].top)
            return QStringLiteral("marker %1 is %2, was %3").arg(i + 1).arg(markerText(now[i]), markerText(markers[i]));
    if (ws.store().classCounts() != counts)
        return QStringLiteral("the class counts changed");
    if (ws.store().markerSize() != markerSize)
        return QStringLiteral("marker size %1, was %2").arg(ws.store().markerSize()).arg(markerSize);
    if (ws.store().currentClass() != currentClass)
        return QStringLiteral("the current class changed");
    return {};
}

bool isProgramMessage(const QString &text)
{
    // Anchored at both ends, so foreign text around a known message fails the match. "JPEG error
    // #53" matches with or without a reason, but "File not found" needs a colon and a reason after
    // it.
    static const QRegularExpression messages(QStringLiteral(
        "\\A(Out of memory|Invalid numeric input on line \\d+|TIFF with [^\\n]+ is not supported|"
        // the file errors, each with the system's reason in words
        "(Cannot open file .+|Cannot create file .+|Stream write error|File not found|Invalid filename|"
        "File access denied|Too many open files|I/O error \\d+): [^\\n]+|"
        // the readers' messages, each with the reader's reason where it gave one
        "(Bitmap image is not valid|Stream read error|JPEG error #\\d+|TIFF image is not valid|"
        "PNG image is not valid)(: [^\\n]+)?)\\.?(\\nFile: .+)?\\z"));
    return messages.match(text).hasMatch();
}

} // namespace spotra
