/*
 * Tests core::calc, the calculation functions behind the medical calculators. They cover number
 * formatting and rounding, the reading of typed decimal and whole-number fields, and each
 * calculator's result text and coloured verdict. Each test feeds a case table to one function and
 * compares text; no state is shared between tests. Verdicts are compared through show(), which
 * joins the text and the colour's integer, so a mismatch in either part shows in one string.
 */
#include "core/calcformulas.h"

#include <gtest/gtest.h>

using namespace core::calc;

namespace {

QString show(const Verdict& v) { return v.text + QStringLiteral(" / ") + QString::number(int(v.colour)); }
Verdict v(const char* text, Colour colour) { return {QString::fromUtf8(text), colour}; }

}  // namespace

// ---- Numbers ----------------------------------------------------------------------------

TEST(CalcNumbers, FixedFormatRoundsHalvesAwayAndFallsBackToExponent)
{
    // The Russian locale gives the decimal comma. The last check uses the C locale and gets a
    // point instead.
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    struct Case {
        double value;
        int precision, digits;
        const char* expected;
    } cases[] = {
        {24.22145, 6, 1, "24,2"},
        {0.5, 4, 0, "1"},
        {2.5, 4, 0, "3"},
        {-2.5, 4, 0, "-3"},
        {0.125, 5, 2, "0,13"},
        {100 * 0.0555, 3, 1, "5,6"},  // binary 5.5499999…: still a half
        {24.0, 6, 1, "24,0"},
        {0.0, 4, 0, "0"},
        {-0.04, 3, 1, "0,0"},  // no "-0,0"
        {1e-7, 5, 2, "0,00"},
        {999.4, 3, 0, "999"},
        {999.6, 3, 0, "1,00E+3"},  // rounds to four integer digits
        {1060.8, 3, 0, "1,06E+3"},
        {99999.5, 4, 1, "1,000E+5"},
    };
    // Halves round away from zero (2.5 to 3, -2.5 to -3, 0.125 to 0,13), and 100*0.0555 still
    // counts as a half. A result that rounds to zero carries no sign. When rounding needs more
    // integer digits than precision allows, the output switches to exponent form with precision-1
    // decimals: 999.6 at precision 3 rounds to 1000, four digits, so it prints "1,00E+3".
    for (const auto& c : cases)
        EXPECT_EQ(formatFixed(c.value, c.precision, c.digits, ru), QString::fromUtf8(c.expected)) << c.value;
    EXPECT_EQ(formatFixed(1.25, 3, 1, QLocale::c()), u"1.3");
}

TEST(CalcNumbers, RoundHalfEvenTakesTheEvenNeighbour)
{
    const std::pair<double, long long> cases[] = {
        {72.5, 72}, {73.5, 74}, {0.5, 0}, {1.5, 2}, {-2.5, -2}, {95.87, 96}, {13.342, 13},
        {118.1 - 0.57 * 80, 72},  // 72.50000000000001 in binary, a half as written
    };
    // Ties go to the even neighbour, negatives included (-2.5 to -2). Values that are halves as
    // written but not in binary are still treated as ties.
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(roundHalfEven(value), expected) << value;
}

TEST(CalcNumbers, DecimalFieldsTakePointOrComma)
{
    // Point or comma is accepted, along with surrounding spaces. Several separators, trailing
    // text, inf/nan, space grouping and the empty string all give no value. decimalError echoes
    // the text with its points turned into commas.
    EXPECT_EQ(readDecimal(QStringLiteral("1.5")), 1.5);
    EXPECT_EQ(readDecimal(QStringLiteral("1,5")), 1.5);
    EXPECT_EQ(readDecimal(QStringLiteral(" 100 ")), 100.0);
    EXPECT_EQ(readDecimal(QStringLiteral("-0.25")), -0.25);
    for (const char* bad : {"abc", "", "1.2.3", "1,5x", "inf", "nan", "1 000"})
        EXPECT_FALSE(readDecimal(QString::fromUtf8(bad)).has_value()) << bad;
    EXPECT_EQ(decimalError(QStringLiteral("1.2.3")), u"«1,2,3» не является числом. Введите число, например 120 или 36,6.");
    EXPECT_EQ(decimalError(QStringLiteral("abc")), u"«abc» не является числом. Введите число, например 120 или 36,6.");
}

