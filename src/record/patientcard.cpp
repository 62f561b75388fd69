/*
 * The patient card: builds four tab pages and binds their controls to fields of the current row of
 * fdqMain. Most controls use FieldBinding and the three dates use DateFieldBinding. AGE and Mark
 * are loaded and written by hand, because their controls map values (a blank age, mark codes). A
 * program-made show runs FormShow, which sets the caption and begins the window transaction.
 * done() runs FormClose, which stores half-typed dates, tidies ICD10S and commits, and keeps the
 * card open when the user keeps unsaved edits. The buttons compute fields through setField, which
 * turns dataset exceptions into messages.
 */
#include "record/patientcard.h"

#include "core/dates.h"
#include "core/patientrules.h"
#include "core/settings.h"
#include "data/datamodule.h"
#include "data/fieldbinding.h"
#include "record/datefieldbinding.h"
#include "record/historywindow.h"
#include "widgets/appcontext.h"
#include "widgets/icons.h"
#include "widgets/messageservice.h"
#include "widgets/spellhighlighter.h"

#include <utility>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using data::errorText;

namespace {

// Writing this value from the spin box stores a null AGE, and a null AGE loads back as this value.
constexpr int kMinAge = 0;  // shown blank: no age given
constexpr int kMaxAge = 120;
// Item data of the "пусто" entry. Codes 0..9 are the indices of kMarkTexts, so 10 is one past the
// last. A null or unknown Mark also shows this entry.
constexpr int kNoMark = 10;


// Local places and clinics offered while the settings name none.
const QStringList kBuiltInTowns = {
    QStringLiteral("Тверь"),     QStringLiteral("Ржев"),         QStringLiteral("Торжок"),
    QStringLiteral("Кимры"),     QStringLiteral("Вышний Волочёк"), QStringLiteral("Конаково"),
    QStringLiteral("Бежецк"),    QStringLiteral("Осташков"),     QStringLiteral("Нелидово"),
    QStringLiteral("Удомля"),    QStringLiteral("Лихославль"),   QStringLiteral("Кашин"),
    QStringLiteral("Старица"),   QStringLiteral("Калязин"),
};

// Start items of the clinic list. fillPickLists replaces or clears them depending on the settings.
const QStringList kBuiltInClinics = {
    QStringLiteral("Городская поликлиника №1"),
    QStringLiteral("Городская поликлиника №2"),
    QStringLiteral("Городская поликлиника №3"),
    QStringLiteral("Городская поликлиника №4"),
    QStringLiteral("Городская поликлиника №5"),
    QStringLiteral("Городская поликлиника №6"),
    QStringLiteral("Городская поликлиника №7"),
    QStringLiteral("Городская поликлиника №8"),
    QStringLiteral("Городская поликлиника №9"),
    QStringLiteral("Городская поликлиника №10"),
    QStringLiteral("Поликлиника ГКБ №6"),
    QStringLiteral("Поликлиника ГКБ №7"),
    QStringLiteral("Консультативная поликлиника ОКБ"),
    QStringLiteral("Областной кардиологический диспансер"),
    QStringLiteral("Областной онкологический диспансер"),
    QStringLiteral("Областной эндокринологический центр"),
    QStringLiteral("Ржевская ЦРБ"),
    QStringLiteral("Торжокская ЦРБ"),
    QStringLiteral("Кимрская ЦРБ"),
    QStringLiteral("Конаковская ЦРБ"),
    QStringLiteral("Бежецкая ЦРБ"),
    QStringLiteral("Вышневолоцкая ЦРБ"),
    QStringLiteral("Калининская ЦРБ"),
    QStringLiteral("Осташковская ЦРБ"),
};

// The index of each text is the code stored in Mark, and the mark icon is chosen by the same code.
const QStringList kMarkTexts = {
    QStringLiteral("NB"),       QStringLiteral("информация"),     QStringLiteral("позвонить"),
    QStringLiteral("лист ожидания"), QStringLiteral("оплата"),    QStringLiteral("письмо"),
    QStringLiteral("рецепт"),   QStringLiteral("повторный прием"), QStringLiteral("наблюдение"),
    QStringLiteral("смерть"),
};

// The ICD-10 name dictionary in ascending order of names, read from the shared dataset without
// moving its current row. The comorbidity window may re-sort that dataset, so the order is
// restored here (stable, so equal names keep the dataset's order).
QList<core::DictionaryEntry> icdDictionary(data::Dataset& icd)
{
    // Opens the dataset on first use. Otherwise its rows are read as they are.
    if (!icd.isOpen())
        icd.open();
    const int name = icd.fieldIndex(QStringLiteral("dstext"));
    const int code = icd.fieldIndex(QStringLiteral("icdcode"));
    QList<core::DictionaryEntry> entries;
    // Reads by view row index, so the dataset's current row never moves.
    entries.reserve(icd.viewRowCount());
    for (int row = 0; row < icd.viewRowCount(); ++row)
        entries.append({icd.value(row, name).toString(), icd.value(row, code).toString()});
    // QString's < compares UTF-16 code units, not the locale's collation.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return entries;
}

// A closed dataset or a current row of -1 counts as no row. Nearly every action of the card checks
// this first.
bool hasCurrentRow(const data::Dataset& ds) { return ds.isOpen() && ds.currentRow() >= 0; }

QString textOf(const data::Dataset& ds, const QString& field)
{
    // Gives an empty string instead of reading a field when there is no row.
    return hasCurrentRow(ds) ? ds.asString(field) : QString();
}

QToolButton* smallButton(const QString& name, const QString& text, const QString& icon, const QString& hint)
{
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint);
    const QIcon picture = widgets::commandIcon(icon);
    // Without an icon the button shows only its text, so callers that pass empty text set a
    // fallback label themselves.
    if (!picture.isNull()) {
        button->setIcon(picture);
        // Icon only when there is no text, otherwise icon and text side by side.
        button->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    }
    return button;
}

