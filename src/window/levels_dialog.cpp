/*
 * Lets the user set a picture's black point, white point and gamma against its histogram, with the
 * workspace previewing each change. Each value has a slider and a number box; the boxes hold the
 * truth and chosenLevels() reads only them, while the sliders and the histogram's lines follow.
 * The flag m_settingControls marks changes made by the code, so that the controls' signals do not
 * answer one another. Levels reach the workspace for good only through apply(); reject() ends the
 * preview. reload() must run for a picture before the controls mean anything.
 */
#include "window/levels_dialog.h"

#include "model/workspace.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace spotra {

namespace {
// The gamma slider runs over log10(gamma) in hundredths: 0.10 .. 10.00, 1.00 in the middle.
constexpr int GammaSteps = 100;
// Gamma must be above zero. A gamma of 2 has the logarithm 0.301 and lands on position 30; going
// back, 10 to the power 0.30 is 1.995, which the box's two decimals show as 2.00.
int gammaToSlider(double gamma) { return int(std::lround(std::log10(gamma) * GammaSteps)); }
double sliderToGamma(int position) { return std::pow(10.0, double(position) / GammaSteps); }
} // namespace

// The counts of the samples' values between two values as curves, one a channel in its colour
// (grey for grey pictures), on a square-root scale so that small counts show beside a large peak;
// the black and white points as lines where they fall within.
class HistogramView : public QWidget {
public:
    explicit HistogramView(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("levelsHistogram"));
        setMinimumSize(256, 120);
    }
    // The view keeps the pointer and does not own the counts: they must outlive it or be replaced
    // by another call.
    void setCounts(const Histogram *counts) { m_counts = counts; update(); }
    void setRange(SampleRange range) { m_range = range; update(); }
    void setPoints(int black, int white) { m_black = black; m_white = white; update(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        if (!m_counts || m_counts->counts.empty())
            return;
        const int w = width(), h = height();
        // The range is brought inside the counted values, with high never below low, so at least
        // one value is spanned and the lookups stay within 0 to maximum.
        const int low = std::clamp(m_range.low, 0, m_counts->maximum);
        const int high = std::clamp(m_range.high, low, m_counts->maximum);
        const qint64 values = qint64(high - low) + 1;
        static const QColor colours[3] = {QColor(200, 0, 0), QColor(0, 150, 0), QColor(0, 0, 220)};
        // Each screen column shows the largest count of the values under it; where the values are
        // fewer than the columns, a value spans several.
        std::vector<double> column(static_cast<size_t>(w));
        // Starting at 1 keeps the division by top valid when every count is zero. It is shared by
        // all channels, so their curves can be compared in height.
        double top = 1;
        std::vector<std::vector<double>> curves;
        for (int c = 0; c < m_counts->channels; ++c) {
            for (int x = 0; x < w; ++x) {
                // With 1024 values on 256 columns, column 0 covers values 0 to 3. With 64 values,
                // column 5 starts at 5 * 64 / 256 = 1 while its end works out as 0, so max() lifts
                // the end to 1 and columns 4 to 7 all show value 1.
                const int first = low + int(qint64(x) * values / w);
                const int last = std::max(first, low + int(qint64(x + 1) * values / w) - 1);
                double largest = 0;
                for (int v = first; v <= last; ++v)
                    largest = std::max(largest, std::sqrt(double(m_counts->count(c, v))));
                column[size_t(x)] = largest;
            }
            top = std::max(top, *std::max_element(column.begin(), column.end()));
            curves.push_back(column);
        }
        p.setRenderHint(QPainter::Antialiasing);
        for (int c = 0; c < m_counts->channels; ++c) {
            // The outline starts and ends on the bottom edge so that the fill closes along it; the
            // highest peak stays two pixels below the top.
            QPainterPath path(QPointF(0, h));
            for (int x = 0; x < w; ++x)
                path.lineTo(x + 0.5, h - curves[size_t(c)][size_t(x)] / top * (h - 2));
            path.lineTo(w, h);
            const QColor colour = m_counts->channels == 1 ? QColor(60, 60, 60) : colours[c];
            p.setPen(colour);
            QColor fill = colour;
            // Colour channels are drawn thinly over one another so that those behind still show
            // through.
            fill.setAlpha(m_counts->channels == 1 ? 160 : 70);
            p.setBrush(fill);
            p.drawPath(path);
        }
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        for (int point : {m_black, m_white}) {
            if (point < low || point > high)
                continue;
            // The lowest value falls on column 0 and the highest on column w - 1: over 0 to 255 on
            // 256 columns, 128 is at 128. The max() avoids dividing by zero when the range is a
            // single value.
            const int x = int(qint64(point - low) * (w - 1) / std::max(1, high - low));
            p.drawLine(x, 0, x, h);
        }
    }

private:
    const Histogram *m_counts = nullptr;
    SampleRange m_range;
    int m_black = 0, m_white = 255;
};

