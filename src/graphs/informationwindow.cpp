/*
 * Builds the statistics dialog: a toolbar of year-range commands, two year spin boxes with a
 * "Фильтр" button, and three read-only two-column tables. Each programmatic showing resets `fst`
 * and the upper year, then `computeTables` asks `PracticeStatistics` for the counts of the chosen
 * range, adds the database and documents sizes from `storageUsage`, and has `statisticsTables`
 * turn all of it into rows. A database error or a missing piece goes through `fail`, which warns,
 * sets `failed_` and queues `reject`. `failed_` blocks further computations until a
 * non-spontaneous hide. "Визиты" draws its own bar chart in a modal `TfmCombGraph`.
 */
#include "graphs/informationwindow.h"

#include "core/graphmath.h"
#include "core/settings.h"
#include "data/datamodule.h"
#include "graphs/charticons.h"
#include "graphs/combgraphwindow.h"
#include "graphs/practicestatistics.h"
#include "widgets/appcontext.h"
#include "widgets/icons.h"
#include "widgets/messageservice.h"

#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QPushButton>
#include <QHideEvent>
#include <QShowEvent>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

using namespace core::stats;

namespace {

// The one warning `fail` shows, whether a query threw or the tables could not be made.
const QString kBadQuery = QStringLiteral("Неверный запрос");

// Clamped into the spin boxes' own range, so it is always a value they accept; a system year past
// `kLastYear` gives `kLastYear`.
int currentYear() { return std::clamp(QDate::currentDate().year(), kFirstYear, kLastYear); }

}  // namespace

TfmInformation::TfmInformation(AppContext& context, QWidget* parent) : QDialog(parent), context_(context)
{
    setObjectName(QStringLiteral("fmInformation"));
    setWindowTitle(QStringLiteral("Статистика"));

    // Must exist before the first `addTool`, which parents each button to `ToolBar1` and adds it
    // there.
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize(QSize(24, 24));
    addTool("tbtnMinYearDate", QStringLiteral("Наименьший год"), widgets::commandIcon(QStringLiteral("first")),
            &TfmInformation::tbtnMinYearDateClick);
    addTool("tbtnMaxYearDate", QStringLiteral("Наибольший год"), widgets::commandIcon(QStringLiteral("last")),
            &TfmInformation::tbtnMaxYearDateClick);
    addTool("tbtnRefresh", QStringLiteral("Все годы"), charticons::textIcon(QStringLiteral("Все")),
            &TfmInformation::tbtnRefreshClick);
    addTool("tbtnYearPlus", QStringLiteral("Увеличить годы"), charticons::textIcon(QStringLiteral("+1")),
            &TfmInformation::tbtnYearPlusClick);
    addTool("tbtnYearMinus", QStringLiteral("Уменьшить годы"), charticons::textIcon(QStringLiteral("−1")),
            &TfmInformation::tbtnYearMinusClick);
    ToolBar1->addSeparator();
    addTool("tbtnVisits", QStringLiteral("Визиты"), widgets::commandIcon(QStringLiteral("statistics")),
            &TfmInformation::tbtnVisitsClick);
    ToolBar1->addSeparator();
    // No slot is passed, so `addTool` connects nothing and the button is wired to `accept` here.
    QToolButton* exit = addTool("tbtnExit", QStringLiteral("Выход"), widgets::commandIcon(QStringLiteral("exit")), nullptr);
    connect(exit, &QToolButton::clicked, this, &QDialog::accept);

    // The range is set before the value: with the spin box's initial range a year would be clamped
    // on `setValue`.
    const auto yearField = [this](const char* name, int value) {
        auto* spin = new QSpinBox(this);
        spin->setObjectName(QString::fromLatin1(name));
        spin->setRange(kFirstYear, kLastYear);
        spin->setValue(value);
        return spin;
    };
    // The lower year starts at the first allowed year; `FormShow` later resets only the upper one.
    seYearMin = yearField("seYearMin", kFirstYear);
    seYearMax = yearField("seYearMax", currentYear());
    bbtnSort = new QPushButton(QStringLiteral("Фильтр"), this);
    bbtnSort->setObjectName(QStringLiteral("bbtnSort"));
    connect(bbtnSort, &QPushButton::clicked, this, &TfmInformation::bbtnSortClick);
    auto* years = new QHBoxLayout;
    years->addWidget(new QLabel(QStringLiteral("Годы:"), this));
    years->addWidget(seYearMin);
    years->addWidget(new QLabel(QStringLiteral("–"), this));
    years->addWidget(seYearMax);
    years->addWidget(bbtnSort);
    years->addStretch(1);

    // Created in the order 1, 3, 2 but placed by the grid below: 1 and 3 side by side on top, 2
    // across the bottom row.
    ValueListEditor1 = addTable("ValueListEditor1");
    ValueListEditor3 = addTable("ValueListEditor3");
    ValueListEditor2 = addTable("ValueListEditor2");
    auto* tables = new QGridLayout;
    tables->addWidget(ValueListEditor1, 0, 0);
    tables->addWidget(ValueListEditor3, 0, 1);
    tables->addWidget(ValueListEditor2, 1, 0, 1, 2);
    // The top row takes 9 of the 14 stretch parts, the bottom row the other 5.
    tables->setRowStretch(0, 9);
    tables->setRowStretch(1, 5);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ToolBar1);
    layout->addLayout(years);
    layout->addLayout(tables, 1);
    resize(760, 600);
}

