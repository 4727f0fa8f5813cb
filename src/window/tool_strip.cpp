#include "window/tool_strip.h"

#include "model/marker_store.h"
#include "model/workspace.h"
#include "fonts.h"
#include "window/readable_colour.h"
#include "window/spin_edit.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>

namespace spotra {

namespace {

// A counter field that can tell where the baseline of its text lies, so that the captions
// beside it can be set on the same line whatever the font.
class CounterField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

    // The baseline of the text, in the field's coordinates: the text is centred in the style's
    // contents rectangle as QLineEdit does it.
    int textBaseline() const
    {
        QStyleOptionFrame option;
        initStyleOption(&option);
        const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this)
                                   .marginsRemoved(textMargins());
        const QFontMetrics metrics = fontMetrics();
        const int lineHeight = std::max(metrics.boundingRect(text()).height(), metrics.height());
        return contents.y() + (contents.height() - lineHeight + 1) / 2 + metrics.ascent();
    }
};

// Room kept between a caption and the control it names, and between neighbouring controls.
constexpr int Room = 3;
// Room to the strip's right edge after the last control, and under the lowest.
constexpr int RightMargin = 9;
constexpr int BottomMargin = 3;

} // namespace

// The places and sizes below are those of the layout drawn for a 96-dpi screen with a narrow
// 11-pixel sans-serif face; they are the least each control gets. layOut() measures the texts in
// the fonts they really have: where a text needs more room, it and everything to its right move
// right, and the strip grows; with the narrow face every control stays exactly where it was
// drawn. The main window's and the strip's tests check both.

ToolStrip::ToolStrip(MarkerClass currentClass, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("toolStrip"));

    m_countersLabel = addLabel("countersLabel", tr("Counters"));

    for (MarkerClass c : AllMarkerClasses) {
        const int i = classIndex(c);
        const QString name = QStringLiteral("counter") + QLatin1Char(classLetter(c));
        auto *field = new CounterField(QStringLiteral("0"), this);
        field->setObjectName(name);
        field->setReadOnly(true);
        field->setFocusPolicy(Qt::ClickFocus);
        field->installEventFilter(this);
        m_counters[i] = field;

        auto *caption = new QLabel(QStringLiteral("  ") + QLatin1Char(classLetter(c)), this);
        caption->setObjectName(name + QStringLiteral("Caption"));
        caption->setAlignment(Qt::AlignRight | Qt::AlignTop);
        caption->setCursor(Qt::PointingHandCursor);
        caption->installEventFilter(this);
        m_captions[i] = caption;
    }
    setCurrentClass(currentClass);
    applyClassColours();

    m_gridCheckBox = new QCheckBox(tr("Show grid"), this);
    m_gridCheckBox->setObjectName(QStringLiteral("gridCheckBox"));
    m_gridCheckBox->setFont(uiFont(11));

    m_gridSpacingLabel = addLabel("gridSpacingLabel", tr("Grid spacing"));
    m_gridSpacingLabel->setEnabled(false);

    m_gridSpacingBox = new SpinEdit(this);
    m_gridSpacingBox->setObjectName(QStringLiteral("gridSpacingBox"));
    m_gridSpacingBox->setMinimum(4);
    m_gridSpacingBox->setMaximum(1000);
    m_gridSpacingBox->setValue(Workspace::InitialGridSpacing);
    m_gridSpacingBox->setEnabled(false);

    m_markerSizeLabel = addLabel("markerSizeLabel", tr("Point size"));

    m_markerSizeBox = new SpinEdit(this);
    m_markerSizeBox->setObjectName(QStringLiteral("markerSizeBox"));
    m_markerSizeBox->setMinimum(8);
    m_markerSizeBox->setMaximum(100);
    m_markerSizeBox->setValue(MarkerStore::InitialMarkerSize);

    m_invertButton = new QPushButton(tr("Invert"), this);
    m_invertButton->setObjectName(QStringLiteral("invertButton"));

    layOut();

    // Connected once the start values are set: only the user's changes are reported.
    connect(m_gridCheckBox, &QCheckBox::toggled, this, [this](bool shown) {
        m_gridSpacingLabel->setEnabled(shown);
        m_gridSpacingBox->setEnabled(shown);
        emit gridShownChanged(shown);
    });
    connect(m_gridSpacingBox, &SpinEdit::changed, this, [this] { emit gridSpacingChanged(m_gridSpacingBox->value()); });
    connect(m_markerSizeBox, &SpinEdit::changed, this, [this] { emit markerSizeChanged(m_markerSizeBox->value()); });
    connect(m_gridSpacingBox, &SpinEdit::editingEnded, this, &ToolStrip::boxEditingEnded);
    connect(m_markerSizeBox, &SpinEdit::editingEnded, this, &ToolStrip::boxEditingEnded);
    connect(m_invertButton, &QPushButton::clicked, this, &ToolStrip::invertClicked);
}

