// The report window on both paths, read back by LibreOffice and poppler.
#include "core/safefile.h"
#include "officetext.h"
#include "reports/repcfg1window.h"
#include "reports/reportcfgwindow.h"
#include "reports/reportpreview.h"
#include "reportsfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QImageReader>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>

using namespace reportstest;
using recordtest::child;

namespace {

// Finds a button by object name and clicks it. The asserts return only from this helper, so a
// missing or disabled button fails the test while the caller carries on.
void click(const QWidget& window, const char* name)
{
    QAbstractButton* button = child<QAbstractButton>(window, name);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << name;
    button->click();
}

// Copies the documents where a person can look at them, when QUORVALE_KEEP_DOCS names a folder.
void keep(const QStringList& files)
{
    // Does nothing unless the variable names a folder. Any earlier copy is removed first because
    // QFile::copy does not overwrite an existing file.
    const QString folder = qEnvironmentVariable("QUORVALE_KEEP_DOCS");
    if (folder.isEmpty())
        return;
    for (const QString& f : files) {
        QFile::remove(QDir(folder).filePath(QFileInfo(f).fileName()));
        QFile::copy(f, QDir(folder).filePath(QFileInfo(f).fileName()));
    }
}

// A picture of a window for a person to look at, when QUORVALE_KEEP_DOCS names a folder.
void keepPicture(QWidget& window, const QString& name)
{
    const QString folder = qEnvironmentVariable("QUORVALE_KEEP_DOCS");
    if (!folder.isEmpty())
        window.grab().save(QDir(folder).filePath(name));
}

// Counts whole years from the birth date to today. The year difference drops by one while this
// year's birthday is still ahead, so the day before the birthday gives one year less than the day
// of it.
QString ageOf(const QDate& birth)
{
    const QDate today = QDate::currentDate();
    int age = today.year() - birth.year();
    if (today < birth.addYears(age))
        --age;
    return QString::number(age);
}

class ReportWindowTest : public ReportsTest {
protected:
    // Each test starts with the full patient in the data module and the diary query positioned on
    // that patient, where the builders read it.
    void SetUp() override
    {
        patient = addFullPatient();
        openData(patient);
        ASSERT_TRUE(dm->fdqData->locate(QStringLiteral("number"), patient));
    }
    // Builds one kind on the current path; the window closes when the build reached its end.
    void build(TfmReportCfg& window, int kind)
    {
        // The window is shown before the kind is chosen, since showing resets its choices. Either
        // click fails the test if its button is disabled.
        window.show();
        click(window, QStringLiteral("rgrPatient%1").arg(kind).toLatin1().constData());
        click(window, "tbtnMakeRep");
    }
    QString base(int cnt) const
    {
        return QStringLiteral("Соколова %1 %2 %3")
            .arg(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat),
                 QTime::currentTime().toString(QStringLiteral("hh-mm")))
            .arg(cnt);
    }

    qint64 patient = 0;
    // The age the window is expected to show for the fixture's birthday.
    const QString age = ageOf(QDate(1960, 3, 7));
};

// Showing puts the font back to 12-point Times New Roman and the kind back to the patient report.
// With no word processor registered, the output choice is locked on the first option.
TEST_F(ReportWindowTest, ShowingResetsTheWindowAndWithoutAWordProcessorOnlyThePreviewIsOffered)
{
    TfmReportCfg window(context);
    word.registered = false;
    window.FntSize = 20;
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Отчеты "));
    EXPECT_EQ(window.FntSize, 12);
    EXPECT_EQ(window.FntName, QStringLiteral("Times New Roman"));
    EXPECT_EQ(window.age, age);
    EXPECT_TRUE(child<QRadioButton>(window, "rgrPatient1")->isChecked());
    EXPECT_FALSE(child<QGroupBox>(window, "rgrRepType")->isEnabled());
    EXPECT_TRUE(child<QRadioButton>(window, "rgrRepType1")->isChecked());

    // Title page and blank disable exactly the four boxes of the patient report.
    child<QCheckBox>(window, "cbxSign")->setChecked(true);
    child<QCheckBox>(window, "cbxBP")->setChecked(false);
    // The order ends on the report kind. The sign and pressure boxes must keep the states set
    // above through every switch.
    for (int kind : {0, 2, 1}) {
        click(window, QStringLiteral("rgrPatient%1").arg(kind).toLatin1().constData());
        for (const char* name : {"cbxDsMain", "cbxRecomend", "cbxICD", "cbxCure"})
            EXPECT_EQ(child<QCheckBox>(window, name)->isEnabled(), kind == 1) << name;
        for (const char* name : {"cbxBP", "cbxWeight", "cbxSign"})
            EXPECT_TRUE(child<QCheckBox>(window, name)->isEnabled()) << name;
        EXPECT_TRUE(child<QCheckBox>(window, "cbxSign")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(window, "cbxBP")->isChecked());
    }
    EXPECT_TRUE(child<QLineEdit>(window, "edGraphPic")->isEnabled());

    // Registering a word processor and showing again unlocks the output choice without changing
    // the selected option.
    window.hide();
    word.registered = true;
    window.show();
    EXPECT_TRUE(child<QGroupBox>(window, "rgrRepType")->isEnabled());
    EXPECT_TRUE(child<QRadioButton>(window, "rgrRepType1")->isChecked()) << "left as it was";
}

