/*
 * Answers the statistics window's counting questions with SQL built from a `Source` that names a
 * table, its count expression, its date-range test, its year key, its within-its-year test and its
 * per-row weight. A `Source` is made for either raw table (`fmain` patients, `fdata` diary
 * records) or for a summary table. `count` decides once whether the summary is used, and without
 * it, whether the patient query scans the table or goes through the entry-date index. `bindYears`
 * binds the same four year parameters to every statement, whichever of them its text uses. Each
 * query returns aggregates only.
 */
#include "graphs/practicestatistics.h"

#include "data/connection.h"
#include "data/statisticssummary.h"

#include <QHash>
#include <QStringList>

using namespace core::stats;

namespace {

// A numeric age only: an empty text would otherwise count as 0 in the mean and as the
// largest value in max().
const QString kAge = QStringLiteral("(case when typeof(age) in ('integer','real') then age end)");

// In-person and online consultations together; `count` also counts the online ones on their own.
const QString kConsultationKinds = QStringLiteral("type1 in ('advice','adviceonline')");

// Where the counts come from: the rows themselves or their summary. `weight` is the number
// of rows one row of `name` stands for.
struct Source {
    QString name;
    // The aggregate that yields the count: `count(*)` over rows, or the sum of their weights in
    // the summary.
    QString count;
    // The test that keeps rows of the requested years, written against `:d1`/`:d2` for the raw
    // tables.
    QString range;
    // The text expression whose value groups rows by year in `perYearSql`.
    QString year;
    QString inItsYear;  // a date that does not lie within its own year counts for no year
    QString weight;
};

// A summary row counts as `n` rows, so counts are sums of `n`; `coalesce` turns the sum over no
// rows into 0.
Source summaryOf(const QString& name)
{
    return {name, QStringLiteral("coalesce(sum(n), 0)"), data::statsummary::withinYears(), data::statsummary::yearOfRow(),
            data::statsummary::withinItsYear(), QStringLiteral("n")};
}

// Compares the date text with the first and last day of the year taken from its own first four
// characters; "2021-05-10" passes, "2021-13-05" fails as it sorts after "2021-12-31".
QString withinItsYear(const QString& date)
{
    return QStringLiteral("%1 >= substr(%1, 1, 4) || '-01-01' and %1 <= substr(%1, 1, 4) || '-12-31'").arg(date);
}

// `scan`: read the table from end to end instead of through the entry-date index; for a range
// holding most patients that is far quicker than looking every row up by the index.
Source patientRows(bool scan)
{
    // A unary `+` on the column keeps SQLite from using the index for that term, which forces the
    // scan.
    const QString date = scan ? QStringLiteral("+data_input") : QStringLiteral("data_input");
    // Raw rows each stand for one row, so the weight is the constant 1.
    return {QStringLiteral("fmain"), QStringLiteral("count(*)"), QStringLiteral("%1 >= :d1 and %1 <= :d2").arg(date),
            QStringLiteral("substr(data_input, 1, 4)"), withinItsYear(QStringLiteral("data_input")), QStringLiteral("1")};
}

Source recordRows()
{
    return {QStringLiteral("fdata"), QStringLiteral("count(*)"), QStringLiteral("dateinvest >= :d1 and dateinvest <= :d2"),
            QStringLiteral("substr(dateinvest, 1, 4)"), withinItsYear(QStringLiteral("dateinvest")), QStringLiteral("1")};
}

// A missing bound adds no term; `from` 18 and `below` 60 give "a >= 18 and a < 60".
QString withinAges(std::optional<int> from, std::optional<int> below)
{
    QStringList parts;
    if (from)
        parts << QStringLiteral("a >= %1").arg(*from);
    if (below)
        parts << QStringLiteral("a < %1").arg(*below);
    return parts.join(QStringLiteral(" and "));
}

// A condition is 1 or 0 per row, so the sum of `n` times it counts the rows meeting it; a NULL
// result (row without an age) is skipped by `sum`.
QString weighted(const QString& condition) { return QStringLiteral("coalesce(sum(n * (%1)), 0)").arg(condition); }

// The inner select exposes `sex`, `city`, the numeric age `a` and the weight `n`; the outer
// columns come back by position in `count`: 0 all, 1 men, 2 town, 3 working, 4 mean, 5 min, 6 max,
// then one per age band, so their order must stay as listed.
QString patientAggregateSql(const Source& patients)
{
    QStringList working;
    // One term per working-age entry, each with its own `:sexN` parameter, joined by `or`.
    for (int i = 0; i < workingAges().size(); ++i) {
        const WorkingAge& w = workingAges().at(i);
        working << QStringLiteral("(sex = :sex%1 and %2)").arg(i).arg(withinAges(w.from, w.below));
    }
    QStringList columns = {
        QStringLiteral("coalesce(sum(n), 0)"),
        weighted(QStringLiteral("sex = :male")),
        weighted(QStringLiteral("city = :town")),
        weighted(working.join(QStringLiteral(" or "))),
        // What avg(a) gives over the rows: their sum divided by how many have an age.
        QStringLiteral("sum(n * a) * 1.0 / sum(case when a is not null then n end)"),
        QStringLiteral("min(a)"),
        QStringLiteral("max(a)"),
    };
    for (const AgeBand& band : ageBands())
        columns << weighted(withinAges(band.from, band.below));
    return QStringLiteral("select ") + columns.join(QStringLiteral(", ")) +
           QStringLiteral(" from (select sex, city, %1 as a, %2 as n from %3 where %4)")
               .arg(kAge, patients.weight, patients.name, patients.range);
}

QString countSql(const Source& source, const QString& kinds = {})
{
    // The extra kinds come first and the range is put in parentheses, so an `or` inside the range
    // cannot escape it.
    const QString condition = kinds.isEmpty() ? source.range : QStringLiteral("%1 and (%2)").arg(kinds, source.range);
    return QStringLiteral("select %1 from %2 where %3").arg(source.count, source.name, condition);
}

// Grouped by the year the dates start with, each year's count as that year's own range gives it.
QString perYearSql(const Source& source, const QString& kinds = {})
{
    // Rows whose date falls outside its own year are dropped, so every group key is a year the row
    // really lies in.
    QString condition = QStringLiteral("(%1) and (%2)").arg(source.range, source.inItsYear);
    if (!kinds.isEmpty())
        condition = QStringLiteral("%1 and %2").arg(kinds, condition);
    return QStringLiteral("select %1, %2 from %3 where %4 group by 1").arg(source.year, source.count, source.name, condition);
}

void bindYears(data::Statement& st, const YearRange& years)
{
    st.bind(QStringLiteral(":d1"), yearStart(years.first));
    st.bind(QStringLiteral(":d2"), yearEnd(years.last));
    st.bind(QStringLiteral(":y1"), QString::number(years.first));
    st.bind(QStringLiteral(":y2"), QString::number(years.last));
}

qint64 countOf(const data::Connection& connection, const QString& sql, const YearRange& years)
{
    data::Statement st(connection, sql);
    bindYears(st, years);
    // No result row counts as 0.
    return st.step() ? st.columnInt64(0) : 0;
}

// With the summary no probing is needed; otherwise two cheap counts choose the access path.
Source patientSource(const data::Connection& connection, const YearRange& years, bool summary)
{
    if (summary)
        return summaryOf(data::statsummary::kPatients);
    // Both counts come from the index alone.
    const qint64 inRange = countOf(connection, countSql(patientRows(false)), years);
    const qint64 all = countOf(connection, QStringLiteral("select count(*) from fmain"), years);
    // Scans when more than a quarter of all patients fall in the range: 300 of 1000 gives 1200 >
    // 1000, a scan; 200 of 1000 uses the index.
    return patientRows(inRange * 4 > all);
}

// The summary compares years as four-digit text.
bool fourDigits(const YearRange& years) { return years.first >= 1000 && years.last <= 9999; }

}  // namespace