template <class T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QComboBox* pickCombo(const char* name, const QStringList& items, bool freeText)
{
    auto* combo = named(new QComboBox, name);
    combo->setEditable(freeText);
    combo->addItems(items);
    // Typed text is not added to the item list; it stays as the edit text the field binding reads.
    if (freeText)
        combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

QWidget* inRow(std::initializer_list<QWidget*> widgets)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : widgets)
        layout->addWidget(w);
    // The trailing stretch keeps the widgets at their own width, packed to the left.
    layout->addStretch();
    return row;
}

QPlainTextEdit* memo(const char* name)
{
    auto* m = named(new QPlainTextEdit, name);
    // Tab moves to the next control instead of inserting a tab character.
    m->setTabChangesFocus(true);
    return m;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TfmDataEdit

TfmDataEdit::TfmDataEdit(AppContext& context, QWidget* parent)
    : QDialog(parent), context_(context), fdqMain_(*context.dm->fdqMain), transaction_(context, *context.dm->fdqMain)
{
    setObjectName(QStringLiteral("fmDataEdit"));
    setWindowTitle(QStringLiteral("Правка"));
    // The pick lists are filled before the bindings exist, so the lists are final before any field
    // value is loaded into them.
    buildControls();
    for (QPlainTextEdit* text : {dbmDs1, dbmDs12, dbmHyst1, dbmLife1, dbmRecommend1})
        widgets::attachSpellCheck(text, context.spell);
    fillPickLists();
    bindControls();
    // Shown without waiting, the card follows the patient the list moves to: so does its caption.
    connect(&fdqMain_, &data::Dataset::currentRowChanged, this, [this] {
        // A hidden card ignores row moves. FormShow sets the caption again when it is next shown.
        if (isVisible())
            showCaption();
    });
    resize(760, 500);
}

TfmDataEdit::~TfmDataEdit()
{
    // A card still open when the program ends stores its row like any other closing.
    if (transaction_.active())
        FormClose();
}

void TfmDataEdit::buildControls()
{
    PageControl1 = named(new QTabWidget, "PageControl1");
    PageControl1->addTab(buildDataPage(), QStringLiteral("Данные"));
    PageControl1->addTab(buildDiagnosisPage(), QStringLiteral("Диагноз"));
    PageControl1->addTab(buildHistoryPage(), QStringLiteral("История"));
    PageControl1->addTab(buildConclusionPage(), QStringLiteral("Заключение"));

    bbtnOK = named(new QPushButton(QStringLiteral("Выход")), "bbtnOK");
    bbtnOK->setIcon(widgets::commandIcon(QStringLiteral("exit")));
    // Not auto-default, so the button does not become the default button when it gets focus.
    bbtnOK->setAutoDefault(false);
    connect(bbtnOK, &QPushButton::clicked, this, &QDialog::accept);

    sbtnHistory = smallButton(QStringLiteral("sbtnHistory"), QStringLiteral("История изменений"), QStringLiteral("versions"),
                              QStringLiteral("Прежние версии карточки (Ctrl+Shift+H)"));
    connect(sbtnHistory, &QToolButton::clicked, this, &TfmDataEdit::sbtnHistoryClick);
    // The shortcut clicks the button, so the same slot and its no-row guard run.
    auto* historyKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H), this);
    connect(historyKey, &QShortcut::activated, sbtnHistory, &QToolButton::click);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(sbtnHistory);
    bottom->addStretch();
    bottom->addWidget(bbtnOK);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(bottom);
}

