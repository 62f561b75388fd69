/*
 * Builds a fixed-size dialog with nine calculator tabs and a status bar that shows the reference
 * of the current tab. PageBuilder lays out each tab: captioned inputs, a "Рассчитать" button wired
 * to a slot, then bold result labels. Each slot reads its page's fields and passes them to a
 * core::calc function. Whole numbers come through valueOf, which first takes in any text still
 * being typed. Decimals come through decimalOf, which reports bad text to messages_. The slot then
 * writes the returned texts and colours into the labels. Each PageBuilder appends to references_
 * as it adds its tab, so an index in references_ is also a tab index.
 */
#include "calc/calcwindow.h"

#include "core/calcformulas.h"
#include "widgets/messageservice.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <vector>

using namespace core::calc;

namespace {

// A whole-number field that never refuses what is typed. On leaving (or when read) a decimal
// goes to the nearest whole number and then into the range; a text that is no number at all
// brings back the value the field had before and is reported through `rejected`.
class WholeSpinEdit final : public QSpinBox {
public:
    explicit WholeSpinEdit(QWidget* parent) : QSpinBox(parent)
    {
        // The value stays the one before the edit until the text is taken, so a rejected text
        // can bring it back.
        setKeyboardTracking(false);
    }

    // Called with the text as typed and the value the field keeps instead. While it is empty,
    // fixup still restores the old value but reports nothing.
    std::function<void(const QString& typed, int kept)> rejected;

protected:
    // Returning Intermediate rather than Invalid lets any keystroke stay in the field. The spin
    // box then hands such text to fixup before it uses it, so a whole number out of range ("300"
    // with a maximum of 250) goes to fixup too.
    QValidator::State validate(QString& input, int&) const override
    {
        // Only a whole number in range is taken as it stands; anything else goes through fixup,
        // so "70,5" is never read as 705.
        bool ok = false;
        const int value = input.trimmed().toInt(&ok);
        return ok && value >= minimum() && value <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
    }

    void fixup(QString& input) const override
    {
        // readWhole gets the field's own range and gives either a whole number within it or
        // nothing. When it gives a number, the text becomes that number and no warning follows.
        if (const std::optional<int> whole = readWhole(input, minimum(), maximum())) {
            input = QString::number(*whole);
            return;
        }
        // Both copies are taken before input is overwritten, because the report must name what was
        // typed. With keyboard tracking off, value() is still the value from before the edit.
        const QString typed = input;
        const int kept = value();
        input = QString::number(kept);
        // Queued: fixup runs inside focus changes and the field's own text handling, and may
        // run twice for one text; the physician hears of it once.
        if (!rejected || reportPending_)
            return;
        // The flag is set before posting and cleared only inside the posted call. A second fixup
        // for the same text before the event loop runs therefore posts nothing. The field is the
        // call's context object, so Qt drops the call if the field is destroyed first.
        reportPending_ = true;
        QMetaObject::invokeMethod(
            const_cast<WholeSpinEdit*>(this),
            [this, typed, kept] {
                reportPending_ = false;
                rejected(typed, kept);
            },
            Qt::QueuedConnection);
    }

private:
    // Mutable because validate and fixup are const overrides.
    mutable bool reportPending_ = false;
};

// With keyboard tracking off, the value lags behind the text. interpretText makes a click on the
// button use a number typed without leaving the field. A text that is no number passes through
// fixup here and may raise the warning.
int valueOf(QSpinBox* field)
{
    field->interpretText();  // a text still being typed counts, brought into range
    return field->value();
}

// Only the second button of a choice means a woman. The pair sits in an exclusive group with the
// first button checked at start, so one of the two is always checked.
Sex sexOf(const QRadioButton* woman) { return woman->isChecked() ? Sex::Woman : Sex::Man; }

Conversion conversionOf(const QRadioButton* fromMgPerDl)
{
    return fromMgPerDl->isChecked() ? Conversion::MgPerDlToSi : Conversion::SiToMgPerDl;
}

// The palette is copied, changed in one role and set back, so the label's other colours stay as
// they were.
void setTextColour(QLabel* label, Colour colour)
{
    const Rgb rgb = textRgbOf(colour);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(rgb.red, rgb.green, rgb.blue));
    label->setPalette(palette);
}