QLabel *ToolStrip::addLabel(const char *name, const QString &caption)
{
    auto *label = new QLabel(caption, this);
    label->setObjectName(QLatin1String(name));
    label->setFont(uiFont(11));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

void ToolStrip::layOut()
{
    // How far everything from here on stands right of its drawn place.
    int shift = 0;
    // Moves a control that begins at drawnLeft (its leftmost pixel, a caption included) right
    // until it keeps `room` to `end`, the first pixel after whatever stands left of it.
    const auto placeAfter = [&shift](int end, int room, int drawnLeft) {
        shift = std::max(shift, end + room - drawnLeft);
        return drawnLeft + shift;
    };

    // The counters. The class letters stand 3 pixels left of their fields; "Counters" and the
    // letters sit on the baseline of the fields' text.
    const QSize countersText = m_countersLabel->sizeHint();
    QRect counters(8, 0, std::max(42, countersText.width()), std::max(13, countersText.height()));
    constexpr int CounterLeft[] = {72, 136, 200, 264};
    constexpr int FieldTop = 8;
    const int fieldHeight = std::max(21, m_counters[0]->fontMetrics().height() + 9);
    int end = counters.left() + counters.width();
    int baseline = 0;
    for (int i = 0; i < MarkerClassCount; ++i) {
        auto *field = static_cast<CounterField *>(m_counters[i]);
        // Room for the bold letter, whichever class is current, so choosing one moves nothing.
        QFont bold = m_captions[i]->font();
        bold.setBold(true);
        const int captionWidth = std::max(m_captions[i]->sizeHint().width(),
                                          QFontMetrics(bold).horizontalAdvance(m_captions[i]->text()) + 1);
        // The letter's two leading spaces are its room from what stands left of it.
        const int drawnCaptionLeft = CounterLeft[i] - 3 - captionWidth;
        const int fieldLeft = placeAfter(end, 0, drawnCaptionLeft) + 3 + captionWidth;
        field->setGeometry(fieldLeft, FieldTop, 41, fieldHeight);
        baseline = FieldTop + field->textBaseline();
        const int captionAscent = m_captions[i]->fontMetrics().ascent();
        m_captions[i]->setGeometry(fieldLeft - 3 - captionWidth, baseline - captionAscent, captionWidth,
                                   m_captions[i]->sizeHint().height());
        end = fieldLeft + 41;
    }
    counters.moveTop(baseline - m_countersLabel->fontMetrics().ascent());
    m_countersLabel->setGeometry(counters);

    // "Show grid" with "Grid spacing" under it, then the spacing box they both name.
    const int checkLeft = placeAfter(end, Room, 352);
    const QSize checkHint = m_gridCheckBox->sizeHint();
    const QRect check(checkLeft, 8, std::max(65, checkHint.width()),
                      std::max(17, m_gridCheckBox->fontMetrics().height() + 4));
    m_gridCheckBox->setGeometry(check);
    const QSize spacingText = m_gridSpacingLabel->sizeHint();
    const QRect spacingLabel(360 + shift, std::max(25, check.bottom() + 1), std::max(59, spacingText.width()),
                             std::max(13, spacingText.height()));
    m_gridSpacingLabel->setGeometry(spacingLabel);
    const int boxHeight = std::max(26, m_gridSpacingBox->sizeHint().height());
    const int spacingLeft = placeAfter(std::max(check.left() + check.width(), spacingLabel.left() + spacingLabel.width()),
                                       Room, 424);
    m_gridSpacingBox->setGeometry(spacingLeft, 8, 49, boxHeight);

    // "Point size" and the size box.
    const QSize sizeText = m_markerSizeLabel->sizeHint();
    const int sizeLabelLeft = placeAfter(spacingLeft + 49, Room, 480);
    const QRect sizeLabel(sizeLabelLeft, 16, std::max(45, sizeText.width()), std::max(13, sizeText.height()));
    m_markerSizeLabel->setGeometry(sizeLabel);
    const int sizeLeft = placeAfter(sizeLabel.left() + sizeLabel.width(), Room, 528);
    m_markerSizeBox->setGeometry(sizeLeft, 8, 41, boxHeight);

    const int invertLeft = placeAfter(sizeLeft + 41, Room, 584);
    const QFontMetrics invertMetrics = m_invertButton->fontMetrics();
    const QRect invert(invertLeft, 8,
                       std::max(41, invertMetrics.horizontalAdvance(m_invertButton->text()) + 8),
                       std::max(25, invertMetrics.height() + 8));
    m_invertButton->setGeometry(invert);

    int bottom = 0;
    for (const QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        bottom = std::max(bottom, child->geometry().bottom() + 1);
    setFixedHeight(std::max(Height, bottom + BottomMargin));
    setMinimumWidth(invert.left() + invert.width() + RightMargin);
}

void ToolStrip::applyClassColours()
{
    const QColor background = palette().color(QPalette::Window);
    for (MarkerClass c : AllMarkerClasses) {
        const QColor text = readableOn(QColor(classColor(c)), background);
        QPalette fieldPalette = m_counters[classIndex(c)]->palette();
        fieldPalette.setColor(QPalette::Base, background);
        fieldPalette.setColor(QPalette::Text, text);
        m_counters[classIndex(c)]->setPalette(fieldPalette);
        QPalette captionPalette = m_captions[classIndex(c)]->palette();
        captionPalette.setColor(QPalette::WindowText, text);
        m_captions[classIndex(c)]->setPalette(captionPalette);
    }
}

void ToolStrip::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyClassColours();
}

void ToolStrip::setTabOrderAfter(QWidget *first)
{
    setTabOrder(first, m_markerSizeBox);
    setTabOrder(m_markerSizeBox, m_invertButton);
    setTabOrder(m_invertButton, m_gridSpacingBox);
    setTabOrder(m_gridSpacingBox, m_gridCheckBox);
}

void ToolStrip::setClassNames(const ClassNames &names)
{
    for (MarkerClass c : AllMarkerClasses)
        m_counters[size_t(classIndex(c))]->setToolTip(names.name(c).isEmpty() ? QString() : names.heading(c));
}

void ToolStrip::setCount(MarkerClass c, int count)
{
    m_counters[classIndex(c)]->setText(QString::number(count));
}

void ToolStrip::setCurrentClass(MarkerClass current)
{
    for (MarkerClass c : AllMarkerClasses) {
        m_counters[classIndex(c)]->setFont(uiFont(11, c == current));
        m_captions[classIndex(c)]->setFont(uiFont(13, c == current));
    }
}

bool ToolStrip::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const auto *widget = static_cast<QWidget *>(watched);
        if (mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint())) {
            for (MarkerClass c : AllMarkerClasses)
                if (watched == m_counters[classIndex(c)] || watched == m_captions[classIndex(c)])
                    emit classClicked(c);
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace spotra