TEST(CalcNumbers, WholeFieldsRoundDecimalsThenClamp)
{
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"88", 88},   {"88,4", 88}, {"88.4", 88}, {" 88,5 ", 89}, {"88.6", 89}, {"49,4", 50},
        {"2000,4", 2000}, {"1e9", 2000}, {"-3", 50},  {"abc", std::nullopt}, {"", std::nullopt},
        {"-", std::nullopt}, {"88,4x", std::nullopt}, {"1 000", std::nullopt},
    };
    // readWhole(text, 50, 2000) rounds halves away from zero and then clamps into [50, 2000]:
    // "49,4" rounds to 49 and is raised to 50, and "1e9" drops to 2000. Unreadable text gives
    // nullopt. wholeError trims the text, words an empty field differently and names the value
    // kept.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(readWhole(QString::fromUtf8(text), 50, 2000), expected) << text;
    EXPECT_EQ(wholeError(QStringLiteral(" abc "), 80), u"«abc» — не число. Оставлено прежнее значение: 80.");
    EXPECT_EQ(wholeError(QString(), 70), u"Поле пусто. Оставлено прежнее значение: 70.");
}

// ---- Body mass ----------------------------------------------------------------------------

TEST(CalcBodyMass, IndexAndSurfaceReadWithTheDecimalComma)
{
    const struct {
        int height, weight;
        const char *index, *surface, *verdict;
    } cases[] = {
        {170, 70, "24,2 кг/м2", "1,82 м2", "нормальный вес"},
        {250, 150, "24,0 кг/м2", "3,23 м2", "нормальный вес"},
        {200, 100, "25,0 кг/м2", "2,36 м2", "избыточный вес (предожирение)"},  // 25 exactly
        {200, 74, "18,5 кг/м2", "2,03 м2", "нормальный вес"},                 // 18.5 exactly
        {120, 150, "104,2 кг/м2", "2,24 м2", "ожирение III степени"},
    };
    // The index is shown with one decimal, the surface with two. For 170 cm and 70 kg: 70 / 1.7² =
    // 24.22, shown as "24,2".
    for (const auto& c : cases) {
        const BodyMassResult r = bodyMass(c.height, c.weight);
        EXPECT_EQ(r.index, QString::fromUtf8(c.index)) << c.height << " " << c.weight;
        EXPECT_EQ(r.surface, QString::fromUtf8(c.surface)) << c.height << " " << c.weight;
        EXPECT_EQ(r.verdict.text, QString::fromUtf8(c.verdict)) << c.height << " " << c.weight;
    }
}

TEST(CalcBodyMass, EveryBoundaryBelongsToTheClassAbove)
{
    const std::pair<double, Verdict> cases[] = {
        {15.99, v("выраженный дефицит массы", Colour::Red)},
        {16, v("умеренный дефицит массы", Colour::Yellow)},
        {17, v("легкий дефицит массы", Colour::Olive)},
        {18.49, v("легкий дефицит массы", Colour::Olive)},
        {18.5, v("нормальный вес", Colour::Green)},
        {24.99, v("нормальный вес", Colour::Green)},
        {25, v("избыточный вес (предожирение)", Colour::Yellow)},
        {30, v("ожирение I степени", Colour::Red)},
        {35, v("ожирение II степени", Colour::Red)},
        {40, v("ожирение III степени", Colour::Red)},
    };
    // Every threshold (16, 17, 18.5, 25, 30, 35, 40) starts the class above it, colour included.
    for (const auto& [bmi, expected] : cases)
        EXPECT_EQ(show(bodyMassClass(bmi)), show(expected)) << bmi;
}

// ---- Glomerular filtration ----------------------------------------------------------------