// Without autoFillBackground a QLabel does not paint the Window role, and the colour would not
// show.
void setBackground(QLabel* label, Colour colour)
{
    const Rgb rgb = rgbOf(colour);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(rgb.red, rgb.green, rgb.blue));
    label->setPalette(palette);
    label->setAutoFillBackground(true);
}

// The longest interpretation any page shows, so that no later result is cut off in the
// fixed-size window.
const QString widestResult = QStringLiteral("избыточный вес (предожирение)  ");

}  // namespace

// Lays one page out: captioned inputs, then the page's button, then captioned results.
class TfmCalc::PageBuilder {
public:
    // Adding the tab and appending the reference in the same step keeps references_ aligned with
    // the tab indexes. That holds only while every page is built through a PageBuilder. page_ is
    // created without a parent and is owned by the tab widget once added.
    PageBuilder(TfmCalc& window, const char* objectName, const QString& caption, const QString& reference)
        : window_(window), page_(new QWidget), grid_(new QGridLayout(page_))
    {
        page_->setObjectName(QString::fromLatin1(objectName));
        window.PageControl1->addTab(page_, caption);
        window.references_.append(reference);
    }

    // Runs when the build function's local builder goes out of scope. The stretch on the row below
    // the last one keeps all rows packed at the top of the page.
    ~PageBuilder() { grid_->setRowStretch(row_, 1); }

    QSpinBox* spin(const char* name, const QString& label, int min, int max, int step, int value)
    {
        QSpinBox* field = wholeField(name, min, max, step, value);
        addRow(label, field);
        return field;
    }

    // Two whole-number fields on one row, each followed by its unit ("20 сигарет/сут 10 лет").
    struct Whole {
        const char* name;
        QString unit;
        int min, max, step, value;
    };
    // The row has no caption and spans both grid columns. Each field is followed by its unit
    // label, and the fields are returned in the order given.
    std::pair<QSpinBox*, QSpinBox*> spinPair(const Whole& first, const Whole& second)
    {
        auto* row = new QHBoxLayout;
        QSpinBox* fields[2];
        int i = 0;
        for (const Whole* whole : {&first, &second}) {
            fields[i] = wholeField(whole->name, whole->min, whole->max, whole->step, whole->value);
            row->addWidget(fields[i++]);
            row->addWidget(new QLabel(whole->unit, page_));
        }
        row->addStretch();
        grid_->addLayout(row, row_++, 0, 1, 2);
        return {fields[0], fields[1]};
    }

    // A plain line edit with no validator; its text is checked only when decimalOf reads it.
    QLineEdit* decimal(const char* name, const QString& label, const QString& text)
    {
        auto* field = new QLineEdit(text, page_);
        field->setObjectName(QString::fromLatin1(name));
        addRow(label, field);
        return field;
    }

    // The first item is current at start. The item order must match the formulas table in
    // tbtnGFRClick.
    QComboBox* combo(const char* name, const QString& label, const QStringList& items)
    {
        auto* field = new QComboBox(page_);
        field->setObjectName(QString::fromLatin1(name));
        field->addItems(items);
        addRow(label, field);
        return field;
    }