// Button text equals the tooltip, so it reads the same wherever the toolbar shows text; a null
// `slot` leaves the connection to the caller.
QToolButton* TfmInformation::addTool(const char* name, const QString& hint, const QIcon& icon,
                                     void (TfmInformation::*slot)())
{
    auto* button = new QToolButton(ToolBar1);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setText(hint);
    button->setIcon(icon);
    button->setAutoRaise(true);
    ToolBar1->addWidget(button);
    if (slot)
        connect(button, &QToolButton::clicked, this, slot);
    return button;
}

QTableWidget* TfmInformation::addTable(const char* name)
{
    // Starts with no rows; `fillTable` sets the row count on each computation.
    auto* table = new QTableWidget(0, 2, this);
    table->setObjectName(QString::fromLatin1(name));
    table->setHorizontalHeaderLabels({QStringLiteral("Показатель"), QStringLiteral("Значение")});
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(24);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    return table;
}

// Setting the row count first drops rows left over from a longer earlier result; column 0 holds
// the label, column 1 the right-aligned value.
void TfmInformation::fillTable(QTableWidget* table, const Rows& rows)
{
    table->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        table->setItem(i, 0, new QTableWidgetItem(rows.at(i).first));
        auto* value = new QTableWidgetItem(rows.at(i).second);
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table->setItem(i, 1, value);
    }
}

// Every programmatic showing recomputes the tables from scratch.
void TfmInformation::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())  // not again when restored from minimised
        FormShow();
}

void TfmInformation::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())  // closed, not minimised: the next showing starts afresh
        failed_ = false;
}

// `fst` back to 0 makes the next computation use the real first and last entry dates; the lower
// year keeps its value between showings.
void TfmInformation::FormShow()
{
    fst = 0;
    seYearMax->setValue(currentYear());
    computeTables();
}

// Empty when either size is unknown: the documents usage failed, or the connection's path does not
// name an existing file.
std::optional<StorageUsage> TfmInformation::storageUsage() const
{
    std::optional<StorageUsage> usage = documentsUsage(context_.settings->DocCatalog);
    if (!usage)
        return std::nullopt;
    const QFileInfo database(context_.dm->myFDConnection1.path());
    if (!database.isFile())
        return std::nullopt;
    usage->databaseBytes = database.size();
    return usage;
}

bool TfmInformation::computeTables()
{
    // Until the closing queued by a failure has run, a further request (a second show, "Фильтр"
    // pressed with the Enter that dismissed the warning) would only repeat the same warning.
    if (failed_)
        return false;
    // The lower field is rewritten to the first year `filterRange` settles on, so it shows the
    // range actually counted.
    const YearRange years = filterRange(seYearMin->value(), seYearMax->value());
    seYearMin->setValue(years.first);
    try {
        // Any query below may throw `data::DbError`; the handler at the end turns it into a
        // failure.
        const PracticeStatistics query(context_.dm->myFDConnection1);
        // Right after showing, the real first and last entry dates; later the chosen bounds.
        const auto [first, last] = fst == 0 ? query.entryDates()
                                            : QPair<QString, QString>{yearStart(years.first), yearEnd(years.last)};
        // Counted after the dates are chosen, so only the first computation after a showing uses
        // `entryDates`.
        ++fst;
        // The same town goes to the counts and to the tables' labels.
        const QString town = homeTown(context_.settings->City);
        const PracticeCounts counts = query.count(years, town);
        const std::optional<StorageUsage> storage = storageUsage();
        // A missing storage size and a failed `statisticsTables` both end in `fail`.
        const std::optional<StatisticsTables> tables =
            storage ? statisticsTables(counts, town, first, last, *storage, QLocale()) : std::nullopt;
        if (!tables) {
            fail();
            return false;
        }
        fillTable(ValueListEditor1, tables->practice);
        fillTable(ValueListEditor3, tables->ages);
        fillTable(ValueListEditor2, tables->period);
        return true;
    } catch (const data::DbError&) {
        fail();
        return false;
    }
}

