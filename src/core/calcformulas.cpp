/*
 * Turns calculator field texts into numbers, runs the clinical formulas on them and renders each
 * result as label text plus a coloured verdict. Input goes through readDecimal or readWhole, then
 * a formula, then formatFixed or roundHalfEven; both of those first reduce a double to the 15
 * significant decimal digits that significantDigits extracts, so rounding acts on the decimal the
 * value stands for. The verdict functions pick a text and a Colour by fixed thresholds, and rgbOf
 * and textRgbOf map that Colour to display values. No state is shared: each function works from
 * its arguments alone, apart from the locales the number reader and writer use.
 */
#include "core/calcformulas.h"

#include "core/textutil.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace core::calc {

namespace {

// |value| as 15 significant decimal digits: value = d0.d1d2…d14 × 10^exponent.
// Fifteen digits are what a double carries reliably; the noise beyond them is dropped so that
// a product such as 100 × 0.0555 rounds as the 5.55 it stands for.
struct Digits {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

Digits significantDigits(double value)
{
    char buffer[64];
    // Precision 14 in scientific form gives one digit before the point and fourteen after, fifteen
    // in all. The absolute value is written, so no sign ever enters the text.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, 14).ptr;
    const std::string text(buffer, end);  // "5.55000000000000e+00"
    const auto e = text.find('e');
    Digits result;
    // signbit rather than a comparison with zero, so -0.0 also counts as negative; formatFixed
    // drops the minus again when every shown digit is zero.
    result.negative = std::signbit(value);
    // Joins the leading digit and the fourteen after the point, skipping the point:
    // "5.55000000000000e+00" gives "555000000000000" with exponent 0, and zero gives fifteen zeros
    // with exponent 0.
    result.digits = text.substr(0, 1) + text.substr(2, e - 2);
    result.exponent = std::stoi(text.substr(e + 1));
    return result;
}

// Adds one to a string of decimal digits ("199" -> "200", "99" -> "100").
std::string incremented(std::string digits)
{
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return digits;
        }
        *it = '0';
    }
    // Only an all-nines input gets here, and the result is one digit longer; exponentForm relies
    // on that growth to detect the carry.
    return '1' + digits;
}

// The first `keep` digits, rounded half up by the digit that follows them; no digits kept
// reads as 0 or, when the first dropped digit is 5 or more, as 1.
std::string roundedPrefix(const std::string& digits, int keep)
{
    // A negative keep means the value lies wholly below the first kept place, even below the
    // rounding digit, so it reads as 0.
    if (keep < 0)
        return "0";
    const auto size = static_cast<int>(digits.size());
    // Asking for more than the fifteen digits pads with zeros, as for 1e20 at 0 decimals. Example:
    // digits "555000000000000" with keep 2 gives "55", and the next digit 5 rounds it to "56".
    std::string kept = keep <= size ? digits.substr(0, keep) : digits + std::string(keep - size, '0');
    const bool up = keep < size && digits[keep] >= '5';
    if (kept.empty())
        kept = "0";
    return up ? incremented(kept) : kept;
}

std::string withoutLeadingZeros(const std::string& digits)
{
    const auto first = digits.find_first_not_of('0');
    // All zeros give "0", so formatFixed always has at least one digit to work with.
    return first == std::string::npos ? "0" : digits.substr(first);
}

QString exponentForm(const Digits& value, int precision, const QString& decimalPoint)
{
    std::string mantissa = roundedPrefix(value.digits, precision);
    int exponent = value.exponent;
    // With precision 3, digits "999…" round to "1000"; the trailing zero is dropped and the
    // exponent raised, so 9.999E+2 becomes 1.00E+3.
    if (static_cast<int>(mantissa.size()) > precision) {  // 9.99… rounded up to 10.0…
        mantissa.pop_back();
        ++exponent;
    }
    QString text = value.negative ? QStringLiteral("-") : QString();
    text += QChar(mantissa[0]);
    if (mantissa.size() > 1)
        text += decimalPoint + QString::fromStdString(mantissa.substr(1));
    // The exponent always has a sign and no leading zeros, as in E+7 or E-3.
    text += QStringLiteral("E") + (exponent < 0 ? u'-' : u'+') + QString::number(std::abs(exponent));
    return text;
}

