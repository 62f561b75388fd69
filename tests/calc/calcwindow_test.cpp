#include "calc/calcwindow.h"

#include "widgets/messageservice.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QSet>
#include <QTest>

#include <cmath>

#include <gtest/gtest.h>

namespace {

class CalcWindow : public ::testing::Test {
protected:
    widgets::ScriptedMessageService messages;
    TfmCalc window{messages};

    template <typename T = QWidget>
    T* find(const char* name)
    {
        T* widget = window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QString label(const char* name) { return find<QLabel>(name)->text(); }
    QColor colour(const char* name) { return find<QLabel>(name)->palette().color(QPalette::WindowText); }
    void press(const char* button) { find<QAbstractButton>(button)->click(); }
    // Key by key, as a physician types, so the fields' own input checks take part.
    void type(const char* field, const QString& text)
    {
        QLineEdit* edit = window.findChild<QLineEdit*>(QString::fromLatin1(field));
        if (!edit)
            edit = find<QSpinBox>(field)->findChild<QLineEdit*>();
        edit->selectAll();
        edit->del();
        QTest::keyClicks(edit, text);
    }
    void check(const char* button) { find<QAbstractButton>(button)->setChecked(true); }
};

}  // namespace

TEST_F(CalcWindow, EachButtonComputesItsPageFromTheDefaults)
{
    const struct {
        const char* button;
        std::vector<std::pair<const char*, const char*>> labels;
    } pages[] = {
        {"tbtnIMT", {{"Label10", "24,2 кг/м2"}, {"Label55", "1,82 м2"}, {"Label13", "нормальный вес"}}},
        {"tbtnGFR", {{"Label22", "106 мл/мин/1,73 м2"}, {"Label26", "норма / ХБП, 1 стадия"}}},
        {"tbtnCreat", {{"Label36", "88 мкмоль/л "}}},
        {"tbtnGlucose", {{"Label31", "5,6 ммоль/л "}, {"Label34", "норма"}}},
        {"tbtnCholest", {{"Label38", "3,0 ммоль/л "}}},
        {"tbtnQT", {{"Label3", " 400 мсек "}, {"Label35", "нормальный интервал QT"}}},
        {"tbtnHR", {{"Label14", "100 в мин"}, {"Label15", "95 ± 13 в мин"}}},
        {"bbtnPEFcalc", {{"Label30", "94%"}, {"Label60", "  <320  "}, {"Label6080", "  320-426  "}, {"Label80", "  >426  "}}},
        {"btnSmoke", {{"Label47", "10"}, {"Label48", "31%"}, {"Label52", "+20%"}}},
    };
    for (const auto& page : pages) {
        // Blank the labels first so only the press can have written them; each button
        // writes its own page and no other.
        for (const auto& [name, text] : page.labels)
            find<QLabel>(name)->clear();
        press(page.button);
        for (const auto& [name, text] : page.labels)
            EXPECT_EQ(label(name), QString::fromUtf8(text)) << page.button << " " << name;
    }
    EXPECT_EQ(colour("Label13"), QColor(0, 110, 0));
    EXPECT_EQ(colour("Label30"), QColor(0, 110, 0));
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(CalcWindow, ChoicesOnThePageReachTheFormulas)
{
    find<QComboBox>("cbxGFR")->setCurrentIndex(1);  // MDRD
    check("rbWomen1");
    press("tbtnGFR");
    EXPECT_EQ(label("Label22"), u"73 мл/мин/1,73 м2");
    EXPECT_EQ(label("Label26"), u"ХБП, 2 стадия");
    EXPECT_EQ(colour("Label26"), QColor(100, 100, 0));

    type("edCreat", QStringLiteral("80"));
    check("rbMcm");
    press("tbtnCreat");
    EXPECT_EQ(label("Label36"), u"0,9 мг/дл ");

    type("edGlucose", QStringLiteral("7"));
    check("rbMmolGlucose");
    press("tbtnGlucose");
    EXPECT_EQ(label("Label31"), u"126 мг/дл ");
    EXPECT_EQ(label("Label34"), u"сахарный диабет");
    EXPECT_EQ(colour("Label34"), QColor(128, 0, 0));

    type("edChol", QStringLiteral("5"));
    check("rbMmolChol");
    press("tbtnCholest");
    EXPECT_EQ(label("Label38"), u"193 мг/дл ");

    type("sedQT", QStringLiteral("460"));
    press("tbtnQT");
    EXPECT_EQ(label("Label35"), u"пограничный интервал QT");
    check("rbWomen");
    press("tbtnQT");
    EXPECT_EQ(label("Label35"), u"нормальный интервал QT");

    type("sedAge", QStringLiteral("39"));
    press("tbtnHR");
    EXPECT_EQ(label("Label15"), u"96 ± 17 в мин");

    type("sedAge6", QStringLiteral("18"));
    check("rbWoman");
    press("bbtnPEFcalc");
    EXPECT_EQ(label("Label30"), u"108%");

    type("sedSigarettes1", QStringLiteral("10"));
    type("sedAdeSmoke1", QStringLiteral("5"));
    press("btnSmoke");
    EXPECT_EQ(label("Label47"), u"13");
}

TEST_F(CalcWindow, DecimalFieldsTakePointOrCommaAndKeepResultsOnError)
{
    type("edCreat", QStringLiteral("1.5"));
    press("tbtnCreat");
    EXPECT_EQ(label("Label36"), u"133 мкмоль/л ");
    type("edCreat", QStringLiteral("1,5"));
    find<QLabel>("Label36")->clear();
    press("tbtnCreat");
    EXPECT_EQ(label("Label36"), u"133 мкмоль/л ");
    EXPECT_TRUE(messages.shown.isEmpty());

    type("edGlucose", QStringLiteral("abc"));
    press("tbtnGlucose");
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].kind, widgets::ScriptedMessageService::Kind::Error);
    EXPECT_EQ(messages.shown[0].text, u"«abc» не является числом. Введите число, например 120 или 36,6.");
    EXPECT_EQ(label("Label31"), u"5,6 ммоль/л");
    EXPECT_EQ(label("Label34"), u"норма");