LevelsDialog::LevelsDialog(Workspace &ws, QWidget *parent) : QDialog(parent), m_ws(ws)
{
    setObjectName(QStringLiteral("levelsDialog"));
    setWindowTitle(tr("Levels"));
    setModal(false);

    m_histogram = new HistogramView(this);
    m_lowLabel = new QLabel(this);
    m_lowLabel->setObjectName(QStringLiteral("histogramLowLabel"));
    m_highLabel = new QLabel(this);
    m_highLabel->setObjectName(QStringLiteral("histogramHighLabel"));
    m_fullRangeBox = new QCheckBox(tr("Show the &full range"), this);
    m_fullRangeBox->setObjectName(QStringLiteral("levelsFullRangeBox"));
    m_fullRangeBox->setToolTip(tr("Span the histogram and the sliders over every value the picture's format "
                                  "holds, not only those the picture takes"));
    // The box changes only the span that is shown, not the levels chosen.
    connect(m_fullRangeBox, &QCheckBox::toggled, this, &LevelsDialog::showRange);

    auto makeSlider = [this](const char *name) {
        auto *s = new QSlider(Qt::Horizontal, this);
        s->setObjectName(QLatin1String(name));
        return s;
    };
    m_blackSlider = makeSlider("blackPointSlider");
    m_whiteSlider = makeSlider("whitePointSlider");
    m_gammaSlider = makeSlider("gammaSlider");
    m_gammaSlider->setRange(-GammaSteps, GammaSteps);
    m_blackBox = new QSpinBox(this);
    m_blackBox->setObjectName(QStringLiteral("blackPointBox"));
    m_whiteBox = new QSpinBox(this);
    m_whiteBox->setObjectName(QStringLiteral("whitePointBox"));
    m_gammaBox = new QDoubleSpinBox(this);
    m_gammaBox->setObjectName(QStringLiteral("gammaBox"));
    m_gammaBox->setRange(MinGamma, MaxGamma);
    m_gammaBox->setDecimals(2);
    m_gammaBox->setSingleStep(0.05);
    // A slider moved: its number follows, and the picture. A point beyond the sliders' span keeps
    // its number while the other one moves.
    auto follow = [this](QSlider *slider, auto setNumber) {
        // Setting the number makes its box signal a change, which the flag silences;
        // controlsChanged() then runs once for the move. While the code itself moves the slider,
        // the handler leaves the number alone.
        connect(slider, &QSlider::valueChanged, this, [this, setNumber](int value) {
            if (m_settingControls)
                return;
            m_settingControls = true;
            setNumber(value);
            m_settingControls = false;
            controlsChanged();
        });
    };
    follow(m_blackSlider, [this](int value) { m_blackBox->setValue(value); });
    follow(m_whiteSlider, [this](int value) { m_whiteBox->setValue(value); });
    follow(m_gammaSlider, [this](int value) { m_gammaBox->setValue(sliderToGamma(value)); });
    // A number is taken as it is typed; when the typing ends (Enter, Tab, a click elsewhere) the
    // numbers show the levels taken, the white point above the black one.
    for (QAbstractSpinBox *box : {static_cast<QAbstractSpinBox *>(m_blackBox), static_cast<QAbstractSpinBox *>(m_whiteBox),
                                  static_cast<QAbstractSpinBox *>(m_gammaBox)}) {
        // With tracking on, the box reports each keystroke that makes a valid number, so the
        // preview follows the typing. The end of the typing only tidies the controls, since those
        // levels were already previewed.
        box->setKeyboardTracking(true);
        connect(box, &QAbstractSpinBox::editingFinished, this, [this] { setControls(chosenLevels()); });
    }
    auto boxChanged = [this] {
        if (!m_settingControls)
            numberTyped();
    };
    connect(m_blackBox, &QSpinBox::valueChanged, this, boxChanged);
    connect(m_whiteBox, &QSpinBox::valueChanged, this, boxChanged);
    connect(m_gammaBox, &QDoubleSpinBox::valueChanged, this, boxChanged);

    auto *grid = new QGridLayout;
    const std::pair<const char *, std::pair<QSlider *, QAbstractSpinBox *>> rows[] = {
        {QT_TR_NOOP("Black point"), {m_blackSlider, m_blackBox}},
        {QT_TR_NOOP("White point"), {m_whiteSlider, m_whiteBox}},
        {QT_TR_NOOP("Gamma"), {m_gammaSlider, m_gammaBox}},
    };
    int row = 0;
    for (const auto &[label, controls] : rows) {
        auto *caption = new QLabel(tr(label), this);
        caption->setBuddy(controls.second);
        grid->addWidget(caption, row, 0);
        grid->addWidget(controls.first, row, 1);
        grid->addWidget(controls.second, row, 2);
        ++row;
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Apply | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("levelsButtons"));
    // A button with the reset role triggers neither accepted nor rejected, and the same holds for
    // Apply, so these three are connected by their own clicks and leave the dialog open.
    QPushButton *autoButton = buttons->addButton(tr("Auto"), QDialogButtonBox::ResetRole);
    autoButton->setObjectName(QStringLiteral("levelsAutoButton"));
    QPushButton *resetButton = buttons->addButton(tr("Reset"), QDialogButtonBox::ResetRole);
    resetButton->setObjectName(QStringLiteral("levelsResetButton"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("levelsOkButton"));
    buttons->button(QDialogButtonBox::Apply)->setObjectName(QStringLiteral("levelsApplyButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("levelsCancelButton"));
    connect(autoButton, &QPushButton::clicked, this, &LevelsDialog::chooseAuto);
    connect(resetButton, &QPushButton::clicked, this, &LevelsDialog::chooseIdentity);
    connect(buttons, &QDialogButtonBox::accepted, this, &LevelsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &LevelsDialog::reject);
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, &LevelsDialog::apply);

    auto *scale = new QHBoxLayout;
    scale->addWidget(m_lowLabel);
    scale->addStretch(1);
    scale->addWidget(m_fullRangeBox);
    scale->addStretch(1);
    scale->addWidget(m_highLabel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_histogram, 1);
    layout->addLayout(scale);
    layout->addLayout(grid);
    layout->addWidget(buttons);

    // Another picture, or an undo of the levels: the dialog shows what now is.
    connect(&m_ws, &Workspace::pictureChanged, this, [this] {
        if (isVisible())
            reload();
    });
    connect(&m_ws, &Workspace::levelsChanged, this, [this] {
        if (isVisible())
            setControls(m_ws.layers().levels);
    });
}

void LevelsDialog::reload()
{
    // The order matters: chosenLevels() limits by the maximum of m_counts, and a box cuts a value
    // to its range, so counts and ranges must be in place before the levels are set. Narrowing a
    // range can change a box's value, hence the flag around it. showRange() comes last and places
    // the sliders again, now on the new span.
    m_counts = ownHistogram(m_ws.layers());
    m_occupied = occupiedRange(m_counts);
    m_histogram->setCounts(&m_counts);
    const int maximum = m_counts.maximum;
    m_settingControls = true;
    m_blackBox->setRange(0, maximum);
    m_whiteBox->setRange(0, maximum);
    m_settingControls = false;
    setControls(m_ws.layers().levels);
    showRange();
}

void LevelsDialog::showRange()
{
    const SampleRange range = m_fullRangeBox->isChecked() ? SampleRange{0, m_counts.maximum} : m_occupied;
    m_histogram->setRange(range);
    m_lowLabel->setText(QString::number(range.low));
    m_highLabel->setText(QString::number(range.high));
    // Setting a range may push a slider to its edge; without the flag that would overwrite the
    // number. With a span of 100 to 900 and a black point of 20, the slider stands at 100 while
    // the box keeps 20.
    m_settingControls = true;
    for (QSlider *s : {m_blackSlider, m_whiteSlider}) {
        s->setRange(range.low, range.high);
        // A page is a sixteenth of the span, 15 for 0 to 255, and at least 1 for a narrow span.
        s->setPageStep(std::max(1, (range.high - range.low) / 16));
    }
    m_settingControls = false;
    setSliders(chosenLevels());
}

Levels LevelsDialog::chosenLevels() const
{
    // The boxes are read because a slider cannot stand outside its span and knows gamma only in
    // whole steps.
    return clampedLevels({m_blackBox->value(), m_whiteBox->value(), m_gammaBox->value()}, m_counts.maximum);
}

void LevelsDialog::setControls(const Levels &levels)
{
    m_settingControls = true;
    m_blackBox->setValue(levels.black);
    m_whiteBox->setValue(levels.white);
    m_gammaBox->setValue(levels.gamma);
    // The flag is a plain bool and not a count: setSliders() raises and clears it itself, so it is
    // called after this block and must not be moved inside it.
    m_settingControls = false;
    setSliders(levels);
}

void LevelsDialog::setSliders(const Levels &levels)
{
    m_settingControls = true;
    m_blackSlider->setValue(levels.black);
    m_whiteSlider->setValue(levels.white);
    m_gammaSlider->setValue(gammaToSlider(levels.gamma));
    m_settingControls = false;
    // The lines get the levels themselves, not the slider positions, so a point outside the span
    // is left out instead of being drawn at its edge.
    m_histogram->setPoints(levels.black, levels.white);
}

void LevelsDialog::controlsChanged()
{
    // The white point stays above the black point whichever of them moved.
    Levels chosen = chosenLevels();
    // Rewriting both boxes is fine here because a slider was moved and nobody is typing in them.
    setControls(chosen);
    m_ws.previewLevels(chosen);
}

void LevelsDialog::numberTyped()
{
    // The number being typed is not rewritten under the user's hands (a white point on its way
    // to 2000 passes 2, below the black point): the levels taken are shown by the sliders.
    const Levels chosen = chosenLevels();
    setSliders(chosen);
    m_ws.previewLevels(chosen);
}

void LevelsDialog::keyPressEvent(QKeyEvent *event)
{
    // Enter in a number ends its typing (the box has taken the number); it does not press OK.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QWidget *focused = focusWidget();
    // The focus may be reported for the spin box or for the line edit inside it, so both are
    // tried. Other keys, Escape among them, still reach QDialog.
    if (enter && focused && (qobject_cast<QAbstractSpinBox *>(focused) || qobject_cast<QAbstractSpinBox *>(focused->parentWidget()))) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void LevelsDialog::chooseAuto()
{
    setControls(autoLevels(m_counts));
    // setControls() sends no preview of its own, so it is asked for here. The levels are read back
    // from the boxes so that the picture matches the numbers shown, gamma rounded to two decimals
    // included.
    m_ws.previewLevels(chosenLevels());
}

void LevelsDialog::chooseIdentity()
{
    // As with Auto, this is only a preview until OK or Apply, so Cancel still drops it.
    setControls(identityLevels(m_counts.maximum));
    m_ws.previewLevels(chosenLevels());
}

void LevelsDialog::apply()
{
    m_ws.setLevels(chosenLevels());
}

void LevelsDialog::accept()
{
    apply();
    QDialog::accept();
}

void LevelsDialog::reject()
{
    // Escape and closing the window come through here as well as Cancel. The controls are set back
    // to the workspace's levels once the preview has ended; levels already set by Apply are not
    // undone.
    m_ws.endLevelsPreview();
    setControls(m_ws.layers().levels);
    QDialog::reject();
}

} // namespace spotra