    // Two exclusive choices side by side, the first one checked.
    std::pair<QRadioButton*, QRadioButton*> choice(const char* first, const QString& firstText, const char* second,
                                                   const QString& secondText)
    {
        auto* one = new QRadioButton(firstText, page_);
        auto* other = new QRadioButton(secondText, page_);
        one->setObjectName(QString::fromLatin1(first));
        other->setObjectName(QString::fromLatin1(second));
        // A QButtonGroup is exclusive by default. Its parent is the page, so it lives as long as
        // the buttons.
        auto* group = new QButtonGroup(page_);
        group->addButton(one);
        group->addButton(other);
        one->setChecked(true);
        auto* row = new QHBoxLayout;
        row->addWidget(one);
        row->addWidget(other);
        row->addStretch();
        grid_->addLayout(row, row_++, 0, 1, 2);
        return {one, other};
    }

    // With autoDefault off, the button cannot become the dialog's default button, which Enter
    // would press. The handler runs on the window itself.
    void button(const char* name, void (TfmCalc::*handler)())
    {
        auto* push = new QPushButton(QStringLiteral("Рассчитать"), page_);
        push->setObjectName(QString::fromLatin1(name));
        push->setAutoDefault(false);
        connect(push, &QPushButton::clicked, &window_, handler);
        grid_->addWidget(push, row_++, 0, 1, 2, Qt::AlignLeft);
    }

    // The minimum width from widestResult reserves room for the longest interpretation. Without it
    // the fixed-size window would take the width of the initial text and cut later ones off.
    QLabel* result(const QString& caption, const char* name, const QString& text)
    {
        QLabel* label = resultLabel(name, text);
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(widestResult));
        addRow(caption, label);
        return label;
    }

    // Several results on one captioned row, by (name, initial text).
    std::vector<QLabel*> resultRow(const QString& caption, std::initializer_list<std::pair<const char*, QString>> labels)
    {
        std::vector<QLabel*> made;
        auto* row = new QHBoxLayout;
        for (const auto& [name, text] : labels) {
            made.push_back(resultLabel(name, text));
            row->addWidget(made.back());
        }
        row->addStretch();
        grid_->addWidget(new QLabel(caption, page_), row_, 0);
        grid_->addLayout(row, row_++, 1);
        return made;
    }

private:
    // The range is set before the value: QSpinBox starts at 0..99, so a default of 1000 set first
    // would be clamped to 99. The lambda reports through messages_, where wholeError forms the
    // text.
    QSpinBox* wholeField(const char* name, int min, int max, int step, int value)
    {
        auto* field = new WholeSpinEdit(page_);
        field->setObjectName(QString::fromLatin1(name));
        // The builder is gone by then: the window itself is captured.
        field->rejected = [&window = window_](const QString& typed, int kept) {
            window.messages_.warning(wholeError(typed, kept));
        };
        field->setRange(min, max);
        field->setSingleStep(step);
        field->setValue(value);
        field->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
        return field;
    }

    QLabel* resultLabel(const char* name, const QString& text)
    {
        auto* label = new QLabel(text, page_);
        label->setObjectName(QString::fromLatin1(name));
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        return label;
    }

    // Caption in column 0, field in column 1, then row_ moves to the next free row.
    void addRow(const QString& caption, QWidget* field)
    {
        grid_->addWidget(new QLabel(caption, page_), row_, 0);
        grid_->addWidget(field, row_++, 1);
    }

    TfmCalc& window_;
    QWidget* page_;
    QGridLayout* grid_;
    // The next free grid row; every add method uses it and advances it.
    int row_ = 0;
};

// The service is held by reference, so it must outlive the window, whose fields report to it.
TfmCalc::TfmCalc(widgets::MessageService& messages, QWidget* parent)
    : QDialog(parent), messages_(messages)
{
    FormCreate();
}