// Each build that reaches its end closes the window, and cnt advances once per build. A second
// blank gets a " (2)" suffix instead of replacing the first.
TEST_F(ReportWindowTest, WordPathSavesTheThreeDocumentsAndLibreOfficeReadsThem)
{
    TfmReportCfg window(context);
    build(window, TfmReportCfg::Title);
    EXPECT_FALSE(window.isVisible());
    build(window, TfmReportCfg::Report);
    build(window, TfmReportCfg::Blank);
    build(window, TfmReportCfg::Blank);  // a new blank keeps the last one
    EXPECT_EQ(window.cnt, 4);
    // A new window numbers from 1 again, past the files of the earlier one.
    TfmReportCfg again(context);
    build(again, TfmReportCfg::Title);
    // A counter of 2 after one build shows that number 1, taken by the earlier window's title, was
    // skipped.
    EXPECT_EQ(again.cnt, 2);
    EXPECT_EQ(messageTexts(), QString());

    const QStringList docs{reportsDir() + base(1) + QStringLiteral(" title.docx"),
                           reportsDir() + base(2) + QStringLiteral(" report.docx"), reportsDir() + "blank1.docx"};
    // Five files: title 1, report 2, the two blanks and the second window's title 2. word.shown
    // lists them in the order they were opened.
    EXPECT_EQ(reportFiles().size(), 5) << reportFiles().join(", ").toStdString();
    EXPECT_EQ(word.shown, (QStringList{docs[0], docs[1], docs[2], reportsDir() + "blank1 (2).docx",
                                       reportsDir() + base(2) + QStringLiteral(" title.docx")}));

    QTemporaryDir out;
    // LibreOffice converts the three documents to PDF and their text is read back. inOrder checks
    // that each landmark appears after the previous one and reports the first one missing.
    const QStringList pdfs = convertToPdf(docs, out.path());
    keep(pdfs);
    const QStringList expected[] = {
        {"Форма № 025/у", "МЕДИЦИНСКАЯ КАРТА", "№ 1234", "Соколова", "Анна Петровна", "07.03.1960",
         "Тверь, ул. Мира, 5", "+7 900 000-00-00", "Школа № 3, учитель"},
        {"Кардиологический кабинет «Кворвейл»", "г. Тверь, ул. Советская, д. 12", "тел. +7 (4822) 00-00-00",
         "Пациент:", "Соколова Анна Петровна", "Дата рождения:", "07.03.1960 (" + age + ")", "Код МКБ:", "[I11.9]",
         "Диагноз:", "Гипертоническая болезнь II стадии", "Заключение:", "Рекомендован контроль АД",
         "Лечение предыдущее:", "Лизиноприл 10 мг", "Антропометрия:", "масса тела=80 кг, рост=180 см, ИМТ=24,69 кг/м2",
         "На приеме:", "АД=150/90 мм рт. ст., ЧСС=78/мин", "Врач-кардиолог:",
         QLocale().toString(QDate::currentDate(), QLocale::ShortFormat), "Запись на приём по телефону",
         "Кабинет «Кворвейл», г. Тверь"},
        {"Кардиологический кабинет «Кворвейл»", "г. Тверь, ул. Советская, д. 12", "тел. +7 (4822) 00-00-00",
         "Врач-кардиолог: _____________________ Петров Павел Сергеевич",
         QLocale().toString(QDate::currentDate(), QLocale::ShortFormat), "Запись на приём по телефону"},
    };
    for (int i = 0; i < 3; ++i) {
        const QString text = pdfText(pdfs[i]);
        ASSERT_FALSE(text.isEmpty()) << "LibreOffice could not read " << docs[i].toStdString();
        QString missing;
        EXPECT_TRUE(inOrder(text, expected[i], &missing)) << missing.toStdString() << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains("###"));
    }
    EXPECT_TRUE(pdfText(pdfs[1]).contains("Петров Павел Сергеевич")) << "the signature's name";
    // The blank's signature stands at the foot of its one page, above the footer.
    EXPECT_GT(verticalShare(pdfs[2], "Врач-кардиолог:"), 0.75);
    EXPECT_LT(verticalShare(pdfs[2], "Врач-кардиолог:"), verticalShare(pdfs[2], "Запись"));
    // The extracted text has one form feed per page, so exactly one means a single page.
    EXPECT_EQ(pdfText(pdfs[2]).count(u'\f'), 1) << "one page";
}