QWidget* TfmDataEdit::buildDataPage()
{
    dbedFAM1 = named(new QLineEdit, "dbedFAM1");
    dbedNAME1 = named(new QLineEdit, "dbedNAME1");
    dbedNAME2 = named(new QLineEdit, "dbedNAME2");
    dbedFAM1->setPlaceholderText(QStringLiteral("фамилия"));
    dbedNAME1->setPlaceholderText(QStringLiteral("имя"));
    dbedNAME2->setPlaceholderText(QStringLiteral("отчество"));
    dbedPTNMB1 = named(new QLineEdit, "dbedPTNMB1");
    dbcbxSex1 = pickCombo("dbcbxSex1", {QStringLiteral("м"), QStringLiteral("ж")}, false);
    dbcbxOutpatients = pickCombo("dbcbxOutpatients", kBuiltInClinics, true);
    dbcbxOutpatients->setMaxVisibleItems(24);
    dbedDataInput = named(new QLineEdit, "dbedDataInput");
    dbedDataUpdate = named(new QLineEdit, "dbedDataUpdate");
    sbtnCurrDate = smallButton(QStringLiteral("sbtnCurrDate"), {}, QStringLiteral("calendar"),
                               QStringLiteral("Сегодняшняя дата"));
    // The button was made with empty text. Without the calendar icon it would be blank, so it gets
    // a word instead.
    if (sbtnCurrDate->icon().isNull())
        sbtnCurrDate->setText(QStringLiteral("Сегодня"));
    ehdbedAGE1 = named(new QSpinBox, "ehdbedAGE1");
    // With the special value text, the minimum 0 shows as a blank box; values above 120 cannot be
    // typed.
    ehdbedAGE1->setRange(kMinAge, kMaxAge);
    ehdbedAGE1->setSpecialValueText(QStringLiteral(" "));
    dbedDataBirthday = named(new QLineEdit, "dbedDataBirthday");
    btnAgeCalc = named(new QPushButton(QStringLiteral("Возраст по дню рождения")), "btnAgeCalc");
    btnAgeCalc->setAutoDefault(false);
    dbedWeight = named(new QLineEdit, "dbedWeight");
    dbedHeght = named(new QLineEdit, "dbedHeght");
    dbedBMI = named(new QLineEdit, "dbedBMI");
    sbtnBMI = smallButton(QStringLiteral("sbtnBMI"), {}, QStringLiteral("calculator"),
                          QStringLiteral("Рассчитать ИМТ по массе тела и росту"));
    if (sbtnBMI->icon().isNull())
        sbtnBMI->setText(QStringLiteral("ИМТ"));
    DBComboBox1 = pickCombo("DBComboBox1",
                            {QStringLiteral("неработающий"), QStringLiteral("пенсионер"), QStringLiteral("предприниматель"),
                             QStringLiteral("студент"), QStringLiteral("учащийся"), QStringLiteral("школьник"),
                             QStringLiteral("инвалид 3 гр."), QStringLiteral("инвалид 2 гр."),
                             QStringLiteral("инвалид 1 гр.")},
                            true);
    dbedContact1 = named(new QLineEdit, "dbedContact1");
    dbcbxWho1 = pickCombo("dbcbxWho1", {}, true);
    DBComboBoxEh1 = pickCombo("DBComboBoxEh1", {}, false);
    for (int code = 0; code < kMarkTexts.size(); ++code)
        DBComboBoxEh1->addItem(widgets::markIcon(code), kMarkTexts[code], code);
    // Choosing this entry writes 10 into Mark, not null.
    DBComboBoxEh1->addItem(QStringLiteral("пусто"), kNoMark);
    DBComboBoxEh1->setMaxVisibleItems(18);
    dbcbxType1 = pickCombo("dbcbxType1", {QStringLiteral("платно"), QStringLiteral("бесплатно")}, false);
    dbcbxCity1 = pickCombo("dbcbxCity1", kBuiltInTowns, true);
    dbedADRESS1 = named(new QLineEdit, "dbedADRESS1");

    for (QLineEdit* date : {dbedDataInput, dbedDataUpdate, dbedDataBirthday})
        date->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 24);
    for (QWidget* shortField : {static_cast<QWidget*>(dbedPTNMB1), static_cast<QWidget*>(dbcbxSex1),
                                static_cast<QWidget*>(ehdbedAGE1), static_cast<QWidget*>(dbedWeight),
                                static_cast<QWidget*>(dbedHeght), static_cast<QWidget*>(dbedBMI)})
        shortField->setFixedWidth(110);

    auto* page = new QWidget;
    auto* names = new QHBoxLayout;
    names->addWidget(dbedFAM1);
    names->addWidget(dbedNAME1);
    names->addWidget(dbedNAME2);

    auto* left = new QFormLayout;
    left->addRow(QStringLiteral("Номер карты"), dbedPTNMB1);
    left->addRow(QStringLiteral("Пол"), dbcbxSex1);
    left->addRow(QStringLiteral("Дата ввода"), dbedDataInput);
    left->addRow(QStringLiteral("Дата обновления"), inRow({dbedDataUpdate, sbtnCurrDate}));
    left->addRow(QStringLiteral("День рождения"), inRow({dbedDataBirthday, btnAgeCalc}));
    left->addRow(QStringLiteral("Возраст, годы"), ehdbedAGE1);
    left->addRow(QStringLiteral("Масса тела, кг"), dbedWeight);
    left->addRow(QStringLiteral("Рост, см"), dbedHeght);
    left->addRow(QStringLiteral("ИМТ, кг/м2"), inRow({dbedBMI, sbtnBMI}));

    auto* right = new QFormLayout;
    right->addRow(QStringLiteral("Поликлиника"), dbcbxOutpatients);
    right->addRow(QStringLiteral("Работа"), DBComboBox1);
    right->addRow(QStringLiteral("Контакты"), dbedContact1);
    right->addRow(QStringLiteral("Направитель"), dbcbxWho1);
    right->addRow(QStringLiteral("Метка"), DBComboBoxEh1);
    right->addRow(QStringLiteral("Прием"), dbcbxType1);
    right->addRow(QStringLiteral("Город/село"), dbcbxCity1);
    right->addRow(QStringLiteral("Адрес"), dbedADRESS1);

    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addSpacing(16);
    columns->addLayout(right, 1);

    auto* fio = new QFormLayout;
    fio->addRow(QStringLiteral("Ф.И.О."), names);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(fio);
    layout->addSpacing(8);
    layout->addLayout(columns);
    layout->addStretch();
    return page;
}

