/*
 * Builds the undoable steps that replace a picture's region list or its scale. A step copies the
 * current value when it is built and keeps it with the new one; building it changes nothing, and
 * redo and undo then assign one copy or the other to the caller's object. That object is held by
 * reference, so it must outlive the step, and it must still hold the old value when the step is
 * built.
 */
#include "region_steps.h"

#include <QCoreApplication>

namespace spotra::edit_steps {

namespace {

QString stepText(const char *text)
{
    // This context must equal the one in the QT_TRANSLATE_NOOP marks below, or the marked texts
    // would not be found in the translations.
    return QCoreApplication::translate("spotra::EditHistory", text);
}

qsizetype bytesOf(const std::vector<Region> &regions)
{
    // Capacities are counted, not sizes, since the reserved memory is what is held. A QString
    // takes two bytes per UTF-16 unit.
    qsizetype bytes = qsizetype(regions.capacity() * sizeof(Region));
    for (const Region &r : regions)
        bytes += qsizetype(r.corners.capacity() * sizeof(QPointF)) + r.name.capacity() * 2;
    return bytes;
}

// Keeps the whole list before and after: a change of one region keeps its neighbours too, which
// costs little beside what the history may hold, and undo puts back exactly what was there.
class RegionsStep : public EditStep {
public:
    RegionsStep(std::vector<Region> &regions, std::vector<Region> to, const QString &text)
        : EditStep(text, StepTouch::Regions), m_regions(regions), m_before(regions), m_after(std::move(to))
    {
        // A step whose two lists are equal would do nothing, so it is marked obsolete.
        setObsolete(m_before == m_after);
    }
    void redo() override { m_regions = m_after; }
    void undo() override { m_regions = m_before; }
    qsizetype keptBytes() const override { return bytesOf(m_before) + bytesOf(m_after); }

private:
    std::vector<Region> &m_regions;
    std::vector<Region> m_before, m_after;
};

class ScaleStep : public EditStep {
public:
    // An empty target means removal, which also decides the step's text; m_before may be empty as
    // well, when the picture had no scale.
    ScaleStep(std::optional<PictureScale> &scale, std::optional<PictureScale> to)
        : EditStep(to ? stepText(QT_TRANSLATE_NOOP("spotra::EditHistory", "set scale"))
                      : stepText(QT_TRANSLATE_NOOP("spotra::EditHistory", "remove scale")),
                   StepTouch::Scale),
          m_scale(scale), m_before(scale), m_after(to)
    {
        setObsolete(m_before == m_after);
    }
    void redo() override { m_scale = m_after; }
    void undo() override { m_scale = m_before; }

private:
    std::optional<PictureScale> &m_scale;
    std::optional<PictureScale> m_before, m_after;
};

} // namespace

std::unique_ptr<EditStep> changeRegions(std::vector<Region> &regions, std::vector<Region> to, const QString &text)
{
    // The new list is moved through to the step, so only the old one is copied.
    return std::make_unique<RegionsStep>(regions, std::move(to), text);
}

std::unique_ptr<EditStep> changeScale(std::optional<PictureScale> &scale, std::optional<PictureScale> to)
{
    return std::make_unique<ScaleStep>(scale, to);
}

QString regionStepText(RegionChange change)
{
    switch (change) {
    case RegionChange::Added: return stepText(QT_TRANSLATE_NOOP("spotra::EditHistory", "add region"));
    case RegionChange::Imported: return stepText(QT_TRANSLATE_NOOP("spotra::EditHistory", "import regions"));
    case RegionChange::Removed: return stepText(QT_TRANSLATE_NOOP("spotra::EditHistory", "remove region"));
    case RegionChange::Moved: return stepText(QT_TRANSLATE_NOOP("spotra::EditHistory", "move region"));
    case RegionChange::Reshaped: return stepText(QT_TRANSLATE_NOOP("spotra::EditHistory", "reshape region"));
    case RegionChange::Renamed: return stepText(QT_TRANSLATE_NOOP("spotra::EditHistory", "rename region"));
    }
    return {};
}

} // namespace spotra::edit_steps