// On this path each build opens a preview through the runPreview hook. With the letterhead picture
// on, the report and the blank start from the third title line, while the title page still prints
// the first two.
TEST_F(ReportWindowTest, PreviewPathExportsEachKindUnderTheProposedNames)
{
    settings.isGraphTitle = true;  // the letterhead picture in place of the first line
    TfmReportCfg window(context);
    window.show();
    keepPicture(window, QStringLiteral("reportcfg.png"));
    click(window, "rgrRepType1");
    QList<int> pageCounts;
    // The hook receives each preview the window builds. The test shows it, records its page count
    // and clicks the three export buttons.
    window.runPreview = [&](TfmReportPreview& preview) {
        pageCounts.append(preview.pageCount());
        preview.show();
        keepPicture(preview, QStringLiteral("preview%1.png").arg(pageCounts.size()));
        for (const char* name : {"tbtnExportPdf", "tbtnExportDocx", "tbtnExportJpeg"})
            click(preview, name);
    };
    for (int kind : {TfmReportCfg::Title, TfmReportCfg::Report, TfmReportCfg::Blank})
        build(window, kind);
    // Each kind fits on one page on this path.
    EXPECT_EQ(pageCounts, (QList<int>{1, 1, 1}));
    EXPECT_EQ(messageTexts(), QString());
    const QString names[] = {base(1) + " title", base(2) + " report", "blank1"};
    for (const QString& name : names)
        for (const char* ext : {".pdf", ".docx", ".jpg"})
            EXPECT_TRUE(QFileInfo::exists(reportsDir() + name + ext)) << (name + ext).toStdString();
    const QSize jpeg = QImageReader(reportsDir() + "blank1.jpg").size();
    EXPECT_NEAR(jpeg.width(), 1240, 2);
    EXPECT_NEAR(jpeg.height(), 1754, 2);

    const QStringList expected[] = {
        {"Форма № 025/у", "г. Тверь, ул. Советская, д. 12", "Кардиологический кабинет «Кворвейл»",
         "Медицинская карта", "амбулаторного больного №1234", "Пол: М Ж", "1. Фамилия: Соколова",
         "2. Имя, отчество: Анна Петровна", "3. Дата рождения: 07.03.1960", "4. Контакты: +7 900 000-00-00",
         "5. Адрес: Тверь, ул. Мира, 5", "6. Место работы: Школа № 3, учитель", "Сигнальные отметки", "АЛЛЕРГИЯ",
         "САХАРНЫЙ ДИАБЕТ", "ИНФЕКЦИОННЫЕ БОЛЕЗНИ", "Сведения о состоянии здоровья доверяю:", "Подпись:",
         "Добровольное информированное согласие пациента", "на медицинское вмешательство получено", "Подпись:"},
        {"тел. +7 (4822) 00-00-00", "Пациент: Соколова Анна Петровна", "День рождения: 07.03.1960 (" + age + ")",
         "Код МКБ: I11.9", "Диагноз", "Гипертоническая болезнь II стадии", "Заключение", "Рекомендован контроль АД",
         "Лечение предыдущее: Лизиноприл 10 мг", "На приеме: АД=150/90 мм рт. ст., ЧСС=78/мин",
         "Масса тела=80 кг, рост=180 см", "Врач-кардиолог:", "Петров Павел Сергеевич",
         QLocale().toString(QDate::currentDate(), QLocale::ShortFormat), "Запись на приём по телефону",
         "Кабинет «Кворвейл», г. Тверь"},
        {"тел. +7 (4822) 00-00-00", "Врач-кардиолог: ________________ Петров Павел Сергеевич",
         QLocale().toString(QDate::currentDate(), QLocale::ShortFormat), "Запись на приём по телефону"},
    };
    QTemporaryDir out;
    QStringList docx;
    for (const QString& name : names)
        docx.append(reportsDir() + name + ".docx");
    // The exported .docx files are converted again, so each kind is checked both as the preview's
    // own PDF and as a Word document. Both are held to the same landmarks, with no hash mark
    // anywhere.
    const QStringList fromDocx = convertToPdf(docx, out.path());
    for (int i = 0; i < 3; ++i) {
        const QString pdf = reportsDir() + names[i] + ".pdf";
        keep({pdf, reportsDir() + names[i] + ".jpg", fromDocx[i]});
        for (const QString& text : {pdfText(pdf), pdfText(fromDocx[i])}) {
            ASSERT_FALSE(text.isEmpty()) << names[i].toStdString();
            QString missing;
            EXPECT_TRUE(inOrder(text, expected[i], &missing)) << missing.toStdString() << "\n" << text.toStdString();
            EXPECT_FALSE(text.contains(u'#')) << names[i].toStdString();
        }
    }
    EXPECT_GT(verticalShare(reportsDir() + "blank1.pdf", "Врач-кардиолог:"), 0.75) << "at the foot of the page";
}