void TfmCalc::FormCreate()
{
    setWindowTitle(QStringLiteral("Калькуляторы "));
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->tabBar()->setUsesScrollButtons(false);  // all nine captions in sight
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    // The grip is hidden because the layout fixes the window's size.
    StatusBar1->setSizeGripEnabled(false);
    QFont small = StatusBar1->font();
    small.setPointSize(6);
    StatusBar1->setFont(small);

    // The call order is the tab order and thus also the order of references_.
    buildBodyMassPage();
    buildGfrPage();
    buildCreatininePage();
    buildGlucosePage();
    buildCholesterolPage();
    buildQtPage();
    buildHeartRatePage();
    buildPeakFlowPage();
    buildSmokingPage();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addWidget(StatusBar1);
    // The window takes its layout's size hint and cannot be resized. This is why results get a
    // minimum width.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // At least one page must exist for constFirst. currentChanged is connected only after the tabs
    // are built, so the currentChanged(0) emitted when the first tab is added never reaches the
    // slot.
    StatusBar1->showMessage(references_.constFirst());
    connect(PageControl1, &QTabWidget::currentChanged, this, &TfmCalc::PageControl1Change);
}

void TfmCalc::buildBodyMassPage()
{
    PageBuilder page(*this, "tsIMT", QStringLiteral("ИМТ"), QStringLiteral("World Health Organization."));
    // The initial result texts match the default inputs: 70 kg / (1.70 m × 1.70 m) = 24.2 kg/m2.
    sedHeight = page.spin("sedHeight", QStringLiteral("Рост, см"), 120, 250, 2, 170);
    sedWeight = page.spin("sedWeight", QStringLiteral("Масса тела, кг"), 20, 150, 1, 70);
    page.button("tbtnIMT", &TfmCalc::tbtnIMTClick);
    Label10 = page.result(QStringLiteral("ИМТ:"), "Label10", QStringLiteral("24,2 кг/м2"));
    Label55 = page.result(QStringLiteral("Площадь:"), "Label55", QStringLiteral("1,82 м2"));
    Label13 = page.result(QStringLiteral("Ds:"), "Label13", QStringLiteral("нормальный вес"));
    setTextColour(Label13, Colour::Green);
}

void TfmCalc::buildGfrPage()
{
    PageBuilder page(*this, "tsGFR", QStringLiteral("рСКФ"), QStringLiteral("KDIGO, 2013."));
    cbxGFR = page.combo("cbxGFR", QStringLiteral("Формула"),
                        {QStringLiteral("CKD-EPI  "), QStringLiteral("MDRD"), QStringLiteral("Cockcroft-Gault")});
    sedAge1 = page.spin("sedAge1", QStringLiteral("Возраст, годы"), 1, 120, 2, 40);
    sedCreat = page.spin("sedCreat", QStringLiteral("Креатинин плазмы, мкмоль/л"), 50, 2000, 2, 80);
    // std::tie assigns the returned pair to the two members.
    std::tie(rbMen1, rbWomen1) = page.choice("rbMen1", QStringLiteral("Мужчина"), "rbWomen1", QStringLiteral("Женщина"));
    sedWeight1 = page.spin("sedWeight1", QStringLiteral("Масса тела, кг"), 20, 150, 1, 70);
    sedHeight1 = page.spin("sedHeight1", QStringLiteral("Рост, см"), 120, 240, 1, 170);
    page.button("tbtnGFR", &TfmCalc::tbtnGFRClick);
    Label22 = page.result(QStringLiteral("СКФ:"), "Label22", QStringLiteral("106 мл/мин/1,73 м2"));
    // An empty caption leaves the interpretation under the value it belongs to.
    Label26 = page.result(QString(), "Label26", QStringLiteral("норма / ХБП, 1 стадия "));
    setTextColour(Label26, Colour::Green);
}

void TfmCalc::buildCreatininePage()
{
    PageBuilder page(*this, "tsCreat", QStringLiteral("Креатинин"), QStringLiteral("KDIGO, 2013."));
    // The initial result text corresponds to the default input of 1 mg/dl.
    edCreat = page.decimal("edCreat", QStringLiteral("Креатинин плазмы"), QStringLiteral("1"));
    std::tie(rbMg, rbMcm) =
        page.choice("rbMg", QStringLiteral("мг/дл > мкмоль/л"), "rbMcm", QStringLiteral("мкмоль/л > мг/дл"));
    page.button("tbtnCreat", &TfmCalc::tbtnCreatClick);
    Label36 = page.result(QStringLiteral("Креатинин плазмы:"), "Label36", QStringLiteral("88 мкмоль/л"));
}