QWidget* TfmDataEdit::buildDiagnosisPage()
{
    dbmDs1 = memo("dbmDs1");
    dbedICD1 = named(new QLineEdit, "dbedICD1");
    dbedICD1->setMaximumWidth(120);
    DBEdit1 = named(new QLineEdit, "DBEdit1");
    sbtnICD = smallButton(QStringLiteral("sbtnICD"), QStringLiteral("МКБ"), QStringLiteral("icd10"),
                          QStringLiteral("Справочник МКБ-10"));
    // Disabled when no ICD-10 picker is set in the context. The click handler checks again before
    // calling it.
    sbtnICD->setEnabled(bool(context_.pickIcd10Code));
    sbtnICodes = smallButton(QStringLiteral("sbtnICodes"), QStringLiteral("Коды"), QStringLiteral("search"),
                             QStringLiteral("Найти коды МКБ-10 по тексту диагноза"));
    dbmDs12 = memo("dbmDs12");

    auto* codes = new QHBoxLayout;
    codes->addWidget(new QLabel(QStringLiteral("МКБ")));
    codes->addWidget(dbedICD1);
    codes->addWidget(sbtnICD);
    codes->addSpacing(12);
    codes->addWidget(new QLabel(QStringLiteral("Коморбидность")));
    codes->addWidget(DBEdit1, 1);
    codes->addWidget(sbtnICodes);

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* diagnosis = new QLabel(QStringLiteral("Диагноз"));
    diagnosis->setBuddy(dbmDs1);
    layout->addWidget(diagnosis);
    layout->addWidget(dbmDs1, 3);
    layout->addLayout(codes);
    auto* cure = new QLabel(QStringLiteral("Лечение предыдущее"));
    cure->setBuddy(dbmDs12);
    layout->addWidget(cure);
    layout->addWidget(dbmDs12, 2);
    connect(sbtnICodes, &QToolButton::clicked, this, &TfmDataEdit::sbtnICodesClick);
    connect(sbtnICD, &QToolButton::clicked, this, [this] {
        if (context_.pickIcd10Code)
            context_.pickIcd10Code();
    });
    return page;
}