    type("edChol", QStringLiteral("3.0.1"));
    press("tbtnCholest");
    EXPECT_EQ(messages.texts().last(), u"«3,0,1» не является числом. Введите число, например 120 или 36,6.");
    EXPECT_EQ(label("Label38"), u"3,0 ммоль/л");

    type("edGlucose", QStringLiteral("-5"));
    press("tbtnGlucose");
    EXPECT_EQ(messages.shown.last().kind, widgets::ScriptedMessageService::Kind::Warning);
    EXPECT_EQ(messages.shown.last().text, u"Значение не может быть отрицательным.");
    EXPECT_EQ(label("Label34"), u"норма");
}

TEST_F(CalcWindow, WholeNumberFieldsRoundDecimalsAndKeepTheirValueOnNoNumber)
{
    const struct {
        const char* field;
        const char* typed;
        int value;
        const char* message;  // empty: none
    } cases[] = {
        {"sedHeight", "300", 250, ""},
        {"sedHeight", "100", 120, ""},
        {"sedWeight", "70,5", 71, ""},
        {"sedWeight", "70.4", 70, ""},
        {"sedWeight", "200,7", 150, ""},
        {"sedWeight", "abc", 150, "«abc» — не число. Оставлено прежнее значение: 150."},
        {"sedWeight", "-", 150, "«-» — не число. Оставлено прежнее значение: 150."},
        {"sedWeight", "", 150, "Поле пусто. Оставлено прежнее значение: 150."},
    };
    for (const auto& c : cases) {
        messages.clear();
        type(c.field, QString::fromUtf8(c.typed));
        press("tbtnIMT");
        QApplication::processEvents();
        EXPECT_EQ(find<QSpinBox>(c.field)->value(), c.value) << c.field << " '" << c.typed << "'";
        EXPECT_EQ(messages.texts().join(u'|'), QString::fromUtf8(c.message)) << c.typed;
    }
    EXPECT_EQ(label("Label10"), u"104,2 кг/м2");  // 150 kg at 120 cm
}

