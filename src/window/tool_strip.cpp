#include "window/tool_strip.h"

#include "model/marker_store.h"
#include "model/workspace.h"
#include "fonts.h"
#include "window/spin_edit.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

namespace spotra {

// Every position and size below is in pixels, as the window was first laid out for a 96-dpi
// screen with an 11-pixel sans-serif face; the main window's tests check them.

ToolStrip::ToolStrip(MarkerClass currentClass, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("toolStrip"));
    setFixedHeight(Height);

    addLabel("countersLabel", QStringLiteral("Counters"), {8, 16, 42, 13});

    constexpr int counterLeft[] = {72, 136, 200, 264};
    for (MarkerClass c : AllMarkerClasses) {
        const int i = classIndex(c);
        const QString name = QStringLiteral("counter") + QLatin1Char(classLetter(c));
        auto *field = new QLineEdit(QStringLiteral("0"), this);
        field->setObjectName(name);
        field->setReadOnly(true);
        field->setFocusPolicy(Qt::ClickFocus);
        field->setGeometry(counterLeft[i], 8, 41, 21);
        QPalette pal = field->palette();
        pal.setColor(QPalette::Base, pal.color(QPalette::Window));
        pal.setColor(QPalette::Text, QColor(classColor(c)));
        field->setPalette(pal);
        field->installEventFilter(this);
        m_counters[i] = field;

        auto *caption = new QLabel(QStringLiteral("  ") + QLatin1Char(classLetter(c)), this);
        caption->setObjectName(name + QStringLiteral("Caption"));
        QPalette lp = caption->palette();
        lp.setColor(QPalette::WindowText, QColor(classColor(c)));
        caption->setPalette(lp);
        caption->setCursor(Qt::PointingHandCursor);
        caption->installEventFilter(this);
        m_captions[i] = caption;
    }
    setCurrentClass(currentClass);

    m_gridCheckBox = new QCheckBox(QStringLiteral("Show grid"), this);
    m_gridCheckBox->setObjectName(QStringLiteral("gridCheckBox"));
    m_gridCheckBox->setFont(uiFont(11));
    m_gridCheckBox->setGeometry(352, 8, std::max(65, m_gridCheckBox->sizeHint().width()), 17);

    m_gridSpacingLabel = addLabel("gridSpacingLabel", QStringLiteral("Grid spacing"), {360, 25, 59, 13});
    m_gridSpacingLabel->setEnabled(false);

    m_gridSpacingBox = new SpinEdit(this);
    m_gridSpacingBox->setObjectName(QStringLiteral("gridSpacingBox"));
    m_gridSpacingBox->setMinimum(4);
    m_gridSpacingBox->setMaximum(1000);
    m_gridSpacingBox->setValue(Workspace::InitialGridSpacing);
    m_gridSpacingBox->setGeometry(424, 8, 49, 26);
    m_gridSpacingBox->setEnabled(false);

    addLabel("markerSizeLabel", QStringLiteral("Point size"), {480, 16, 45, 13});

    m_markerSizeBox = new SpinEdit(this);
    m_markerSizeBox->setObjectName(QStringLiteral("markerSizeBox"));
    m_markerSizeBox->setMinimum(8);
    m_markerSizeBox->setMaximum(100);
    m_markerSizeBox->setValue(MarkerStore::InitialMarkerSize);
    m_markerSizeBox->setGeometry(528, 8, 41, 26);

    m_invertButton = new QPushButton(QStringLiteral("Invert"), this);
    m_invertButton->setObjectName(QStringLiteral("invertButton"));
    m_invertButton->setGeometry(584, 8, 41, 25);

    // Each counter's caption stands 3 pixels left of its field, centred on it.
    for (int i = 0; i < MarkerClassCount; ++i) {
        QLabel *caption = m_captions[i];
        const QSize hint = caption->sizeHint();
        const QRect field = m_counters[i]->geometry();
        caption->setGeometry(field.left() - 3 - hint.width(), field.top() + (field.height() - hint.height()) / 2,
                             hint.width(), hint.height());
    }

    // Connected once the start values are set: only the user's changes are reported.
    connect(m_gridCheckBox, &QCheckBox::toggled, this, [this](bool shown) {
        m_gridSpacingLabel->setEnabled(shown);
        m_gridSpacingBox->setEnabled(shown);
        emit gridShownChanged(shown);
    });
    connect(m_gridSpacingBox, &SpinEdit::changed, this, [this] { emit gridSpacingChanged(m_gridSpacingBox->value()); });
    connect(m_markerSizeBox, &SpinEdit::changed, this, [this] { emit markerSizeChanged(m_markerSizeBox->value()); });
    connect(m_invertButton, &QPushButton::clicked, this, &ToolStrip::invertClicked);
}

QLabel *ToolStrip::addLabel(const char *name, const QString &caption, QRect geometry)
{
    auto *label = new QLabel(caption, this);
    label->setObjectName(QLatin1String(name));
    label->setFont(uiFont(11));
    // Labels size themselves to their text, so no caption is ever cut.
    geometry.setWidth(std::max(geometry.width(), label->sizeHint().width()));
    label->setGeometry(geometry);
    return label;
}

void ToolStrip::setTabOrderAfter(QWidget *first)
{
    setTabOrder(first, m_markerSizeBox);
    setTabOrder(m_markerSizeBox, m_invertButton);
    setTabOrder(m_invertButton, m_gridSpacingBox);
    setTabOrder(m_gridSpacingBox, m_gridCheckBox);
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