QWidget* TfmDataEdit::buildHistoryPage()
{
    dbmHyst1 = memo("dbmHyst1");
    dbmLife1 = memo("dbmLife1");
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("История болезни")));
    layout->addWidget(dbmHyst1, 1);
    layout->addWidget(new QLabel(QStringLiteral("История жизни")));
    layout->addWidget(dbmLife1, 1);
    return page;
}

QWidget* TfmDataEdit::buildConclusionPage()
{
    dbmRecommend1 = memo("dbmRecommend1");
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(dbmRecommend1);
    return page;
}

void TfmDataEdit::fillPickLists()
{
    const core::AppSettings& settings = *context_.settings;
    const std::pair<QComboBox*, QString> lists[] = {
        {dbcbxWho1, settings.Senders},
        {dbcbxCity1, settings.City},
        {dbcbxOutpatients, settings.Outpatients},
    };
    // The order matters because the loop stops at the first empty setting after clearing that
    // list. If City is empty, the sender list gets its settings items, the town list is left empty
    // and the clinics keep kBuiltInClinics.
    for (const auto& [combo, setting] : lists) {
        combo->clear();
        const QStringList items = core::splitPickList(setting);
        // An empty setting leaves this list empty and the later ones with their own entries.
        if (items.isEmpty())
            break;
        combo->addItems(items);
    }
}

void TfmDataEdit::bindControls()
{
    // Every field bound through FieldBinding. The dates, AGE and Mark are bound separately below.
    const std::pair<QWidget*, const char*> plain[] = {
        {dbedFAM1, "FAM"},           {dbedNAME1, "NAME1"},      {dbedNAME2, "NAME2"},
        {dbedPTNMB1, "PTNMB"},       {dbcbxSex1, "SEX"},        {dbcbxOutpatients, "policlinic"},
        {dbedWeight, "WEIGHT"},      {dbedHeght, "HEIGHT"},     {dbedBMI, "bmi"},
        {DBComboBox1, "WORK"},       {dbedContact1, "PHONE"},   {dbcbxWho1, "SEND"},
        {dbcbxType1, "MONEY"},       {dbcbxCity1, "CITY"},      {dbedADRESS1, "ADRESS"},
        {dbmDs1, "DS_MAIN"},         {dbedICD1, "ICD10"},       {DBEdit1, "ICD10S"},
        {dbmDs12, "cure"},           {dbmHyst1, "AR_HYST"},     {dbmLife1, "MORBI_HYST"},
        {dbmRecommend1, "CONCLUSION"},
    };
    for (const auto& [editor, field] : plain) {
        auto* binding = new data::FieldBinding(fdqMain_, QString::fromLatin1(field), editor);
        connect(binding, &data::FieldBinding::failed, this, [this](const QString& m) { context_.messages->error(m); });
    }
    const std::pair<QLineEdit*, const char*> dates[] = {
        {dbedDataInput, "data_input"}, {dbedDataUpdate, "data_last"}, {dbedDataBirthday, "birthday"}};
    for (const auto& [editor, field] : dates) {
        // Each date binding's parent is its editor; eventFilter uses this to find the binding of
        // the field losing focus.
        dateBindings_ << new DateFieldBinding(fdqMain_, QString::fromLatin1(field), editor, *context_.messages);
        // The card watches each date editor for FocusOut.
        editor->installEventFilter(this);
    }
    // The birthday binding is the last element of dates, so this relies on that array's order.
    birthdayBinding_ = dateBindings_.last();
    bindAge();
    bindMark();

    connect(sbtnCurrDate, &QToolButton::clicked, this, &TfmDataEdit::sbtnCurrDateClick);
    connect(sbtnBMI, &QToolButton::clicked, this, &TfmDataEdit::sbtnBMIClick);
    connect(btnAgeCalc, &QPushButton::clicked, this, &TfmDataEdit::btnAgeCalcClick);
}