// Both conditions are needed: four-digit years and a summary the connection reports ready.
bool PracticeStatistics::summaryReady(const YearRange& years) const
{
    return fourDigits(years) && data::statsummary::isReady(connection_.handle());
}

PracticeCounts PracticeStatistics::count(const YearRange& years, const QString& town) const
{
    // Chosen once, so the patient and the record counts come from the same source.
    const bool summary = summaryReady(years);
    PracticeCounts c;
    {
        data::Statement st(connection_, patientAggregateSql(patientSource(connection_, years, summary)));
        bindYears(st, years);
        st.bind(QStringLiteral(":male"), kMale);
        st.bind(QStringLiteral(":town"), town);
        for (int i = 0; i < workingAges().size(); ++i)
            st.bind(QStringLiteral(":sex%1").arg(i), workingAges().at(i).sex);
        if (st.step()) {
            c.patients = st.columnInt64(0);
            c.men = st.columnInt64(1);
            // An empty town always counts 0, whatever the query returned for that column.
            c.town = town.isEmpty() ? 0 : st.columnInt64(2);
            c.working = st.columnInt64(3);
            // The mean stays unset when no counted patient has a numeric age, since the SQL
            // division then yields NULL.
            if (!st.column(4).isNull())
                c.meanAge = st.column(4).toDouble();
            c.minAge = st.columnInt64(5);
            c.maxAge = st.columnInt64(6);
            for (int i = 0; i < kAgeBandCount; ++i)
                c.bands[size_t(i)] = st.columnInt64(7 + i);
        }
    }
    // The three record counts share one source and differ only in the kinds added to the range.
    const Source records = summary ? summaryOf(data::statsummary::kRecords) : recordRows();
    c.records = countOf(connection_, countSql(records), years);
    c.consultations = countOf(connection_, countSql(records, kConsultationKinds), years);
    c.online = countOf(connection_, countSql(records, QStringLiteral("type1 = 'adviceonline'")), years);
    return c;
}

QPair<QString, QString> PracticeStatistics::entryDates() const
{
    data::Statement st(connection_, QStringLiteral("select min(data_input), max(data_input) from fmain"));
    if (!st.step())
        return {};
    return {st.column(0).toString(), st.column(1).toString()};
}

QList<YearVisits> PracticeStatistics::visits(int first, int last) const
{
    QList<YearVisits> result;
    if (first > last)
        return result;
    const YearRange years{first, last};
    // Each result row gives a year key, parsed from the group's text, and its count.
    const auto perYear = [&](const QString& sql) {
        QHash<int, qint64> counts;
        data::Statement st(connection_, sql);
        bindYears(st, years);
        while (st.step())
            counts.insert(st.column(0).toString().toInt(), st.columnInt64(1));
        return counts;
    };
    const bool summary = summaryReady(years);
    const QHash<int, qint64> patients =
        perYear(perYearSql(summary ? summaryOf(data::statsummary::kPatients) : patientRows(false)));
    const QHash<int, qint64> consultations =
        perYear(perYearSql(summary ? summaryOf(data::statsummary::kRecords) : recordRows(), kConsultationKinds));
    // Years absent from a query's result take 0 from `QHash::value`, so every year from `first` to
    // `last` is present.
    for (int year = first; year <= last; ++year)
        result.append({year, patients.value(year), consultations.value(year)});
    return result;
}
