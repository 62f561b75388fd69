#pragma once
#include <QLocale>
#include <QString>

#include <optional>

// Clinical calculators: formulas and the exact texts their result labels show.
// Pure functions; the calculators window only reads its inputs and writes these texts.
namespace core::calc {

// Colours of the interpretation labels, from worst to best.
enum class Colour { Red, Maroon, Orange, Yellow, Olive, Green };

struct Rgb {
    int red;
    int green;
    int blue;
    bool operator==(const Rgb&) const = default;
};
// The colour as a background (the flow-meter zones), black text on it.
Rgb rgbOf(Colour colour);
// The colour as text on the window's light background: a darker shade of it, so that every
// interpretation reads with a contrast of at least 4.5:1 (WCAG) on white and light grey.
Rgb textRgbOf(Colour colour);

// An interpretation: the text of the label and its font colour.
struct Verdict {
    QString text;
    Colour colour;
    bool operator==(const Verdict&) const = default;
};

enum class Sex { Man, Woman };

// ---- Reading and writing numbers -------------------------------------------------------

// A decimal field: "1.5" and "1,5" alike. Empty when the text is not a finite number.
std::optional<double> readDecimal(const QString& text);

// The conversion error shown for a decimal field that is not a number; it quotes the field's
// text with its points turned into commas, as it was read.
QString decimalError(const QString& fieldText);

// A whole-number field: a decimal ("88,4" or "88.4") goes to the nearest whole number (halves
// away from zero), then into [min, max]. Empty when the text is no number at all.
std::optional<int> readWhole(const QString& text, int min, int max);

// The message for a whole-number field whose text is no number; the field keeps `kept`.
QString wholeError(const QString& fieldText, int kept);

// `value` in fixed notation rounded to `digits` decimals (halves away from zero) with the
// locale's decimal separator and no group separators; a value whose integer part needs more
// than `precision` digits is written in exponent form with `precision` significant digits.
// The value is first taken to 15 significant digits, so 100 × 0.0555 reads as 5.55, not as
// the 5.5499999… the binary product holds.
QString formatFixed(double value, int precision, int digits, const QLocale& locale = QLocale());

// Nearest whole number, a half going to the even neighbour (72.5 -> 72, 73.5 -> 74); the
// value is read at 15 significant digits first, as in formatFixed.
long long roundHalfEven(double value);

// ---- Body mass index and body surface ---------------------------------------------------

double bodyMassIndex(int heightCm, int weightKg);
double bodySurfaceMosteller(int heightCm, int weightKg);
Verdict bodyMassClass(double bmi);

struct BodyMassResult {
    QString index;    // "24,2 кг/м2"
    QString surface;  // "1,82 м2"
    Verdict verdict;
};
BodyMassResult bodyMass(int heightCm, int weightKg);

// ---- Glomerular filtration rate ---------------------------------------------------------

enum class GfrFormula { CkdEpi, Mdrd, CockcroftGault };

struct GfrInput {
    GfrFormula formula = GfrFormula::CkdEpi;
    int age = 40;
    int creatinine = 80;  // µmol/l
    Sex sex = Sex::Man;
    int weightKg = 70;    // Cockcroft-Gault only
    int heightCm = 170;   // Cockcroft-Gault only
};

// ml/min/1.73 m².
double glomerularFiltration(const GfrInput& input);
// The stage goes by the unrounded rate: 89.7 is shown as 90 but is stage 2.
Verdict gfrStage(double gfr);

struct GfrResult {
    QString rate;  // "106 мл/мин/1.73 м2"
    Verdict stage;
};
GfrResult gfrResult(double gfr);

// ---- Unit conversions -------------------------------------------------------------------

// Which way a conversion goes: from mg/dl to SI units (µmol/l, mmol/l) or back.
enum class Conversion { MgPerDlToSi, SiToMgPerDl };

QString creatinineText(double value, Conversion conversion);

// Class of a converted glucose value g (mg/dl after SiToMgPerDl, mmol/l after MgPerDlToSi).
Verdict glucoseClass(double g, Conversion conversion);

struct GlucoseResult {
    QString value;  // "5.6 ммоль/л "
    Verdict verdict;
};
GlucoseResult glucose(double value, Conversion conversion);

QString cholesterolText(double value, Conversion conversion);

// ---- Corrected QT -----------------------------------------------------------------------

// Bazett, rounded to a whole number of ms.
long long correctedQt(int rrMs, int qtMs);
Verdict qtClass(long long qtc, Sex sex);

struct QtResult {
    QString interval;  // " 400 мсек "
    Verdict verdict;
};
QtResult correctedQtResult(int rrMs, int qtMs, Sex sex);

// ---- Heart rate -------------------------------------------------------------------------

struct HeartRateResult {
    QString rate;  // "100 в мин"
    QString norm;  // "95 ± 13 в мин"
};
HeartRateResult heartRate(int rrMs, int age);

// ---- Peak expiratory flow ---------------------------------------------------------------

// Predicted l/min; below 18 years one formula serves both sexes.
double predictedPeakFlow(int age, int heightCm, Sex sex);

struct PeakFlowResult {
    QString percent;     // "94%"
    Colour colour;
    QString redZone;     // "  <320  "
    QString yellowZone;  // "  320-426  "
    QString greenZone;   // "  >426  "
};
PeakFlowResult peakFlow(int peakFlowLpm, int age, int heightCm, Sex sex);

// ---- Smoking ----------------------------------------------------------------------------

struct SmokingInput {
    int cigarettes = 20;
    int years = 10;
    int cigarettes2 = 0;  // the second period counts only when both of its fields are set
    int years2 = 0;
    int age = 40;
};

double packYears(const SmokingInput& input);

struct SmokingResult {
    QString packYears;  // "10"
    QString copdRisk;   // "31%"
    QString death;      // "+20%"
};
SmokingResult smoking(const SmokingInput& input);

}  // namespace core::calc