void TfmDataEdit::bindAge()
{
    auto load = [this] {
        // setValue emits valueChanged. The flag stops the writer below from storing the loaded
        // value back into the row.
        loadingControls_ = true;
        const bool hasRow = hasCurrentRow(fdqMain_);
        ehdbedAGE1->setEnabled(hasRow);
        const QVariant age = hasRow ? fdqMain_.fieldByName(QStringLiteral("AGE")) : QVariant();
        // A null AGE shows blank. Stored 130 is shown as 120, and that clamped value is not
        // written back while loading.
        ehdbedAGE1->setValue(age.isNull() ? kMinAge : std::clamp(age.toInt(), kMinAge, kMaxAge));
        loadingControls_ = false;
    };
    // The control reloads on a move to another row, a change of the row, a reset and a state
    // change, so it never shows a stale value.
    for (auto signal : {&data::Dataset::currentRowChanged, &data::Dataset::rowChanged})
        connect(&fdqMain_, signal, this, load);
    connect(&fdqMain_, &data::Dataset::dataReset, this, load);
    connect(&fdqMain_, &data::Dataset::stateChanged, this, load);
    connect(ehdbedAGE1, &QSpinBox::valueChanged, this, [this](int value) {
        if (!loadingControls_ && hasCurrentRow(fdqMain_))
            setField(QStringLiteral("AGE"), value == kMinAge ? QVariant() : QVariant(value));
    });
    load();
}

void TfmDataEdit::bindMark()
{
    auto load = [this] {
        loadingControls_ = true;
        const bool hasRow = hasCurrentRow(fdqMain_);
        DBComboBoxEh1->setEnabled(hasRow);
        const QVariant mark = hasRow ? fdqMain_.fieldByName(QStringLiteral("Mark")) : QVariant();
        // A null Mark, or a code no item carries, selects the "пусто" entry.
        const int found = mark.isNull() ? -1 : DBComboBoxEh1->findData(mark.toInt());
        DBComboBoxEh1->setCurrentIndex(found >= 0 ? found : DBComboBoxEh1->findData(kNoMark));
        loadingControls_ = false;
    };
    for (auto signal : {&data::Dataset::currentRowChanged, &data::Dataset::rowChanged})
        connect(&fdqMain_, signal, this, load);
    connect(&fdqMain_, &data::Dataset::dataReset, this, load);
    connect(&fdqMain_, &data::Dataset::stateChanged, this, load);
    // activated fires only on a user's choice, not on setCurrentIndex, so loading never writes.
    connect(DBComboBoxEh1, &QComboBox::activated, this, [this](int index) {
        if (!loadingControls_ && hasCurrentRow(fdqMain_))
            setField(QStringLiteral("Mark"), DBComboBoxEh1->itemData(index));
    });
    load();
}

void TfmDataEdit::selectPage(int index)
{
    // An index outside 0..3 leaves the current page unchanged.
    if (index >= 0 && index < PageControl1->count())
        PageControl1->setCurrentIndex(index);
}

void TfmDataEdit::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Skipped while a transaction is active, so a second show in one editing cycle doesn't begin
    // another.
    if (!event->spontaneous() && !transaction_.active())
        FormShow();
}

