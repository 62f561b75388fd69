/*
 * Lets the user pick diary parameters and a chart kind, then builds a TfmCombGraph from the
 * patient's whole diary and shows it. showModal runs the window. Each show the program itself
 * starts refills the list through FormShow, with each named parameter and its count of positive
 * values. btnOKClick validates the choice, saves the graph font and calls BuildGraph. BuildGraph
 * rereads the diary oldest first, adds one series per chosen parameter plus its mean on the
 * statistics line, and runs the chart modally. The shared fdqData dataset is reopened on the way,
 * which showModal reports through diaryReread_.
 */
#include "graphs/graphcfgwindow.h"

#include "core/graphmath.h"
#include "core/recordkinds.h"
#include "core/settings.h"
#include "data/datamodule.h"
#include "graphs/combgraphwindow.h"
#include "widgets/appcontext.h"
#include "widgets/messageservice.h"

#include <QButtonGroup>
#include <QCategoryAxis>
#include <QCheckBox>
#include <QDir>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <tuple>

using namespace core::graph;

namespace {

// Each list item carries its parameter number, its count of positive values and its name, so
// selectedEntries rebuilds an Entry without parsing the shown text.
enum Role { ParameterRole = Qt::UserRole, CountRole, NameRole };

// Markers of a line's points; each series gets one at random so that lines stay apart on a
// grey-scale printout.
enum class Marker { Rectangle, Circle, Triangle, Star };
// Used both as the marker image's side and as the series' marker size, so the two stay equal.
constexpr int kMarkerSize = 9;

// The box is inset half a pixel, so an 8-pixel shape sits centred in the 9-pixel image. The star
// has 10 vertices starting at the top (-pi/2) and stepping 36 degrees. Its radius alternates
// between 4 and 8 * 0.45 / 2 = 1.8, so i = 1 is an inner point at -54 degrees.
QImage markerImage(Marker shape, const QColor& colour)
{
    // The premultiplied alpha format keeps the transparent background and the antialiased edges
    // when the image is drawn over the chart.
    QImage image(kMarkerSize, kMarkerSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    const QRectF box(0.5, 0.5, kMarkerSize - 1, kMarkerSize - 1);
    switch (shape) {
    case Marker::Rectangle:
        p.drawRect(box.adjusted(1, 1, -1, -1));
        break;
    case Marker::Circle:
        p.drawEllipse(box);
        break;
    case Marker::Triangle:
        // The apex is at the top centre and the base runs along the bottom edge.
        p.drawPolygon(QPolygonF{QPointF(box.center().x(), box.top()), box.bottomRight(), box.bottomLeft()});
        break;
    case Marker::Star: {
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            const double radius = (i % 2 == 0 ? box.width() : box.width() * 0.45) / 2;
            const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
            star << box.center() + QPointF(radius * std::cos(angle), radius * std::sin(angle));
        }
        p.drawPolygon(star);
        break;
    }
    }
    return image;
}

// The diary as the graph walks it.
constexpr const char* kOldestFirstSql = "select * from fdata order by dateinvest asc";

// Widens the table's floats for the chart API; order and count stay the same.
QVector<double> toDoubles(const QVector<float>& values)
{
    return QVector<double>(values.begin(), values.end());
}

// Stops the diary grid from following the dataset while a window works on it.
struct FrozenControls {
    data::Dataset* ds;
    // A null dataset makes both constructor and destructor do nothing. Because re-enabling happens
    // in the destructor, it also runs when a DbError leaves the scope.
    explicit FrozenControls(data::Dataset* d) : ds(d)
    {
        if (ds)
            ds->disableControls();
    }
    ~FrozenControls()
    {
        if (ds)
            ds->enableControls();
    }
};

}  // namespace