// The flag is set before the warning so that any `computeTables` reached before the queued
// `reject` runs returns at once.
void TfmInformation::fail()
{
    failed_ = true;
    context_.messages->warning(kBadQuery);
    // Queued: the failure may come while the window is still being shown.
    QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

// Collapses the range onto the lower year; the tables change only on "Фильтр" or a new showing.
void TfmInformation::tbtnMinYearDateClick() { seYearMax->setValue(seYearMin->value()); }

// Collapses the range onto the upper year.
void TfmInformation::tbtnMaxYearDateClick() { seYearMin->setValue(seYearMax->value()); }

// Widens the range to every allowed year up to now, without recomputing.
void TfmInformation::tbtnRefreshClick()
{
    seYearMin->setValue(kFirstYear);
    seYearMax->setValue(currentYear());
}

// Each spin box clamps at its range end, so at `kLastYear` the upper year stays while the lower
// one still moves and the range narrows.
void TfmInformation::tbtnYearPlusClick()
{
    seYearMin->setValue(seYearMin->value() + 1);
    seYearMax->setValue(seYearMax->value() + 1);
}

void TfmInformation::tbtnYearMinusClick()
{
    seYearMin->setValue(seYearMin->value() - 1);
    seYearMax->setValue(seYearMax->value() - 1);
}

// The result is dropped: on failure `fail` has already warned and queued the closing.
void TfmInformation::bbtnSortClick() { computeTables(); }

// One category label and one value of each series per year, in the order of `visits`, so both bar
// sets line up with their years.
void TfmInformation::fillVisitsChart(TfmCombGraph& graph, const QList<core::stats::YearVisits>& visits)
{
    graph.setWindowTitle(QStringLiteral("Консультативная активность"));
    // Two kinds of bars side by side: the legend says which is which.
    graph.Chart1->legend()->show();
    QStringList labels;
    QVector<double> patients;
    QVector<double> consultations;
    for (const YearVisits& y : visits) {
        labels << QString::number(y.year);
        patients << double(y.newPatients);
        consultations << double(y.consultations);
    }
    graph.setCategories(labels);
    graph.addBarSeries(QStringLiteral("Новые пациенты"), patients, QColor(47, 79, 79));
    graph.addBarSeries(QStringLiteral("Консультации"), consultations, QColor(102, 153, 153));

    QCategoryAxis* x = graph.axisX();
    x->setTitleText(QStringLiteral("Год"));
    // Vertical year labels keep a long range of years readable along the axis.
    x->setLabelsAngle(-90);
    graph.setAxisFontSize(Qt::Horizontal, 8);
    x->setMinorTickCount(1);
    graph.axisY()->setTitleText(QStringLiteral("Число пациентов, консультаций"));
    graph.chartView()->setGrid(false, false);

    // No mean gives the text "нет данных" instead of a number.
    const std::optional<double> mean = meanNewPatientsPerYear(visits);
    graph.lblStat->setText(QStringLiteral("Новых пациентов в год в среднем: ")
                           + (mean ? core::graph::meanText(*mean) : QStringLiteral("нет данных")));
}

// Reads the fields as they are, without `filterRange`; a reversed range is refused with a warning
// instead of drawing an empty chart.
void TfmInformation::tbtnVisitsClick()
{
    const int first = seYearMin->value();
    const int last = seYearMax->value();
    if (first > last) {
        context_.messages->warning(
            QStringLiteral("Первый год (%1) позже последнего (%2): лет для диаграммы нет.").arg(first).arg(last));
        return;
    }
    QList<YearVisits> visits;
    try {
        visits = PracticeStatistics(context_.dm->myFDConnection1).visits(first, last);
    } catch (const data::DbError& e) {
        // Unlike `computeTables`, a query error here shows the error's own message and leaves the
        // window open.
        context_.messages->warning(e.message());
        return;
    }

    // The chart dialog lives on the stack and runs modally until closed.
    TfmCombGraph graph(*context_.messages, *context_.files, this);
    fillVisitsChart(graph, visits);
    graph.st = QDir(context_.settings->ReportCatalog).filePath(QStringLiteral("visits.jpg"));
    graph.setClientSize(900, 600);
    graph.exec();
}