bool TfmDataEdit::showCaption()
{
    // Without a row the title stays as it was and no date error is reported.
    if (!hasCurrentRow(fdqMain_))
        return false;
    bool dateError = false;
    // patientCaption sets dateError when the birthday is not a date. The caption uses today's
    // date.
    setWindowTitle(core::patientCaption(fdqMain_.asString(QStringLiteral("FAM")),
                                        fdqMain_.asString(QStringLiteral("NAME1")),
                                        fdqMain_.asString(QStringLiteral("NAME2")),
                                        fdqMain_.asString(QStringLiteral("birthday")), QDate::currentDate(), &dateError));
    return dateError;
}

void TfmDataEdit::FormShow()
{
    // The card still opens so the date can be put right; the message comes once it is up.
    if (showCaption()) {
        const QString birthday = fdqMain_.asString(QStringLiteral("birthday"));
        // A zero timer puts the warning after the show event returns, once the card is on screen.
        // The birthday text is the one read at show time.
        QTimer::singleShot(0, this, [this, birthday] { reportDateError(birthday); });
    }
    // Shown without waiting (a new patient), the card holds no transaction: the windows opened
    // meanwhile from the main window would only nest in it and stay undurable until it closes.
    transaction_.begin(!isModal());
    focusPage();
}

void TfmDataEdit::focusPage()
{
    // Entry i is the first field of page i, in the order the pages were added.
    QWidget* const first[] = {dbedFAM1, dbmDs1, dbmHyst1, dbmRecommend1};
    const int page = PageControl1->currentIndex();
    if (page >= 0 && page < int(std::size(first)))
        first[page]->setFocus();
}

void TfmDataEdit::done(int result)
{
    if (!FormClose())
        return;  // stays open with what was typed, for another try
    QDialog::done(result);
}

bool TfmDataEdit::eventFilter(QObject* watched, QEvent* event)
{
    // A masked edit reports the end of editing only for a complete date; a half-typed one must
    // be checked when the field is left too, or the next edit elsewhere silently drops it.
    if (event->type() == QEvent::FocusOut) {
        // Only the binding whose editor lost focus commits. The event is still passed on
        // unchanged.
        for (DateFieldBinding* binding : std::as_const(dateBindings_))
            if (binding->parent() == watched)
                binding->commit();
    }
    return QDialog::eventFilter(watched, event);
}

void TfmDataEdit::commitTypedDates()
{
    for (DateFieldBinding* binding : std::as_const(dateBindings_))
        binding->commit();
}

bool TfmDataEdit::FormClose()
{
    // A card that holds no transaction (never shown, or already closed) may close without storing
    // anything.
    if (!transaction_.active())
        return true;
    // Half-typed dates go into the row before the tidy step and the commit, so they are stored
    // with it.
    commitTypedDates();
    if (hasCurrentRow(fdqMain_)) {
        const QString codes = fdqMain_.asString(QStringLiteral("ICD10S"));
        // Blank code lists are left as they are. The tidied list is written only when it differs,
        // so an unchanged list does not change the row.
        if (!codes.trimmed().isEmpty()) {
            const QString tidy = core::tidyCodeList(codes);
            if (tidy != codes)
                setField(QStringLiteral("ICD10S"), tidy);
        }
    }
    // On a failed store the edits are back in the change log: staying open keeps them for
    // another try.
    return transaction_.commitOnClose(QStringLiteral("Изменения пациента не сохранены. Закрыть карточку без сохранения?"))
        != WindowTransaction::Closing::Kept;
}

bool TfmDataEdit::setField(const QString& field, const QVariant& value)
{
    // A dataset exception becomes an error message. The false result lets callers skip the writes
    // that depend on this one.
    try {
        fdqMain_.setFieldValue(field, value);
    } catch (const std::exception& e) {
        context_.messages->error(errorText(e));
        return false;
    }
    return true;
}

void TfmDataEdit::reportDateError(const QString& birthday)
{
    // A blank birthday gets an example of the input form, and a malformed one gets the text as it
    // is shown.
    if (core::isBlankDate(birthday))
        context_.messages->warning(
            QStringLiteral("Не указан день рождения. Введите дату в виде ДД.ММ.ГГГГ, например 21.04.1960."));
    else
        context_.messages->warning(core::invalidDateMessage(core::shownDate(birthday)));
}