void TfmCalc::buildGlucosePage()
{
    PageBuilder page(*this, "tsGlucose", QStringLiteral("Глюкоза"), QStringLiteral("АDА, 2020."));
    edGlucose = page.decimal("edGlucose", QStringLiteral("Глюкоза плазмы"), QStringLiteral("100"));
    std::tie(rbMgGlucose, rbMmolGlucose) = page.choice("rbMgGlucose", QStringLiteral("мг/дл > ммоль/л"),
                                                       "rbMmolGlucose", QStringLiteral("ммоль/л > мг/дл"));
    page.button("tbtnGlucose", &TfmCalc::tbtnGlucoseClick);
    Label31 = page.result(QStringLiteral("Глюкоза (натощак):"), "Label31", QStringLiteral("5,6 ммоль/л"));
    Label34 = page.result(QString(), "Label34", QStringLiteral("норма"));
    setTextColour(Label34, Colour::Green);
}

void TfmCalc::buildCholesterolPage()
{
    PageBuilder page(*this, "tsCholest", QStringLiteral("Холестерин"), QStringLiteral("ESC/EAS, 2019."));
    edChol = page.decimal("edChol", QStringLiteral("Холестерин плазмы"), QStringLiteral("116"));
    std::tie(rbMgChol, rbMmolChol) =
        page.choice("rbMgChol", QStringLiteral("мг/дл > ммоль/л"), "rbMmolChol", QStringLiteral("ммоль/л > мг/дл"));
    page.button("tbtnCholest", &TfmCalc::tbtnCholestClick);
    Label38 = page.result(QStringLiteral("Холестерин плазмы:"), "Label38", QStringLiteral("3,0 ммоль/л"));
}

void TfmCalc::buildQtPage()
{
    PageBuilder page(*this, "tsQT", QStringLiteral("QT"), QStringLiteral("ICH/FDA, 2017."));
    sedRR1 = page.spin("sedRR1", QStringLiteral("RR интервал, мсек"), 100, 4000, 2, 1000);
    sedQT = page.spin("sedQT", QStringLiteral("QT измеренный, мсек"), 1, 1000, 2, 400);
    std::tie(rbMen, rbWomen) = page.choice("rbMen", QStringLiteral("Мужчина"), "rbWomen", QStringLiteral("Женщина"));
    page.button("tbtnQT", &TfmCalc::tbtnQTClick);
    Label3 = page.result(QStringLiteral("QT корригированный:"), "Label3", QStringLiteral(" 400 мсек"));
    Label35 = page.result(QString(), "Label35", QStringLiteral("нормальный интервал QT"));
    setTextColour(Label35, Colour::Green);
}

void TfmCalc::buildHeartRatePage()
{
    PageBuilder page(*this, "tsHR", QStringLiteral("ЧСС"), QStringLiteral("ACC."));
    // The initial rate corresponds to the default RR: 60000 / 600 ms = 100 per minute.
    sedRR = page.spin("sedRR", QStringLiteral("RR интервал, мсек"), 100, 4000, 2, 600);
    sedAge = page.spin("sedAge", QStringLiteral("Возраст, годы"), 1, 120, 5, 40);
    page.button("tbtnHR", &TfmCalc::tbtnHRClick);
    Label14 = page.result(QStringLiteral("ЧСС:"), "Label14", QStringLiteral("100 в мин"));
    Label15 = page.result(QStringLiteral("Истинная ЧСС:"), "Label15", QStringLiteral("95 ± 13 в мин"));
}

