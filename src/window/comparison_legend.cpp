/*
 * Draws a small key to the marks of a comparison and keeps it in the bottom right corner of the
 * widget it lies over. The constructor fills a grid with a LegendMark and a label for each kind,
 * then hides the frame; showing it later runs showEvent, which places it. While it is visible, an
 * event filter on the parent places it again when the parent is resized or gains a child.
 */
#include "window/comparison_legend.h"

#include "model/marker_class.h"
#include "window/picture_view.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>

namespace spotra {

namespace {

// What the picture shows of one kind, drawn as the picture view draws it: in the four class
// colours, or in the colour of extra markers.
class LegendMark : public QWidget {
public:
    enum class Kind { Matched, Missed, Extra };

    // Four cells of 12 pixels and a pixel on either side give 50 by 14. The last missed ring
    // starts at x = 38, is 10 wide, and its 2 pixel pen reaches x = 49, so nothing is cut off. The
    // 4 has to match the number of classes paintEvent walks through.
    LegendMark(Kind kind, QWidget *parent) : QWidget(parent), m_kind(kind) { setFixedSize(4 * Step + 2, Step + 2); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        if (m_kind == Kind::Extra) {
            painter.setPen(QPen(QColor(PictureView::ExtraRingColor), 2));
            painter.drawEllipse(QRectF(2, 2, Step - 2, Step - 2));
            return;
        }
        for (size_t i = 0; i < AllMarkerClasses.size(); ++i) {
            const QColor colour(classColor(AllMarkerClasses[i]));
            const qreal left = qreal(i) * Step + 1;
            if (m_kind == Kind::Matched) {
                painter.setPen(QPen(colour, 1));
                painter.drawLine(QPointF(left + 1, Step - 1), QPointF(left + Step - 3, 3));
            } else {
                painter.setPen(QPen(colour, 2));
                painter.drawEllipse(QRectF(left + 1, 2, Step - 2, Step - 2));
            }
        }
    }

private:
    static constexpr int Step = 12;
    Kind m_kind;
};

} // namespace

ComparisonLegend::ComparisonLegend(QWidget *over) : QFrame(over)
{
    setObjectName(QStringLiteral("comparisonLegend"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    const struct {
        LegendMark::Kind kind;
        const char *name;
        QString text;
    } rows[] = {{LegendMark::Kind::Matched, "legendMatched", tr("Matched: joined by a line")},
                {LegendMark::Kind::Missed, "legendMissed", tr("Missed: in the reference only")},
                {LegendMark::Kind::Extra, "legendExtra", tr("Extra: in the window only")}};
    int row = 0;
    for (const auto &r : rows) {
        grid->addWidget(new LegendMark(r.kind, this), row, 0, Qt::AlignVCenter);
        auto *label = new QLabel(r.text, this);
        label->setObjectName(QLatin1String(r.name));
        label->setTextFormat(Qt::PlainText);
        grid->addWidget(label, row, 1);
        ++row;
    }
    // The pointer goes through it, its marks and texts too, to the picture under it.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    over->installEventFilter(this);
    // Without an explicit hide, a child made before its parent is shown would appear along with
    // it.
    hide();
}

// A child added later is stacked above the legend, so place() has to raise it again. A hidden
// legend is skipped, as showEvent places it. The event itself still goes on to the parent.
bool ComparisonLegend::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded) && isVisible())
        place();
    return QFrame::eventFilter(watched, event);
}

void ComparisonLegend::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    place();
}

void ComparisonLegend::place()
{
    // The size has to be settled first, since the corner is worked out from it. In a parent too
    // small for the legend, x or y stops at 0.
    adjustSize();
    const QSize room = parentWidget()->size();
    move(std::max(0, room.width() - width() - Margin), std::max(0, room.height() - height() - Margin));
    raise();
}

} // namespace spotra