void TfmDataEdit::sbtnCurrDateClick()
{
    if (hasCurrentRow(fdqMain_))
        setField(QStringLiteral("data_last"), core::toStoredDate(QDate::currentDate()));
}

void TfmDataEdit::sbtnBMIClick()
{
    if (!hasCurrentRow(fdqMain_))
        return;
    const double weight = fdqMain_.asDouble(QStringLiteral("WEIGHT"));
    const double height = fdqMain_.asDouble(QStringLiteral("HEIGHT"));
    // A weight or height of zero or less means the value is missing: the card warns and writes
    // nothing.
    if (weight <= 0 || height <= 0) {
        context_.messages->warning(QStringLiteral("Для расчёта ИМТ укажите массу тела в килограммах и рост в сантиметрах."));
        return;
    }
    setField(QStringLiteral("bmi"), core::roundedBmi(weight, height));
}

void TfmDataEdit::btnAgeCalcClick()
{
    // The birthday editor commits first, so a date still being typed is used. A failed commit
    // stops the calculation.
    if (!hasCurrentRow(fdqMain_) || !birthdayBinding_->commit())
        return;
    const QString birthday = fdqMain_.asString(QStringLiteral("birthday"));
    const QDate birth = core::fromStoredDate(birthday);
    if (!birth.isValid()) {
        reportDateError(birthday);
        return;
    }
    const int age = core::AgeInYears(birth, QDate::currentDate());
    // An age outside 0..120, for example from a birthday in the future, is reported with the
    // stored birthday and not written.
    if (age < kMinAge || age > kMaxAge) {
        context_.messages->warning(
            QStringLiteral("Возраст по дню рождения %1 получается %2 лет: проверьте дату рождения.").arg(birthday).arg(age));
        return;
    }
    if (!setField(QStringLiteral("AGE"), age))
        return;
    // WORK changes only after AGE was stored, and only when becomesPensioner agrees for this sex
    // and current work.
    if (core::becomesPensioner(age, fdqMain_.asString(QStringLiteral("SEX")), fdqMain_.asString(QStringLiteral("WORK"))))
        setField(QStringLiteral("WORK"), QStringLiteral("пенсионер"));
}

void TfmDataEdit::sbtnICodesClick()
{
    if (!hasCurrentRow(fdqMain_))
        return;
    core::IcdCoding coding;
    try {
        // The diagnosis text is coded against the dictionary rebuilt and sorted on every click.
        // Errors from either step become a message.
        coding = core::codeDiagnosis(textOf(fdqMain_, QStringLiteral("DS_MAIN")),
                                     icdDictionary(*context_.dm->fdqComorbid), QLocale());
    } catch (const std::exception& e) {
        context_.messages->error(errorText(e));
        return;
    }
    // When the coding does not apply, both code fields stay as they are.
    if (!coding.applies)
        return;
    // The main code is written only when the full list was stored and a main code was found.
    if (setField(QStringLiteral("ICD10S"), coding.allCodes) && coding.mainFound)
        setField(QStringLiteral("ICD10"), coding.mainCode);
}

void TfmDataEdit::sbtnHistoryClick()
{
    if (!hasCurrentRow(fdqMain_))
        return;
    // What is typed in the card is stored first: it is the newest version to compare with.
    const bool held = transaction_.active();
    commitTypedDates();
    // When a transaction was held and its commit fails, the history window is not opened.
    if (held && !transaction_.commit())
        return;
    const qint64 number = fdqMain_.asInt(QStringLiteral("number"));
    TfmHistory window(context_, data::HistoryTable::Patients, number, number, this);
    window.exec();
    // After a restore the dataset is reloaded and moved back to the same patient by number. Errors
    // there are reported, not thrown.
    if (window.restored()) {
        try {
            fdqMain_.refresh();
            fdqMain_.locate(QStringLiteral("number"), number);
        } catch (const std::exception& e) {
            context_.messages->error(errorText(e));
        }
    }
    // A new cycle begins only if one was held before the history window opened.
    if (held)
        transaction_.begin(!isModal());
}
