#include "window/comparison_panel.h"

#include "model/workspace.h"

#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <iterator>

namespace spotra {

namespace {

// The columns' headers, translated where the table is made.
const char *const Columns[] = {
    QT_TRANSLATE_NOOP("spotra::ComparisonPanel", "Window"),
    QT_TRANSLATE_NOOP("spotra::ComparisonPanel", "Reference"),
    QT_TRANSLATE_NOOP("spotra::ComparisonPanel", "Matched"),
    QT_TRANSLATE_NOOP("spotra::ComparisonPanel", "Missed"),
    QT_TRANSLATE_NOOP("spotra::ComparisonPanel", "Extra"),
    QT_TRANSLATE_NOOP("spotra::ComparisonPanel", "Precision"),
    QT_TRANSLATE_NOOP("spotra::ComparisonPanel", "Recall"),
    QT_TRANSLATE_NOOP("spotra::ComparisonPanel", "F1")};
constexpr int ColumnCount = int(std::size(Columns));
constexpr int TotalRow = MarkerClassCount;

QString ratioText(std::optional<double> value)
{
    return value ? QString::number(*value, 'f', 3) : QString();
}

} // namespace

ComparisonPanel::ComparisonPanel(Workspace &ws, QWidget *parent)
    : QDockWidget(tr("Comparison"), parent), m_ws(ws)
{
    setObjectName(QStringLiteral("comparisonPanel"));
    setAllowedAreas(Qt::AllDockWidgetAreas);
    auto *content = new QWidget(this);
    auto *layout = new QVBoxLayout(content);

    m_reference = new QLabel(content);
    m_reference->setObjectName(QStringLiteral("comparisonReference"));
    m_reference->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_reference);

    m_table = new QTableWidget(TotalRow + 1, ColumnCount, content);
    m_table->setObjectName(QStringLiteral("comparisonTable"));
    QStringList columns;
    for (const char *column : Columns)
        columns << tr(column);
    m_table->setHorizontalHeaderLabels(columns);
    QStringList rows;
    for (MarkerClass c : AllMarkerClasses)
        rows << QString(QLatin1Char(classLetter(c)));
    rows << tr("All");
    m_table->setVerticalHeaderLabels(rows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The panel asks for the width of every column, so that it opens showing them all.
    m_table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    for (int r = 0; r <= TotalRow; ++r)
        for (int col = 0; col < ColumnCount; ++col) {
            auto *item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_table->setItem(r, col, item);
        }
    layout->addWidget(m_table, 1);

    auto *controls = new QHBoxLayout;
    auto *radiusLabel = new QLabel(tr("&Radius (pixels):"), content);
    m_radiusBox = new QDoubleSpinBox(content);
    m_radiusBox->setObjectName(QStringLiteral("comparisonRadiusBox"));
    m_radiusBox->setRange(0, MaxComparisonRadius);
    m_radiusBox->setDecimals(1);
    m_radiusBox->setSingleStep(0.5);
    m_radiusBox->setToolTip(tr("Markers of one class are paired when their centres lie at most this far apart"));
    radiusLabel->setBuddy(m_radiusBox);
    controls->addWidget(radiusLabel);
    controls->addWidget(m_radiusBox);
    controls->addStretch(1);
    m_exportButton = new QPushButton(tr("Export comparison..."), content);
    m_exportButton->setObjectName(QStringLiteral("exportComparisonButton"));
    m_exportButton->setToolTip(tr("Write the table to a CSV file"));
    controls->addWidget(m_exportButton);
    layout->addLayout(controls);
    setWidget(content);

    connect(m_radiusBox, &QDoubleSpinBox::valueChanged, this, &ComparisonPanel::setRadius);
    connect(m_exportButton, &QPushButton::clicked, this, &ComparisonPanel::exportRequested);
    connect(&m_ws, &Workspace::markersChanged, this, &ComparisonPanel::followMarkers);
    connect(&m_ws, &Workspace::allMarkersChanged, this, &ComparisonPanel::followMarkers);
    // A comparison belongs to the picture it was made on.
    connect(&m_ws, &Workspace::pictureChanged, this, [this] {
        endComparison();
        hide();
    });
    showCounts();
}

ComparisonPanel::~ComparisonPanel() = default;

void ComparisonPanel::compareWith(std::vector<MarkerCentre> reference, const QString &name, double radius)
{
    m_comparison = std::make_unique<CountComparison>(std::move(reference), radius);
    m_reference->setText(tr("Reference: %1").arg(name));
    {
        const QSignalBlocker quiet(m_radiusBox);
        m_radiusBox->setValue(m_comparison->radius());
    }
    followMarkers();
    showCounts();
    emit comparisonChanged(QRect());
}

void ComparisonPanel::endComparison()
{
    if (!m_comparison)
        return;
    m_comparison.reset();
    m_reference->clear();
    showCounts();
    emit comparisonChanged(QRect());
}

std::array<AgreementCounts, MarkerClassCount> ComparisonPanel::classCounts() const
{
    std::array<AgreementCounts, MarkerClassCount> classes{};
    if (m_comparison)
        for (MarkerClass c : AllMarkerClasses)
            classes[size_t(classIndex(c))] = m_comparison->counts(c);
    return classes;
}

void ComparisonPanel::closeEvent(QCloseEvent *event)
{
    QDockWidget::closeEvent(event);
    endComparison();
}

void ComparisonPanel::followMarkers()
{
    if (!m_comparison)
        return;
    const MarkerStore &store = m_ws.store();
    std::vector<MarkerCentre> centres;
    centres.reserve(store.markers().size());
    for (const Marker &m : store.markers())
        centres.push_back(store.centreOf(m));
    const QRect changed = m_comparison->setWindowMarkers(centres);
    if (changed.isEmpty())
        return;
    showCounts();
    emit comparisonChanged(changed);
}

void ComparisonPanel::setRadius(double radius)
{
    if (!m_comparison)
        return;
    m_comparison->setRadius(radius);
    showCounts();
    emit comparisonChanged(QRect());
}

void ComparisonPanel::showCounts()
{
    m_radiusBox->setEnabled(m_comparison != nullptr);
    m_exportButton->setEnabled(m_comparison != nullptr);
    const std::array<AgreementCounts, MarkerClassCount> classes = classCounts();
    AgreementCounts total;
    for (const AgreementCounts &c : classes)
        total += c;
    for (int r = 0; r <= TotalRow; ++r) {
        const AgreementCounts &counts = r == TotalRow ? total : classes[size_t(r)];
        const QStringList cells = {QString::number(counts.window),         QString::number(counts.reference),
                                   QString::number(counts.matched),        QString::number(counts.missed()),
                                   QString::number(counts.extra()),        ratioText(counts.precision()),
                                   ratioText(counts.recall()),             ratioText(counts.f1())};
        for (int col = 0; col < int(cells.size()); ++col)
            m_table->item(r, col)->setText(m_comparison ? cells[col] : QString());
    }
}

} // namespace spotra