TfmGraphCfg::TfmGraphCfg(AppContext& context, QWidget* parent) : QDialog(parent), context_(context)
{
    setObjectName(QStringLiteral("fmGraphCfg"));
    setWindowTitle(QStringLiteral("Настройка графика"));

    auto* listLabel = new QLabel(QStringLiteral("Параметры (>0)"), this);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    // Each click toggles one item, so several parameters can be charted together.
    ListBox1->setSelectionMode(QAbstractItemView::MultiSelection);
    listLabel->setBuddy(ListBox1);

    rgrGraphType = new QGroupBox(QStringLiteral("Тип графика"), this);
    rgrGraphType->setObjectName(QStringLiteral("rgrGraphType"));
    graphTypes_ = new QButtonGroup(this);
    auto* typesLayout = new QVBoxLayout(rgrGraphType);
    const QStringList kinds = {QStringLiteral("Линейный"), QStringLiteral("Столбчатый"), QStringLiteral("С областями")};
    for (int i = 0; i < kinds.size(); ++i) {
        auto* button = new QRadioButton(kinds.at(i), rgrGraphType);
        button->setObjectName(QStringLiteral("rgrGraphType%1").arg(i));
        graphTypes_->addButton(button, i);
        typesLayout->addWidget(button);
    }
    // Button ids are the indexes into kinds, and graphKind casts the checked id straight to
    // GraphKind.
    graphTypes_->button(0)->setChecked(true);

    btnGraphFont1 = new QPushButton(QStringLiteral("Шрифт графика"), this);
    btnGraphFont1->setObjectName(QStringLiteral("btnGraphFont1"));
    connect(btnGraphFont1, &QPushButton::clicked, this, &TfmGraphCfg::btnGraphFont1Click);

    seCanvasHeight = new QSpinBox(this);
    seCanvasHeight->setObjectName(QStringLiteral("seCanvasHeight"));
    seCanvasHeight->setRange(1, 2000);
    seCanvasHeight->setValue(600);
    seCanvasWidth = new QSpinBox(this);
    seCanvasWidth->setObjectName(QStringLiteral("seCanvasWidth"));
    seCanvasWidth->setRange(1, 3000);
    seCanvasWidth->setValue(900);
    auto* canvas = new QFormLayout;
    canvas->addRow(QStringLiteral("Высота полотна:"), seCanvasHeight);
    canvas->addRow(QStringLiteral("Длина полотна:"), seCanvasWidth);

    cbxInterpol = new QCheckBox(QStringLiteral("Интерполяция нулевых значений"), this);
    cbxInterpol->setObjectName(QStringLiteral("cbxInterpol"));

    btnOK = new QPushButton(QStringLiteral("Создать график"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &TfmGraphCfg::btnOKClick);

    auto* right = new QVBoxLayout;
    right->addWidget(rgrGraphType);
    right->addWidget(btnGraphFont1);
    right->addLayout(canvas);
    right->addWidget(cbxInterpol);
    right->addStretch(1);
    right->addWidget(btnOK);
    auto* left = new QVBoxLayout;
    left->addWidget(listLabel);
    left->addWidget(ListBox1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right);
    resize(460, 340);
}

// The window lives on the stack for the modal run. The result tells the caller whether
// readWholeDiary reopened the diary dataset, so it can refresh its own view.
bool TfmGraphCfg::showModal(AppContext& context, QWidget* parent, bool freezeDiary)
{
    TfmGraphCfg window(context, parent);
    window.freezeDiary_ = freezeDiary;
    window.exec();
    return window.diaryReread_;
}

TfmGraphCfg::GraphKind TfmGraphCfg::graphKind() const
{
    // checkedId is -1 when no button is checked; the clamp turns that into 0, the line chart.
    return static_cast<GraphKind>(std::max(0, graphTypes_->checkedId()));
}

void TfmGraphCfg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system. Only shows the program starts refill the
    // list, so the user's selection survives a restore.
    if (event->spontaneous())  // restored from minimised: the list and its choice stay
        return;
    // A database error while reading is reported rather than leaving the event handler.
    try {
        FormShow();
    } catch (const data::DbError& e) {
        context_.messages->error(e.message());
    }
}

// Returning null when not freezing makes FrozenControls a no-op.
data::Dataset* TfmGraphCfg::frozenDiary() const { return freezeDiary_ ? context_.dm->fdqData : nullptr; }

int TfmGraphCfg::diaryRecordCount() const
{
    data::Dataset* diary = context_.dm->fdqData;
    // A closed diary counts as empty, so validate later rejects it as too few records.
    return diary->isOpen() ? diary->recordCount() : 0;
}