TEST(CalcGfr, FormulasAndCkdEpiSwitchPoints)
{
    // Only formula, creatinine and sex are set; the other GfrInput fields keep their defaults.
    auto input = [](GfrFormula f, int creat, Sex sex) {
        GfrInput in;
        in.formula = f;
        in.creatinine = creat;
        in.sex = sex;
        return in;
    };
    // Reference values worked out independently; the CKD-EPI pairs straddle the knee of the
    // curve, where the wrong exponent would give 105.82 (man, 80) or 108.10 (woman, 63).
    const std::pair<GfrInput, double> cases[] = {
        {input(GfrFormula::CkdEpi, 80, Sex::Man), 106.24153544278198},
        {input(GfrFormula::CkdEpi, 82, Sex::Man), 102.7050985939746},
        {input(GfrFormula::CkdEpi, 62, Sex::Woman), 108.66802890284525},
        {input(GfrFormula::CkdEpi, 63, Sex::Woman), 106.4348132015548},
        {input(GfrFormula::CkdEpi, 80, Sex::Woman), 79.73529994949229},
        {input(GfrFormula::Mdrd, 80, Sex::Man), 98.7031250626869},
        {input(GfrFormula::Mdrd, 80, Sex::Woman), 73.23771879651368},
        {input(GfrFormula::CockcroftGault, 80, Sex::Man), 102.71741096541164},
        {input(GfrFormula::CockcroftGault, 80, Sex::Woman), 87.30979932059991},
    };
    for (const auto& [in, expected] : cases)
        EXPECT_NEAR(glomerularFiltration(in), expected, 1e-9) << int(in.formula) << " " << in.creatinine;

    // Extreme Cockcroft-Gault inputs still give a plain whole rate with no exponent form.
    GfrInput extreme = input(GfrFormula::CockcroftGault, 50, Sex::Man);
    extreme.age = 1;
    extreme.weightKg = 150;
    extreme.heightCm = 120;
    EXPECT_EQ(gfrResult(glomerularFiltration(extreme)).rate, u"456 мл/мин/1,73 м2");
}

TEST(CalcGfr, StageGoesByTheUnroundedRate)
{
    // A rate printed as 90 can still carry the stage below 90.
    const GfrResult nearly = gfrResult(89.7);
    EXPECT_EQ(nearly.rate, u"90 мл/мин/1,73 м2");
    EXPECT_EQ(show(nearly.stage), show(v("ХБП, 2 стадия", Colour::Olive)));

    // Each boundary (90, 60, 45, 30, 15) belongs to the better stage.
    const std::pair<double, Verdict> cases[] = {
        {90, v("норма / ХБП, 1 стадия", Colour::Green)}, {60, v("ХБП, 2 стадия", Colour::Olive)},
        {59.99, v("ХБП, 3а стадия", Colour::Yellow)},    {45, v("ХБП, 3а стадия", Colour::Yellow)},
        {44.99, v("ХБП, 3б стадия", Colour::Orange)},    {30, v("ХБП, 3б стадия", Colour::Orange)},
        {29.99, v("ХБП, 4 стадия", Colour::Maroon)},     {15, v("ХБП, 4 стадия", Colour::Maroon)},
        {14.99, v("ХБП, 5 стадия", Colour::Red)},
    };
    for (const auto& [gfr, expected] : cases)
        EXPECT_EQ(show(gfrStage(gfr)), show(expected)) << gfr;
}

// ---- Unit conversions --------------------------------------------------------------------

TEST(CalcUnits, CreatinineAndCholesterolKeepTheLocaleSeparator)
{
    // Each text ends with a space. Conversion to SI gives whole µmol/l, and 1060.8 falls into
    // exponent form as "1,06E+3". Conversion to mg/dl gives one decimal. Cholesterol gives one
    // decimal in mmol/l and a whole number in mg/dl.
    EXPECT_EQ(creatinineText(1, Conversion::MgPerDlToSi), u"88 мкмоль/л ");
    EXPECT_EQ(creatinineText(1.5, Conversion::MgPerDlToSi), u"133 мкмоль/л ");
    EXPECT_EQ(creatinineText(12, Conversion::MgPerDlToSi), u"1,06E+3 мкмоль/л ");
    EXPECT_EQ(creatinineText(80, Conversion::SiToMgPerDl), u"0,9 мг/дл ");
    EXPECT_EQ(cholesterolText(116, Conversion::MgPerDlToSi), u"3,0 ммоль/л ");
    EXPECT_EQ(cholesterolText(5, Conversion::SiToMgPerDl), u"193 мг/дл ");
}