void TfmCalc::buildPeakFlowPage()
{
    PageBuilder page(*this, "tsPEF", QStringLiteral("ПСВ"),
                     QStringLiteral("European Community for Coal and Steel adopted by the European Respiratory Society."));
    sedPEF6 = page.spin("sedPEF6", QStringLiteral("ПСВ, л/мин"), 5, 1000, 2, 500);
    sedAge6 = page.spin("sedAge6", QStringLiteral("Возраст, годы"), 1, 120, 5, 40);
    sedHeight6 = page.spin("sedHeight6", QStringLiteral("Рост, см"), 120, 250, 2, 170);
    std::tie(rbMan, rbWoman) = page.choice("rbMan", QStringLiteral("Мужчина"), "rbWoman", QStringLiteral("Женщина"));
    page.button("bbtnPEFcalc", &TfmCalc::bbtnPEFcalcClick);
    Label30 = page.result(QStringLiteral("ПСВ % должной:"), "Label30", QStringLiteral("94%"));
    setTextColour(Label30, Colour::Green);
    // Initial zone bounds are shown until the first calculation replaces them.
    const auto zones = page.resultRow(QStringLiteral("Зоны (л/мин):"), {{"Label60", QStringLiteral("  <320  ")},
                                                                      {"Label6080", QStringLiteral("  320-426  ")},
                                                                      {"Label80", QStringLiteral("  >426  ")}});
    Label60 = zones[0];
    Label6080 = zones[1];
    Label80 = zones[2];
    // The usual traffic-light zones of a peak-flow diary.
    setBackground(Label60, Colour::Red);
    setBackground(Label6080, Colour::Yellow);
    setBackground(Label80, Colour::Green);
}

void TfmCalc::buildSmokingPage()
{
    PageBuilder page(*this, "tsSmoke", QStringLiteral("Курение"),
                     QStringLiteral("Zielinski J et al., Chest. 2001;119:731-6; Hersh CP et al., Chest. 2004;126:1443-51"));
    // One row per smoking period; the second counts only when both of its fields are set.
    std::tie(sedSigarettes, sedAdeSmoke) = page.spinPair({"sedSigarettes", QStringLiteral("сигарет/сут"), 1, 200, 2, 20},
                                                         {"sedAdeSmoke", QStringLiteral("лет"), 1, 99, 1, 10});
    std::tie(sedSigarettes1, sedAdeSmoke1) =
        page.spinPair({"sedSigarettes1", QStringLiteral("сигарет/сут"), 0, 200, 2, 0},
                      {"sedAdeSmoke1", QStringLiteral("лет"), 0, 99, 1, 0});
    sedYears = page.spin("sedYears", QStringLiteral("Возраст, годы"), 1, 120, 5, 40);
    page.button("btnSmoke", &TfmCalc::btnSmokeClick);
    Label47 = page.result(QStringLiteral("Пачка-лет:"), "Label47", QStringLiteral("10"));
    Label48 = page.result(QStringLiteral("Риск ХОБЛ:"), "Label48", QStringLiteral("31%"));
    Label52 = page.result(QStringLiteral("Смерть:"), "Label52", QStringLiteral("+20%"));
}

void TfmCalc::showEvent(QShowEvent* event)
{
    // setCurrentIndex emits currentChanged only when the index really changes. When it does, the
    // status bar follows through PageControl1Change.
    PageControl1->setCurrentIndex(0);  // every opening starts on the first page
    QDialog::showEvent(event);
}

void TfmCalc::PageControl1Change(int index)
{
    // value() gives an empty text for an index outside the list, such as -1 when no tab is
    // current.
    StatusBar1->showMessage(references_.value(index));
}