namespace {

// WCAG 2 contrast ratio of two colours.
double contrast(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

TEST_F(CalcWindow, EveryKidneyStageReadsClearlyOnItsBackground)
{
    // Creatinine for a 40-year-old man by CKD-EPI, one value inside each stage.
    const struct {
        const char* creatinine;
        const char* stage;
    } stages[] = {
        {"80", "норма / ХБП, 1 стадия"}, {"110", "ХБП, 2 стадия"}, {"150", "ХБП, 3а стадия"},
        {"200", "ХБП, 3б стадия"},       {"300", "ХБП, 4 стадия"}, {"600", "ХБП, 5 стадия"},
    };
    find<QTabWidget>("PageControl1")->setCurrentIndex(1);
    QSet<QRgb> colours;
    for (const auto& s : stages) {
        type("sedCreat", QString::fromLatin1(s.creatinine));
        press("tbtnGFR");
        EXPECT_EQ(label("Label26"), QString::fromUtf8(s.stage)) << s.creatinine;
        const QPalette palette = find<QLabel>("Label26")->palette();
        const QColor text = palette.color(QPalette::WindowText);
        colours.insert(text.rgb());
        for (const QColor& background : {palette.color(QPalette::Window), QColor(Qt::white), QColor(224, 224, 224)})
            EXPECT_GE(contrast(text, background), 4.5) << s.stage << " on " << background.name().toStdString();
        if (const QString shots = qEnvironmentVariable("QUORVALE_SCREENSHOTS"); !shots.isEmpty())
            window.grab().save(shots + QStringLiteral("/calc-gfr-%1.png").arg(QString::fromLatin1(s.creatinine)));
    }
    EXPECT_EQ(colours.size(), 6);  // each stage its own colour
}

TEST_F(CalcWindow, CreatinineWithADecimalCommaGivesTheRightFiltration)
{
    // 88,4 µmol/l once read as the field's lower bound of 50 and gave 129.
    type("sedCreat", QStringLiteral("88,4"));
    press("tbtnGFR");
    EXPECT_EQ(find<QSpinBox>("sedCreat")->value(), 88);
    EXPECT_EQ(label("Label22"), u"94 мл/мин/1,73 м2");
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(CalcWindow, NoNumberIsReportedOnceWhenTheFieldIsLeftOrConfirmed)
{
    window.show();
    auto* creat = find<QSpinBox>("sedCreat");
    find<QTabWidget>("PageControl1")->setCurrentIndex(1);
    for (const auto leave : {+[](QSpinBox* f) { QTest::keyClick(f, Qt::Key_Return); },
                             +[](QSpinBox* f) { f->clearFocus(); }}) {
        messages.clear();
        creat->setFocus();
        type("sedCreat", QStringLiteral("8o"));
        leave(creat);
        press("tbtnGFR");
        QApplication::processEvents();
        EXPECT_EQ(creat->value(), 80);
        EXPECT_EQ(messages.texts(), QStringList{"«8o» — не число. Оставлено прежнее значение: 80."});
    }
}

TEST_F(CalcWindow, StatusBarCarriesTheReferenceOfThePage)
{
    auto* pages = find<QTabWidget>("PageControl1");
    auto* status = find<QStatusBar>("StatusBar1");
    EXPECT_EQ(window.windowTitle(), u"Калькуляторы ");
    EXPECT_EQ(status->font().pointSize(), 6);
    ASSERT_EQ(pages->count(), 9);

    const char* expected[][2] = {
        {"ИМТ", "World Health Organization."},
        {"рСКФ", "KDIGO, 2013."},
        {"Креатинин", "KDIGO, 2013."},
        {"Глюкоза", "АDА, 2020."},
        {"Холестерин", "ESC/EAS, 2019."},
        {"QT", "ICH/FDA, 2017."},
        {"ЧСС", "ACC."},
        {"ПСВ", "European Community for Coal and Steel adopted by the European Respiratory Society."},
    };
    EXPECT_EQ(status->currentMessage(), u"World Health Organization.");
    for (int i = 8; i >= 0; --i) {
        pages->setCurrentIndex(i);
        if (i < 8) {
            EXPECT_EQ(pages->tabText(i), QString::fromUtf8(expected[i][0]));
            EXPECT_EQ(status->currentMessage(), QString::fromUtf8(expected[i][1])) << i;
        } else {
            EXPECT_EQ(pages->tabText(i), u"Курение");
            EXPECT_TRUE(status->currentMessage().contains(u"Chest. 2001;119:731-6; "));
            EXPECT_TRUE(status->currentMessage().endsWith(u"Chest. 2004;126:1443-51"));
        }
    }

    pages->setCurrentIndex(4);
    window.show();
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(status->currentMessage(), u"World Health Organization.");
    window.hide();
}
