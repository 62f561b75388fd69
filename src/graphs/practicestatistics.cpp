#include "graphs/practicestatistics.h"

#include "data/connection.h"

#include <QHash>
#include <QStringList>

using namespace core::stats;

namespace {

// A numeric age only: an empty text would otherwise count as 0 in the mean and as the
// largest value in max().
const QString kAge = QStringLiteral("(case when typeof(age) in ('integer','real') then age end)");

const QString kPatientsInRange = QStringLiteral(" from fmain where data_input >= :d1 and data_input <= :d2");
const QString kRecordsInRange = QStringLiteral(" dateinvest >= :d1 and dateinvest <= :d2");
const QString kConsultationKinds = QStringLiteral("type1 in ('advice','adviceonline')");

QString withinAges(std::optional<int> from, std::optional<int> below)
{
    QStringList parts;
    if (from)
        parts << QStringLiteral("a >= %1").arg(*from);
    if (below)
        parts << QStringLiteral("a < %1").arg(*below);
    return parts.join(QStringLiteral(" and "));
}

// `scan`: read the table from end to end instead of through the entry-date index; for a range
// holding most patients that is far quicker than looking every row up by the index.
QString patientAggregateSql(bool scan)
{
    QStringList working;
    for (int i = 0; i < workingAges().size(); ++i) {
        const WorkingAge& w = workingAges().at(i);
        working << QStringLiteral("(sex = :sex%1 and %2)").arg(i).arg(withinAges(w.from, w.below));
    }
    QStringList columns = {
        QStringLiteral("count(*)"),
        QStringLiteral("coalesce(sum(sex = :male), 0)"),
        QStringLiteral("coalesce(sum(city = :town), 0)"),
        QStringLiteral("coalesce(sum(%1), 0)").arg(working.join(QStringLiteral(" or "))),
        QStringLiteral("avg(a)"),
        QStringLiteral("min(a)"),
        QStringLiteral("max(a)"),
    };
    for (const AgeBand& band : ageBands())
        columns << QStringLiteral("coalesce(sum(%1), 0)").arg(withinAges(band.from, band.below));
    QString range = kPatientsInRange;
    if (scan)
        range.replace(QStringLiteral("data_input"), QStringLiteral("+data_input"));
    return QStringLiteral("select ") + columns.join(QStringLiteral(", ")) +
           QStringLiteral(" from (select sex, city, %1 as a%2)").arg(kAge, range);
}

void bindYears(data::Statement& st, const YearRange& years)
{
    st.bind(QStringLiteral(":d1"), yearStart(years.first));
    st.bind(QStringLiteral(":d2"), yearEnd(years.last));
}

}  // namespace

qint64 PracticeStatistics::countOf(const QString& sql, const YearRange& years) const
{
    data::Statement st(connection_, sql);
    bindYears(st, years);
    return st.step() ? st.columnInt64(0) : 0;
}

PracticeCounts PracticeStatistics::count(const YearRange& years, const QString& town) const
{
    PracticeCounts c;
    {
        // Both counts come from the index alone.
        const qint64 inRange = countOf(QStringLiteral("select count(*)") + kPatientsInRange, years);
        const qint64 all = countOf(QStringLiteral("select count(*) from fmain"), years);
        data::Statement st(connection_, patientAggregateSql(inRange * 4 > all));
        bindYears(st, years);
        st.bind(QStringLiteral(":male"), kMale);
        st.bind(QStringLiteral(":town"), town);
        for (int i = 0; i < workingAges().size(); ++i)
            st.bind(QStringLiteral(":sex%1").arg(i), workingAges().at(i).sex);
        if (st.step()) {
            c.patients = st.columnInt64(0);
            c.men = st.columnInt64(1);
            c.town = town.isEmpty() ? 0 : st.columnInt64(2);
            c.working = st.columnInt64(3);
            if (!st.column(4).isNull())
                c.meanAge = st.column(4).toDouble();
            c.minAge = st.columnInt64(5);
            c.maxAge = st.columnInt64(6);
            for (int i = 0; i < kAgeBandCount; ++i)
                c.bands[size_t(i)] = st.columnInt64(7 + i);
        }
    }
    c.records = countOf(QStringLiteral("select count(*) from fdata where") + kRecordsInRange, years);
    c.consultations = countOf(
        QStringLiteral("select count(*) from fdata where %1 and").arg(kConsultationKinds) + kRecordsInRange, years);
    c.online = countOf(QStringLiteral("select count(*) from fdata where type1 = 'adviceonline' and") + kRecordsInRange,
                       years);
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
    const auto perYear = [&](const QString& sql) {
        QHash<int, qint64> counts;
        data::Statement st(connection_, sql);
        bindYears(st, years);
        while (st.step())
            counts.insert(st.column(0).toString().toInt(), st.columnInt64(1));
        return counts;
    };
    const QHash<int, qint64> patients =
        perYear(QStringLiteral("select substr(data_input, 1, 4), count(*)") + kPatientsInRange + QStringLiteral(" group by 1"));
    const QHash<int, qint64> consultations =
        perYear(QStringLiteral("select substr(dateinvest, 1, 4), count(*) from fdata where %1 and").arg(kConsultationKinds) +
                kRecordsInRange + QStringLiteral(" group by 1"));
    for (int year = first; year <= last; ++year)
        result.append({year, patients.value(year), consultations.value(year)});
    return result;
}