TEST(CalcUnits, GlucoseTextAndClassFromTheConvertedValue)
{
    const GlucoseResult byDefault = glucose(100, Conversion::MgPerDlToSi);
    EXPECT_EQ(byDefault.value, u"5,6 ммоль/л ");
    EXPECT_EQ(show(byDefault.verdict), show(v("норма", Colour::Green)));

    const GlucoseResult diabetic = glucose(7, Conversion::SiToMgPerDl);  // 126.14 mg/dl
    EXPECT_EQ(diabetic.value, u"126 мг/дл ");
    EXPECT_EQ(show(diabetic.verdict), show(v("сахарный диабет", Colour::Maroon)));
    // 54.06 mg/dl: the class follows the converted value, not the 3 typed
    EXPECT_EQ(glucose(3, Conversion::SiToMgPerDl).verdict.text, u"гипогликемия");

    // The unit names the conversion whose output g is, and the thresholds are those of that output
    // unit. In mg/dl they are 55, 110 and 126; in mmol/l they are 3.1, 6.1 and 7. The diabetes
    // class is Maroon in mg/dl but Red in mmol/l.
    const struct {
        double g;
        Conversion unit;
        Verdict expected;
    } cases[] = {
        {54.99, Conversion::SiToMgPerDl, v("гипогликемия", Colour::Red)},
        {55, Conversion::SiToMgPerDl, v("норма", Colour::Green)},
        {110, Conversion::SiToMgPerDl, v("гипергликемия", Colour::Yellow)},
        {126, Conversion::SiToMgPerDl, v("сахарный диабет", Colour::Maroon)},
        {3.09, Conversion::MgPerDlToSi, v("гипогликемия", Colour::Red)},
        {3.1, Conversion::MgPerDlToSi, v("норма", Colour::Green)},
        {6.1, Conversion::MgPerDlToSi, v("гипергликемия", Colour::Yellow)},
        {7, Conversion::MgPerDlToSi, v("сахарный диабет", Colour::Red)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(show(glucoseClass(c.g, c.unit)), show(c.expected)) << c.g;
}

// ---- Corrected QT ------------------------------------------------------------------------

TEST(CalcQt, BazettAndClassesBySex)
{
    // The first argument is RR and the second QT, both in ms. Example: 400 / sqrt(0.64) = 500, and
    // 1000 / sqrt(0.1) = 3162.3, which becomes 3162. The interval text is padded with spaces.
    EXPECT_EQ(correctedQtResult(1000, 400, Sex::Man).interval, u" 400 мсек ");
    EXPECT_EQ(correctedQt(640, 400), 500);
    EXPECT_EQ(correctedQt(100, 1000), 3162);
    EXPECT_EQ(correctedQt(4000, 1), 0);  // exactly 0.5: the even neighbour

    const auto normal = v("нормальный интервал QT", Colour::Green);
    const auto borderline = v("пограничный интервал QT", Colour::Olive);
    const auto prolonged = v("удлиненный интервал QT", Colour::Yellow);
    // For men, QTc up to 450 is normal, 451–470 borderline and 471–500 prolonged. For women, up to
    // 460 is normal, 461–480 borderline and above 480 prolonged, with 501 dangerous. A value of
    // 390 is short.
    const struct {
        long long qtc;
        Sex sex;
        Verdict expected;
    } cases[] = {
        {390, Sex::Man, v("укороченный интервал QT", Colour::Red)},
        {391, Sex::Woman, normal},
        {450, Sex::Man, normal},
        {451, Sex::Man, borderline},
        {460, Sex::Woman, normal},
        {460, Sex::Man, borderline},
        {461, Sex::Woman, borderline},
        {470, Sex::Man, borderline},
        {471, Sex::Man, prolonged},
        {480, Sex::Woman, borderline},
        {481, Sex::Woman, prolonged},
        {500, Sex::Man, prolonged},
        {501, Sex::Woman, v("опасный интервал QT", Colour::Red)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(show(qtClass(c.qtc, c.sex)), show(c.expected)) << c.qtc << " " << int(c.sex);
}

// ---- Heart rate ----------------------------------------------------------------------------

TEST(CalcHeartRate, SpreadSwitchesAtFortyAndRateDropsTheFraction)
{
    const struct {
        int rr, age;
        const char *rate, *norm;
    } cases[] = {
        {600, 40, "100 в мин", "95 ± 13 в мин"},
        {600, 39, "100 в мин", "96 ± 17 в мин"},  // 18 % below forty
        {700, 80, "85 в мин", "72 ± 10 в мин"},   // 85.7 dropped to 85; mean 72.5 to the even 72
        {4000, 120, "15 в мин", "50 ± 7 в мин"},
    };
    // The rate is 60000 / RR with the fraction dropped: 60000 / 600 = 100, and 60000 / 700 = 85.7,
    // shown as 85. The mean of the norm rounds half to even.
    for (const auto& c : cases) {
        const HeartRateResult r = heartRate(c.rr, c.age);
        EXPECT_EQ(r.rate, QString::fromUtf8(c.rate)) << c.rr;
        EXPECT_EQ(r.norm, QString::fromUtf8(c.norm)) << c.age;
    }
}

// ---- Peak expiratory flow -------------------------------------------------------------------

TEST(CalcPeakFlow, ZonesPercentAndColour)
{
    const struct {
        int pef, age, height;
        Sex sex;
        const char *percent, *low, *middle, *high;
        Colour colour;
    } cases[] = {
        {500, 40, 170, Sex::Man, "94%", "  <320  ", "  320-426  ", "  >426  ", Colour::Green},
        {500, 17, 170, Sex::Man, "107%", "  <280  ", "  280-373  ", "  >373  ", Colour::Green},
        {500, 17, 170, Sex::Woman, "107%", "  <280  ", "  280-373  ", "  >373  ", Colour::Green},  // sex ignored
        {500, 18, 170, Sex::Woman, "108%", "  <277  ", "  277-370  ", "  >370  ", Colour::Green},
        {428, 40, 170, Sex::Man, "80%", "  <320  ", "  320-426  ", "  >426  ", Colour::Green},    // 80.3 %
        {426, 40, 170, Sex::Man, "80%", "  <320  ", "  320-426  ", "  >426  ", Colour::Yellow},   // 79.9 %
        {320, 40, 170, Sex::Man, "60%", "  <320  ", "  320-426  ", "  >426  ", Colour::Yellow},   // 60.04 %
        {318, 40, 170, Sex::Man, "60%", "  <320  ", "  320-426  ", "  >426  ", Colour::Maroon},   // 59.7 %
    };
    // Each zone text is padded with two spaces on both sides. The colour follows the unrounded
    // percent: 79.9 % shows as "80%" but is Yellow, 60.04 % is Yellow and 59.7 % is Maroon. At age
    // 17 the zones ignore sex, while at 18 a woman gets other figures.
    for (const auto& c : cases) {
        const PeakFlowResult r = peakFlow(c.pef, c.age, c.height, c.sex);
        const QString at = QStringLiteral("%1/%2/%3").arg(c.pef).arg(c.age).arg(int(c.sex));
        EXPECT_EQ(r.percent, QString::fromUtf8(c.percent)) << at.toStdString();
        EXPECT_EQ(r.redZone, QString::fromUtf8(c.low)) << at.toStdString();
        EXPECT_EQ(r.yellowZone, QString::fromUtf8(c.middle)) << at.toStdString();
        EXPECT_EQ(r.greenZone, QString::fromUtf8(c.high)) << at.toStdString();
        EXPECT_EQ(r.colour, c.colour) << at.toStdString();
    }
}

// ---- Smoking --------------------------------------------------------------------------------

TEST(CalcSmoking, PackYearsRiskAndSecondPeriod)
{
    const struct {
        SmokingInput in;
        const char *packYears, *risk, *death;
    } cases[] = {
        {{20, 10, 0, 0, 40}, "10", "31%", "+20%"},
        {{20, 10, 20, 0, 40}, "10", "31%", "+20%"},   // cigarettes without years: ignored
        {{20, 10, 0, 5, 40}, "10", "31%", "+20%"},    // years without cigarettes: ignored
        {{20, 10, 10, 5, 40}, "13", "31%", "+25%"},   // 12.5 rounds away from zero
        {{20, 10, 0, 0, 39}, "10", "11%", "+20%"},
        {{20, 5, 0, 0, 40}, "5", "20%", "+10%"},
        {{19, 10, 0, 0, 39}, "10", "8%", "+19%"},     // 9.5 shows as 10 but counts below 10
        {{200, 99, 200, 99, 120}, "1980", "31%", "+3960%"},
    };
    // Pack-years are cigarettes × years / 20: 20 × 10 / 20 = 10. A second period counts only when
    // both of its fields are set: 10 × 5 / 20 = 2.5, giving 12.5, shown as 13. The death figure is
    // twice the unrounded pack-years (12.5 gives +25 %). The risk depends on age 40 and above
    // versus 39 and on the unrounded pack-years, as the 31/11/20/8 % cases show.
    for (const auto& c : cases) {
        const SmokingResult r = smoking(c.in);
        EXPECT_EQ(r.packYears, QString::fromUtf8(c.packYears)) << c.in.cigarettes2 << " " << c.in.years2;
        EXPECT_EQ(r.copdRisk, QString::fromUtf8(c.risk)) << c.in.age;
        EXPECT_EQ(r.death, QString::fromUtf8(c.death));
    }
}