// The verdict texts are Cyrillic UTF-8 literals, hence fromUtf8.
Verdict verdict(const char* text, Colour colour) { return {QString::fromUtf8(text), colour}; }

}  // namespace

Rgb rgbOf(Colour colour)
{
    switch (colour) {
    case Colour::Red: return {255, 0, 0};
    case Colour::Maroon: return {128, 0, 0};
    case Colour::Orange: return {255, 165, 0};
    case Colour::Yellow: return {255, 255, 0};
    case Colour::Olive: return {128, 128, 0};
    case Colour::Green: return {0, 128, 0};
    }
    // Only a value outside the six enumerators gets here; it is shown black.
    return {0, 0, 0};
}

Rgb textRgbOf(Colour colour)
{
    switch (colour) {
    case Colour::Red: return {180, 0, 0};
    case Colour::Maroon: return {128, 0, 0};
    case Colour::Orange: return {168, 64, 0};
    case Colour::Yellow: return {128, 84, 0};
    case Colour::Olive: return {100, 100, 0};
    case Colour::Green: return {0, 110, 0};
    }
    return {0, 0, 0};
}

std::optional<double> readDecimal(const QString& text)
{
    // Both separators are accepted whatever the locale: the point becomes a comma, the comma
    // is read as the decimal separator.
    const QString commas = core::ReplaceChar(text, u'.', u',');
    // The Russian locale takes the comma as the decimal separator. RejectGroupSeparator makes a
    // text with group separators fail, and "1,000" or "1.000" both read as 1. Two separators, as
    // in "1.2,3", fail.
    QLocale reader(QLocale::Russian, QLocale::Russia);
    reader.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = reader.toDouble(commas.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString decimalError(const QString& fieldText)
{
    return QStringLiteral("«%1» не является числом. Введите число, например 120 или 36,6.")
        .arg(core::ReplaceChar(fieldText, u'.', u','));
}

std::optional<int> readWhole(const QString& text, int min, int max)
{
    const std::optional<double> value = readDecimal(text);
    if (!value)
        return std::nullopt;
    // Clamped before rounding, so a huge value cannot overflow the conversion.
    return int(std::lround(std::clamp(*value, double(min), double(max))));
}

QString wholeError(const QString& fieldText, int kept)
{
    const QString typed = fieldText.trimmed();
    // A text of blanks only counts as empty, because it is trimmed first.
    if (typed.isEmpty())
        return QStringLiteral("Поле пусто. Оставлено прежнее значение: %1.").arg(kept);
    return QStringLiteral("«%1» — не число. Оставлено прежнее значение: %2.").arg(typed).arg(kept);
}

QString formatFixed(double value, int precision, int digits, const QLocale& locale)
{
    // Infinity and NaN get the locale's own text.
    if (!std::isfinite(value))
        return locale.toString(value);
    const Digits decimal = significantDigits(value);
    const QString point = locale.decimalPoint();
    // The value in units of 10^-digits, rounded.
    std::string units = withoutLeadingZeros(roundedPrefix(decimal.digits, decimal.exponent + 1 + digits));
    if (static_cast<int>(units.size()) <= digits)
        units.insert(0, digits + 1 - units.size(), '0');
    const std::string whole = units.substr(0, units.size() - digits);
    // An integer part wider than precision switches to exponent form, with precision significant
    // digits.
    if (static_cast<int>(whole.size()) > precision)
        return exponentForm(decimal, precision, point);
    // Keeping the minus only when a digit is non-zero makes -0.04 at one decimal print as 0.0, not
    // -0.0.
    const bool zero = units.find_first_not_of('0') == std::string::npos;
    QString text = decimal.negative && !zero ? QStringLiteral("-") : QString();
    text += QString::fromStdString(whole);
    if (digits > 0)
        text += point + QString::fromStdString(units.substr(whole.size()));
    return text;
}

long long roundHalfEven(double value)
{
    const Digits decimal = significantDigits(value);
    // Rebuilds the double from the fifteen digits, dropping the binary noise beyond them, so a
    // product stored just below x.5 that stands for x.5 is treated as the tie.
    const double clean = std::strtod((decimal.digits.substr(0, 1) + '.' + decimal.digits.substr(1) + 'e'
                                      + std::to_string(decimal.exponent)).c_str(),
                                     nullptr);
    const double rounded = std::nearbyint(clean);  // the default rounding mode: ties to even
    // The magnitude is rounded and the sign put back afterwards, so ties behave symmetrically:
    // -72.5 gives -72.
    return static_cast<long long>(decimal.negative ? -rounded : rounded);
}

// ---- Body mass index ---------------------------------------------------------------------

double bodyMassIndex(int heightCm, int weightKg)
{
    const double metres = heightCm / 100.0;
    // For 170 cm and 70 kg: 1.7² = 2.89 and 70 / 2.89 ≈ 24.22, which bodyMass shows as 24.2 with
    // the locale's separator.
    return weightKg / (metres * metres);
}

double bodySurfaceMosteller(int heightCm, int weightKg)
{
    // The height and weight are multiplied as ints before the division. For 170 cm and 70 kg,
    // √(11900/3600) = √3.306 ≈ 1.818, shown as 1.82.
    return std::sqrt(heightCm * weightKg / 3600.0);
}

Verdict bodyMassClass(double bmi)
{
    // Each bound is exclusive, so a BMI of exactly 25 is overweight and exactly 18.5 is normal.
    if (bmi < 16)
        return verdict("выраженный дефицит массы", Colour::Red);
    if (bmi < 17)
        return verdict("умеренный дефицит массы", Colour::Yellow);
    if (bmi < 18.5)
        return verdict("легкий дефицит массы", Colour::Olive);
    if (bmi < 25)
        return verdict("нормальный вес", Colour::Green);
    if (bmi < 30)
        return verdict("избыточный вес (предожирение)", Colour::Yellow);
    if (bmi < 35)
        return verdict("ожирение I степени", Colour::Red);
    if (bmi < 40)
        return verdict("ожирение II степени", Colour::Red);
    return verdict("ожирение III степени", Colour::Red);
}

BodyMassResult bodyMass(int heightCm, int weightKg)
{
    const double bmi = bodyMassIndex(heightCm, weightKg);
    const double surface = bodySurfaceMosteller(heightCm, weightKg);
    // Formatted with the default locale, so the separator follows the system settings.
    return {formatFixed(bmi, 6, 1) + QStringLiteral(" кг/м2"), formatFixed(surface, 5, 2) + QStringLiteral(" м2"),
            bodyMassClass(bmi)};
}

// ---- Glomerular filtration rate ---------------------------------------------------------

namespace {

double ckdEpi(const GfrInput& in)
{
    const bool woman = in.sex == Sex::Woman;
    const double factor = woman ? 144 : 141;
    const double kappa = woman ? 61.9 : 79.6;
    const int knee = woman ? 62 : 80;
    // Creatinine is in µmol/l here. The exponent switches at the whole-number knee, not at kappa.
    // For the default input (a man of 40, creatinine 80): 80 ≤ 80 gives alpha -0.411,
    // (80/79.6)^-0.411 ≈ 0.998 and 0.993^40 ≈ 0.755, so 141 × 0.998 × 0.755 ≈ 106.
    const double alpha = in.creatinine <= knee ? (woman ? -0.329 : -0.411) : -1.209;
    return factor * std::pow(in.creatinine / kappa, alpha) * std::pow(0.993, in.age);
}

double mdrd(const GfrInput& in)
{
    // exp(k·log x) is x^k, so this is creatinine^-1.154 × age^-0.203, scaled by 32788.
    const double rate = 32788 * std::exp(-1.154 * std::log(in.creatinine)) * std::exp(-0.203 * std::log(in.age));
    return in.sex == Sex::Woman ? rate * 0.742 : rate;
}

double cockcroftGault(const GfrInput& in)
{
    const double clearance =
        (140 - in.age) * 1.228 * in.weightKg * (in.sex == Sex::Woman ? 0.85 : 1.0) / in.creatinine;
    // The Du Bois body surface. The clearance is divided by it and scaled to 1.73 m², matching the
    // unit of the other two formulas.
    const double duBois = 0.007184 * std::pow(in.heightCm, 0.725) * std::pow(in.weightKg, 0.425);
    return clearance / duBois * 1.73;
}

}  // namespace

double glomerularFiltration(const GfrInput& input)
{
    switch (input.formula) {
    case GfrFormula::CkdEpi: return ckdEpi(input);
    case GfrFormula::Mdrd: return mdrd(input);
    case GfrFormula::CockcroftGault: return cockcroftGault(input);
    }
    // A formula value outside the enum falls back to CKD-EPI.
    return ckdEpi(input);
}

Verdict gfrStage(double gfr)
{
    // The lower bounds are inclusive: exactly 60 is stage 2, while 59.9 is 3a.
    if (gfr >= 90)
        return verdict("норма / ХБП, 1 стадия", Colour::Green);
    if (gfr >= 60)
        return verdict("ХБП, 2 стадия", Colour::Olive);
    if (gfr >= 45)
        return verdict("ХБП, 3а стадия", Colour::Yellow);
    if (gfr >= 30)
        return verdict("ХБП, 3б стадия", Colour::Orange);
    if (gfr >= 15)
        return verdict("ХБП, 4 стадия", Colour::Maroon);
    return verdict("ХБП, 5 стадия", Colour::Red);
}

GfrResult gfrResult(double gfr)
{
    return {formatFixed(gfr, 6, 0) + QStringLiteral(" мл/мин/1,73 м2"), gfrStage(gfr)};
}

// ---- Unit conversions -------------------------------------------------------------------

QString creatinineText(double value, Conversion conversion)
{
    // Whole µmol/l one way, one decimal in mg/dl the other: 1.0 mg/dl × 88.4 shows as 88. The
    // trailing blank is part of the label text.
    if (conversion == Conversion::MgPerDlToSi)
        return formatFixed(value * 88.4, 3, 0) + QStringLiteral(" мкмоль/л ");
    return formatFixed(value * 0.0113, 3, 1) + QStringLiteral(" мг/дл ");
}

Verdict glucoseClass(double g, Conversion conversion)
{
    const bool mg = conversion == Conversion::SiToMgPerDl;
    // The thresholds are picked for the unit g is in after the conversion. Diabetes is maroon in
    // mg/dl and red in mmol/l.
    if (g < (mg ? 55 : 3.1))
        return verdict("гипогликемия", Colour::Red);
    if (g < (mg ? 110 : 6.1))
        return verdict("норма", Colour::Green);
    if (g < (mg ? 126 : 7))
        return verdict("гипергликемия", Colour::Yellow);
    return verdict("сахарный диабет", mg ? Colour::Maroon : Colour::Red);
}

GlucoseResult glucose(double value, Conversion conversion)
{
    if (conversion == Conversion::SiToMgPerDl) {
        const double g = value * 18.02;
        return {formatFixed(g, 3, 0) + QStringLiteral(" мг/дл "), glucoseClass(g, conversion)};
    }
    // 100 mg/dl × 0.0555 = 5.55, shown as 5.6 thanks to the 15-digit rounding. Its class is
    // normal, since 5.55 < 6.1.
    const double g = value * 0.0555;
    return {formatFixed(g, 3, 1) + QStringLiteral(" ммоль/л "), glucoseClass(g, conversion)};
}

QString cholesterolText(double value, Conversion conversion)
{
    // As with glucose: whole mg/dl one way, one decimal in mmol/l the other.
    if (conversion == Conversion::SiToMgPerDl)
        return formatFixed(value * 38.61, 3, 0) + QStringLiteral(" мг/дл ");
    return formatFixed(value * 0.0259, 3, 1) + QStringLiteral(" ммоль/л ");
}

// ---- Corrected QT -----------------------------------------------------------------------

long long correctedQt(int rrMs, int qtMs)
{
    // Bazett: QT divided by the square root of RR in seconds. RR 900 and QT 380 give 380 / 0.9487
    // ≈ 400.6, which becomes 401.
    return roundHalfEven(qtMs / std::sqrt(rrMs / 1000.0));
}

Verdict qtClass(long long qtc, Sex sex)
{
    const bool woman = sex == Sex::Woman;
    // The upper bounds are inclusive. The normal and borderline limits are 10 ms higher for women.
    if (qtc <= 390)
        return verdict("укороченный интервал QT", Colour::Red);
    if (qtc <= (woman ? 460 : 450))
        return verdict("нормальный интервал QT", Colour::Green);
    if (qtc <= (woman ? 480 : 470))
        return verdict("пограничный интервал QT", Colour::Olive);
    if (qtc <= 500)
        return verdict("удлиненный интервал QT", Colour::Yellow);
    return verdict("опасный интервал QT", Colour::Red);
}

QtResult correctedQtResult(int rrMs, int qtMs, Sex sex)
{
    const long long qtc = correctedQt(rrMs, qtMs);
    return {QStringLiteral(" %1 мсек ").arg(qtc), qtClass(qtc, sex)};
}

// ---- Heart rate -------------------------------------------------------------------------

HeartRateResult heartRate(int rrMs, int age)
{
    // The rate is an integer division that truncates: RR 700 gives 85, not 86. At age 40, the mean
    // is 95.3 and the spread 95.3 × 0.14 ≈ 13.3; both are rounded half to even, giving "95 ± 13 в
    // мин".
    const double mean = 118.1 - 0.57 * age;
    const double spread = mean * (age < 40 ? 0.18 : 0.14);
    return {QString::number(60000 / rrMs) + QStringLiteral(" в мин"),
            QStringLiteral("%1 ± %2 в мин").arg(roundHalfEven(mean)).arg(roundHalfEven(spread))};
}

// ---- Peak expiratory flow ---------------------------------------------------------------

double predictedPeakFlow(int age, int heightCm, Sex sex)
{
    if (age < 18)
        return (0.0874 * heightCm - 7.093) * 60;
    if (sex == Sex::Man)
        return (0.06146 * heightCm - 0.043 * age + 0.154) * 60;
    return (0.05501 * heightCm - 0.03 * age - 1.106) * 60;
}

PeakFlowResult peakFlow(int peakFlowLpm, int age, int heightCm, Sex sex)
{
    const double predicted = predictedPeakFlow(age, heightCm, sex);
    // For a man of 40 and 170 cm, the prediction is (10.448 − 1.72 + 0.154) × 60 ≈ 532.9. A
    // reading of 500 gives 93.8%, shown as 94%. The zones are 0.6 × 532.9 ≈ 319.8, shown as 320,
    // and 0.8 × 532.9 ≈ 426.3, shown as 426.
    const double percent = peakFlowLpm / predicted * 100;
    const QString low = formatFixed(0.6 * predicted, 4, 0);
    const QString high = formatFixed(0.8 * predicted, 4, 0);
    // Exactly 80% is green and exactly 60% is yellow; only below 60 is maroon.
    const Colour colour = percent >= 80 ? Colour::Green : percent < 60 ? Colour::Maroon : Colour::Yellow;
    return {formatFixed(percent, 4, 0) + u'%', colour, QStringLiteral("  <%1  ").arg(low),
            QStringLiteral("  %1-%2  ").arg(low, high), QStringLiteral("  >%1  ").arg(high)};
}

// ---- Smoking ----------------------------------------------------------------------------

double packYears(const SmokingInput& in)
{
    // Cigarettes per day divided by 20 gives packs per day, times years: 20 a day for 10 years is
    // 10 pack-years.
    double years = in.cigarettes / 20.0 * in.years;
    if (in.cigarettes2 != 0 && in.years2 != 0)
        years += in.cigarettes2 / 20.0 * in.years2;
    return years;
}

SmokingResult smoking(const SmokingInput& input)
{
    const double years = packYears(input);
    const bool heavy = years >= 10;
    const bool older = input.age >= 40;
    // Heavy means 10 pack-years or more, and older means 40 or more; the four cases map to fixed
    // percentages.
    const int risk = heavy ? (older ? 31 : 11) : (older ? 20 : 8);
    return {formatFixed(years, 4, 0), formatFixed(risk, 4, 0) + u'%',
            u'+' + formatFixed(years / 10 * 20, 4, 0) + u'%'};
}

}  // namespace core::calc
