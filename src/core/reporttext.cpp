/*
 * Builds pieces of printed report text and report file names from typed values under a given
 * locale. reportBaseName passes its whole result through safeFileNamePart, so the locale's date
 * format cannot put illegal characters into a file name. bmiText parses typed numbers leniently
 * and trims the formatted index.
 */
#include "core/reporttext.h"

#include "core/patientrules.h"

#include <cmath>

namespace core {

QString safeFileNamePart(const QString& text)
{
    QString out = text;
    // Each character is replaced one for one, so the length stays the same.
    for (QChar& c : out)
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = u'_';
    return out;
}

QString reportBaseName(const QString& fam, const QDate& today, const QTime& now, int cnt, const QLocale& locale)
{
    // A short date that uses "/" gets "_" in its place; the time uses "-" rather than ":" for the
    // same reason.
    return safeFileNamePart(fam + u' ' + locale.toString(today, QLocale::ShortFormat) + u' ' +
                            now.toString(QStringLiteral("hh-mm")) + u' ' + QString::number(cnt));
}

QString addressLine(const QString& city, const QString& adress)
{
    QStringList parts;
    for (const QString& part : {city.trimmed(), adress.trimmed()})
        if (!part.isEmpty())
            parts << part;
    return parts.join(QStringLiteral(", "));
}

std::optional<QString> bmiText(const QString& weight, const QString& height, const QLocale& locale)
{
    auto number = [&](const QString& text) -> std::optional<double> {
        QString t = text.trimmed();
        bool ok = false;
        double v = locale.toDouble(t, &ok);
        if (!ok)
            v = t.replace(u',', u'.').toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return std::nullopt;
        return v;
    };
    const auto w = number(weight), h = number(height);
    if (!w || !h || *h <= 0)
        return std::nullopt;
    const double bmi = roundedBmi(*w, *h);
    if (!std::isfinite(bmi))
        return std::nullopt;
    QString s = locale.toString(bmi, 'f', 2);
    // Group separators would split a large index, e.g. "1 234,50".
    s.remove(locale.groupSeparator());
    const QString point = locale.decimalPoint();
    // Trailing zeros go only after a decimal point: "24.50" gives "24.5" and "25.00" gives "25".
    if (s.contains(point)) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(point))
            s.chop(point.size());
    }
    return s;
}

QString reportDateTimeLine(const QDateTime& moment, const QLocale& locale)
{
    return locale.toString(moment.date(), QLocale::ShortFormat) + QStringLiteral("  ") +
           moment.time().toString(QStringLiteral("hh:mm"));
}

}  // namespace core