// With empty city and address, both paths must print the address label without a comma left over
// from joining the two parts.
TEST_F(ReportWindowTest, AnEmptyAddressPrintsNoLoneComma)
{
    exec(QStringLiteral("update fmain set city = '', adress = '' where number = %1").arg(patient));
    dm->fdqMain->refresh();
    ASSERT_TRUE(dm->fdqMain->locate(QStringLiteral("number"), patient));
    TfmReportCfg window(context);
    build(window, TfmReportCfg::Title);  // the word processor's template
    const QString docx = reportsDir() + base(1) + QStringLiteral(" title.docx");
    QTemporaryDir out;
    // value(0) avoids indexing an empty list if the conversion produced nothing.
    const QString wordText = pdfText(convertToPdf({docx}, out.path()).value(0));
    ASSERT_FALSE(wordText.isEmpty());
    EXPECT_TRUE(wordText.contains("Место регистрации:"));
    EXPECT_FALSE(wordText.contains(QRegularExpression("регистрации:\\s*,"))) << wordText.toStdString();

    click(window, "rgrRepType1");  // the preview
    window.runPreview = [&](TfmReportPreview& preview) { click(preview, "tbtnExportPdf"); };
    // The second build on the same window gets counter 2, hence base(2) below.
    build(window, TfmReportCfg::Title);
    const QString previewText = pdfText(reportsDir() + base(2) + QStringLiteral(" title.pdf"));
    ASSERT_FALSE(previewText.isEmpty());
    EXPECT_TRUE(previewText.contains("5. Адрес:"));
    EXPECT_FALSE(previewText.contains(QRegularExpression("Адрес:\\s*,"))) << previewText.toStdString();
}