// A text that is no number is shown as an error, while a negative number is only a warning. In
// both cases the caller gets nothing and leaves its labels as they were.
std::optional<double> TfmCalc::decimalOf(QLineEdit* edit)
{
    const std::optional<double> value = readDecimal(edit->text());
    if (!value) {
        messages_.error(decimalError(edit->text()));
        return std::nullopt;
    }
    // A concentration below zero is a slip of the keyboard; classing it as hypoglycaemia
    // or converting it would only mislead.
    if (*value < 0) {
        messages_.warning(QStringLiteral("Значение не может быть отрицательным."));
        return std::nullopt;
    }
    return value;
}

void TfmCalc::showVerdict(QLabel* label, const Verdict& verdict)
{
    label->setText(verdict.text);
    setTextColour(label, verdict.colour);
}

void TfmCalc::tbtnIMTClick()
{
    const BodyMassResult result = bodyMass(valueOf(sedHeight), valueOf(sedWeight));
    Label10->setText(result.index);
    Label55->setText(result.surface);
    showVerdict(Label13, result.verdict);
}

void TfmCalc::tbtnGFRClick()
{
    // The table follows the combo's item order. The clamp turns -1 (no current item) into index 0,
    // CKD-EPI.
    static constexpr GfrFormula formulas[] = {GfrFormula::CkdEpi, GfrFormula::Mdrd, GfrFormula::CockcroftGault};
    GfrInput input;
    input.formula = formulas[std::clamp(cbxGFR->currentIndex(), 0, 2)];
    input.age = valueOf(sedAge1);
    input.creatinine = valueOf(sedCreat);
    input.sex = sexOf(rbWomen1);
    input.weightKg = valueOf(sedWeight1);
    input.heightCm = valueOf(sedHeight1);
    const GfrResult result = gfrResult(glomerularFiltration(input));
    Label22->setText(result.rate);
    showVerdict(Label26, result.stage);
}

void TfmCalc::tbtnCreatClick()
{
    // When decimalOf gives nothing, the label keeps the previous result.
    if (const auto value = decimalOf(edCreat))
        Label36->setText(creatinineText(*value, conversionOf(rbMg)));
}

void TfmCalc::tbtnGlucoseClick()
{
    if (const auto value = decimalOf(edGlucose)) {
        const GlucoseResult result = glucose(*value, conversionOf(rbMgGlucose));
        Label31->setText(result.value);
        showVerdict(Label34, result.verdict);
    }
}

void TfmCalc::tbtnCholestClick()
{
    if (const auto value = decimalOf(edChol))
        Label38->setText(cholesterolText(*value, conversionOf(rbMgChol)));
}

void TfmCalc::tbtnQTClick()
{
    // Here rbWomen, the second button of this page's choice, decides the sex.
    const QtResult result = correctedQtResult(valueOf(sedRR1), valueOf(sedQT), sexOf(rbWomen));
    Label3->setText(result.interval);
    showVerdict(Label35, result.verdict);
}

void TfmCalc::tbtnHRClick()
{
    const HeartRateResult result = heartRate(valueOf(sedRR), valueOf(sedAge));
    Label14->setText(result.rate);
    Label15->setText(result.norm);
}

void TfmCalc::bbtnPEFcalcClick()
{
    const PeakFlowResult result = peakFlow(valueOf(sedPEF6), valueOf(sedAge6), valueOf(sedHeight6), sexOf(rbWoman));
    Label30->setText(result.percent);
    setTextColour(Label30, result.colour);
    Label60->setText(result.redZone);
    Label6080->setText(result.yellowZone);
    Label80->setText(result.greenZone);
}

void TfmCalc::btnSmokeClick()
{
    SmokingInput input;
    input.cigarettes = valueOf(sedSigarettes);
    input.years = valueOf(sedAdeSmoke);
    // Zeros here mean there is no second smoking period.
    input.cigarettes2 = valueOf(sedSigarettes1);
    input.years2 = valueOf(sedAdeSmoke1);
    input.age = valueOf(sedYears);
    const SmokingResult result = smoking(input);
    Label47->setText(result.packYears);
    Label48->setText(result.copdRisk);
    Label52->setText(result.death);
}