// Example: parameter 3 has a non-blank name and the values 0, 5 and 7 in three diary records, so
// it is listed with a count of 2. The first item is preselected.
void TfmGraphCfg::FormShow()
{
    ListBox1->clear();
    data::Dataset* patient = context_.dm->fdqMain;
    data::Dataset* diary = context_.dm->fdqData;
    // With no patient record the list is left empty.
    if (!patient->isOpen() || patient->recordCount() == 0)
        return;

    QList<Entry> entries;
    for (int k = 1; k <= kParameterCount; ++k) {
        const QString name = patient->asString(QStringLiteral("p%1_").arg(k));
        if (!name.trimmed().isEmpty())
            entries.append({name, k, 0});
    }
    mSize = diaryRecordCount();
    if (mSize > 0) {
        // The freeze ends at the close of this block, after the cursor has been rewound to the
        // first record.
        const FrozenControls frozen(frozenDiary());
        for (diary->first(); !diary->eof(); diary->next())
            for (Entry& e : entries)
                if (diary->asDouble(QStringLiteral("p%1").arg(e.parameter)) > 0)
                    ++e.valueCount;
        diary->first();
    }
    for (const Entry& e : entries) {
        auto* item = new QListWidgetItem(parameterEntryText(e.name, e.valueCount), ListBox1);
        item->setData(ParameterRole, e.parameter);
        item->setData(CountRole, e.valueCount);
        item->setData(NameRole, e.name);
    }
    if (ListBox1->count() > 0)
        ListBox1->item(0)->setSelected(true);
}

void TfmGraphCfg::btnGraphFont1Click()
{
    core::AppSettings& s = *context_.settings;
    bool ok = false;
    // A stored size below 1 is raised to 1 before it reaches QFont.
    const QFont font = QFontDialog::getFont(&ok, QFont(s.grFontName, std::max(1, s.grFontSize)), this,
                                            QStringLiteral("Шрифт графика"));
    if (!ok)
        return;
    s.grFontName = font.family();
    // pointSize is -1 for a pixel-sized font; in that case the previous size is kept.
    s.grFontSize = font.pointSize() > 0 ? font.pointSize() : s.grFontSize;
}

// Entries come in list order, not in the order they were clicked.
QList<TfmGraphCfg::Entry> TfmGraphCfg::selectedEntries() const
{
    QList<Entry> selected;
    for (int i = 0; i < ListBox1->count(); ++i) {
        const QListWidgetItem* item = ListBox1->item(i);
        if (item->isSelected())
            selected.append({item->data(NameRole).toString(), item->data(ParameterRole).toInt(),
                             item->data(CountRole).toInt()});
    }
    return selected;
}

// mSize must already be set. A warning is issued for each chosen parameter without values, so the
// same message can appear several times.
bool TfmGraphCfg::validate(const QList<Entry>& selected)
{
    widgets::MessageService& messages = *context_.messages;
    if (selected.isEmpty()) {
        messages.warning(QStringLiteral("Параметры для представления не выбраны!"));
        return false;
    }
    if (mSize < 2) {
        messages.warning(QStringLiteral("Недостаточно наблюдений для графика!"));
        return false;
    }
    bool valid = true;
    for (const Entry& e : selected) {
        // Judged by the count, not by a bracket in the text: a name may hold a bracket itself.
        if (e.valueCount == 0) {
            messages.warning(QStringLiteral("Выбирайте поля с данными!"));
            valid = false;
        }
    }
    return valid;
}

void TfmGraphCfg::saveGraphFont()
{
    const core::AppSettings& s = *context_.settings;
    QString error;
    // The graph keys are written into the ini file in the settings directory. A failure only
    // warns, since the chart can still be built.
    if (!core::updateSettingsFile(s.Dir + QString::fromLatin1(core::kIniFileName), &core::writeGraphKeys, s, &error))
        context_.messages->warning(error);
}

void TfmGraphCfg::btnOKClick()
{
    // The count is taken again at each click rather than reused from FormShow.
    mSize = diaryRecordCount();
    const QList<Entry> selected = selectedEntries();
    const bool valid = validate(selected);
    saveGraphFont();  // the font is kept even when there is nothing to draw
    if (!valid)
        return;
    try {
        BuildGraph(selected);
    } catch (const data::DbError& e) {
        context_.messages->error(e.message());
        return;
    }
    // This is reached only after the modal chart has closed. On a DbError the configuration window
    // stays open.
    accept();
}