// Each failed build leaves the window open and produces a message, yet still advances the counter,
// so the first success is number 3.
TEST_F(ReportWindowTest, FailedBuildsKeepTheWindowOpenAndStillCount)
{
    // The surname holds characters not allowed in file names. The saved name shows each slash,
    // colon and backslash replaced by an underscore.
    exec(QStringLiteral("update fmain set fam='Ив/ан:ов\\..' where number=%1").arg(patient));
    dm->fdqMain->refresh();
    ASSERT_TRUE(dm->fdqMain->locate(QStringLiteral("number"), patient));
    // Removing the template makes the title build fail on opening it, and no report file is saved.
    QFile::remove(settings.Dir + "title1.docx");
    TfmReportCfg window(context);
    build(window, TfmReportCfg::Title);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(messageTexts(), QStringLiteral("Ошибка открытия файла ") + settings.Dir + "title1.docx");
    EXPECT_TRUE(reportFiles().isEmpty());

    // A reports folder that cannot be made: the save fails naming the reason, nothing
    // half-written is left.
    const QString reports = settings.ReportCatalog;
    // A plain file where a folder is expected makes creating the reports folder fail. The message
    // names both the target file and the reason.
    ASSERT_TRUE(core::writeFileAtomically(dir.filePath("plain"), "a file, not a folder"));
    settings.ReportCatalog = dir.filePath("plain/reports") + u'/';
    messages.clear();
    build(window, TfmReportCfg::Blank);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(messageTexts().startsWith(QStringLiteral("Ошибка сохранения файла ") + settings.ReportCatalog
                                          + "blank1.docx: не удалось создать папку " + settings.ReportCatalog
                                          + ": на пути к папке стоит файл, а не папка"))
        << messageTexts().toStdString();

    // With the folder restored, the report succeeds, closes the window and leaves only its own
    // file, so neither failure left anything behind.
    settings.ReportCatalog = reports;
    messages.clear();
    build(window, TfmReportCfg::Report);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.cnt, 3);
    const QString name = QStringLiteral("Ив_ан_ов_.. %1 %2 3 report.docx")
                             .arg(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat),
                                  QTime::currentTime().toString(QStringLiteral("hh-mm")));
    EXPECT_EQ(reportFiles(), QStringList{name});
}

// The font chooser is replaced by a hook returning a fixed font, so no dialog opens. The first
// footer line is filled from the configured line, not from the current line changed just before.
TEST_F(ReportWindowTest, DesignDialogSetsTheLinesAndTheFontForTheRun)
{
    TfmReportCfg window(context);
    window.show();
    TfmRepCfg1 dialog(context, window, &window);
    dialog.chooseFont = [](QFont& font) {
        font = QFont(QStringLiteral("Liberation Sans"), 14);
        return true;
    };
    settings.foot10 = QStringLiteral("текущая строка");
    dialog.show();
    keepPicture(dialog, QStringLiteral("repcfg1.png"));
    EXPECT_EQ(child<QComboBox>(dialog, "cbxFoot1")->currentText(), settings.foot1) << "the configured first line";
    EXPECT_EQ(child<QComboBox>(dialog, "cbxTitle1")->currentText(), settings.title10);
    EXPECT_TRUE(child<QComboBox>(dialog, "cbxTitle1")->isEnabled());
    // Choosing the letterhead picture disables the first two title lines and enables the picture's
    // path, leaving the third line editable.
    child<QCheckBox>(dialog, "cbxGraphTitle")->setChecked(true);
    EXPECT_FALSE(child<QComboBox>(dialog, "cbxTitle1")->isEnabled());
    EXPECT_FALSE(child<QComboBox>(dialog, "cbxTitle2")->isEnabled());
    EXPECT_TRUE(child<QComboBox>(dialog, "cbxTitle3")->isEnabled());
    EXPECT_TRUE(child<QLineEdit>(dialog, "edGraphTitle")->isEnabled());
    child<QComboBox>(dialog, "cbxTitle3")->setEditText(QStringLiteral("своя третья строка"));
    child<QComboBox>(dialog, "cbxFoot2")->setCurrentIndex(1);
    // After BitBtn1 and then OK, the settings hold the picture choice, the edited third line and
    // the chosen footers, and the report window takes the hook's font name and size.
    click(dialog, "BitBtn1");
    click(dialog, "btnOK");
    EXPECT_TRUE(settings.isGraphTitle);
    EXPECT_EQ(settings.title30, QStringLiteral("своя третья строка"));
    EXPECT_EQ(settings.foot10, settings.foot1);
    EXPECT_EQ(settings.foot20, settings.foot2a);
    EXPECT_EQ(window.FntName, QStringLiteral("Liberation Sans"));
    EXPECT_EQ(window.FntSize, 14);

    // Closing it any other way stores nothing.
    dialog.show();
    child<QComboBox>(dialog, "cbxTitle3")->setEditText(QStringLiteral("не сохранится"));
    dialog.reject();
    EXPECT_EQ(settings.title30, QStringLiteral("своя третья строка"));
}

}  // namespace