QVector<DiaryValues> TfmGraphCfg::readWholeDiary()
{
    data::Dataset* diary = context_.dm->fdqData;
    // Kept in an optional so the freeze ends at reset(), before the callback and the sort. An
    // exception from open still re-enables the grid when this leaves scope.
    std::optional<FrozenControls> frozen(std::in_place, frozenDiary());
    // Every record of the patient counts, whatever kind the diary is narrowed to.
    diary->open(QString::fromLatin1(kOldestFirstSql));
    QVector<std::pair<qint64, DiaryValues>> rows;
    rows.reserve(diary->recordCount());
    for (diary->first(); !diary->eof(); diary->next()) {
        DiaryValues r;
        r.date = diary->asString(QStringLiteral("dateinvest"));
        for (int k = 1; k <= kParameterCount; ++k)
            r.values[size_t(k - 1)] = diary->asDouble(QStringLiteral("p%1").arg(k));
        rows.append({diary->asInt(QStringLiteral("number1")), r});
    }
    // The diary stays unfiltered, newest first; the kind filter boxes must say so.
    diary->open(core::diaryFilterSql(core::kAllRecordsIndex));
    diary->first();
    frozen.reset();
    diaryReread_ = true;
    // The callback is optional and is only called when it is set.
    if (context_.showAllDiaryRecords)
        context_.showAllDiaryRecords();

    // Records of one day in the order they were made; the database leaves ties unordered.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        // Dates compare as strings, then by number1. For example, two records on the same date
        // with numbers 12 and 9 come out as 9 first.
        return std::tie(a.second.date, a.first) < std::tie(b.second.date, b.first);
    });
    QVector<DiaryValues> records;
    records.reserve(rows.size());
    for (const auto& row : rows)
        records.append(row.second);
    return records;
}

void TfmGraphCfg::BuildGraph(const QList<Entry>& selected)
{
    const core::AppSettings& s = *context_.settings;
    const QVector<DiaryValues> records = readWholeDiary();

    QVector<int> parameters;
    QStringList Hd;
    for (const Entry& e : selected) {
        parameters << e.parameter;
        Hd << e.name + u' ';  // the blank that stood before the count
    }
    // Series r is taken to belong to the r-th selected entry, and its name comes from Hd.at(r).
    const ParameterTable a = keptRecords(records, parameters);
    // Ticked, a line or area goes straight across the dates without a value; no point is made up.
    const bool joinGaps = cbxInterpol->isChecked();

    TfmCombGraph graph(*context_.messages, *context_.files, this);
    graph.setCategories(a.labels);
    graph.axisX()->setLabelsAngle(-90);
    const QFont font(s.grFontName, std::max(1, s.grFontSize));
    // Each series' mean is appended to whatever text lblStat already holds.
    QString stat = graph.lblStat->text();
    for (qsizetype r = 0; r < a.series.size(); ++r) {
        const QVector<double> values = toDoubles(a.series.at(r));
        switch (graphKind()) {
        case GraphKind::Line: {
            graph.addLineSeries(Hd.at(r), values, {}, joinGaps);
            // bounded(4) yields 0 to 3, one of the four Marker values. The choice is random per
            // series, so two series may share a shape.
            const auto shape = static_cast<Marker>(QRandomGenerator::global()->bounded(4));
            // A line broken at missing values consists of several pieces; each gets the same
            // marker in its own colour.
            for (QAbstractSeries* piece : graph.plotted().last().pieces) {
                auto* line = static_cast<QLineSeries*>(piece);
                line->setLightMarker(markerImage(shape, line->color()));
                line->setMarkerSize(kMarkerSize);
            }
            break;
        }
        case GraphKind::Bar:
            graph.addBarSeries(Hd.at(r), values);
            break;
        case GraphKind::Area:
            graph.addAreaSeries(Hd.at(r), values, {}, joinGaps);
            break;
        }
        // If a parameter has no positive values, the statistics line shows a fixed text instead of
        // a mean.
        const std::optional<double> mean = meanOfPositive(a.series.at(r));
        stat += QStringLiteral("  ") + Hd.at(r) + u'=' + (mean ? meanText(*mean) : QStringLiteral("нет значений"));
    }
    graph.lblStat->setText(stat);
    graph.setMarksFont(font);
    graph.setAxisLabelsFont(font);
    graph.Chart1->legend()->setFont(font);

    // The counter is raised before use, so each built chart proposes a new file name; for example,
    // surname S with nmb1 becoming 8 gives "S 8.jpg" in DocCatalog.
    ++context_.settings->nmb1;
    const QString surname = context_.dm->fdqMain->asString(QStringLiteral("fam"));
    graph.st = QDir(s.DocCatalog).filePath(QStringLiteral("%1 %2.jpg").arg(surname).arg(s.nmb1));
    // The spin boxes give the width and height of the chart's client area.
    graph.setClientSize(seCanvasWidth->value(), seCanvasHeight->value());
    graph.exec();
}
