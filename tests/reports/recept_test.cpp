// The prescription window: what it shows, and the forms it writes as LibreOffice reads them.
#include "officetext.h"
#include "prescriptionfixture.h"

#include "reports/drugwindow.h"
#include "reports/receptwindow.h"
#include "reports/worddocument.h"
#include "support/tempappdir.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

using namespace prescriptiontest;

namespace {

const QString kPrimary = "Форма № 107-1/у (3 препарата)";
const QString kSingle = "Форма № 107-1/у (1 препарат)";
const QString kForm148 = "Форма № 148-1/у-88 (1 препарат)";

class Recept : public PrescriptionTest {
protected:
    Recept()
    {
        for (const char* name : {"recept1.docx", "recept3.docx"})
            QFile::copy(QDir(testsupport::shippedAppDir()).filePath(name), dir.filePath(name));
        patient = addPatient("Иванова", "Анна", "Петровна", "1956-03-09");
        openData(patient);
    }

    // Shows the window with these drug lines (drug, name), lets `fill` complete it and closes
    // it with "Создать рецепт"; returns whether it closed.
    bool create(TfmRecept& w, const QList<QPair<QString, QString>>& lines, const QString& form,
                const std::function<void()>& fill = {})
    {
        w.clearLines();
        for (int i = 0; i < lines.size(); ++i) {
            w.N[i] = lines[i].first;
            w.Ns[i] = lines[i].second;
        }
        w.show();
        w.cbxFormRecept->setCurrentText(form);
        if (fill)
            fill();
        w.btnOK->click();
        return !w.isVisible();
    }

    QStringList savedPrescriptions() const
    {
        return QDir(settings.ReportCatalog).entryList({"*recept.docx"}, QDir::Files, QDir::Name);
    }

    qint64 patient = 0;
};

// Pages of a PDF's text, and its paper size in points.
QStringList pages(const QString& pdfText) { return pdfText.split(u'\f', Qt::SkipEmptyParts); }

QSizeF paperSize(const QString& pdf)
{
    QProcess info;
    info.start("pdfinfo", {pdf});
    info.waitForFinished(30000);
    const auto m = QRegularExpression(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)").match(info.readAllStandardOutput());
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

// Words may be broken across lines by the layout: compare with every blank and line end gone.
QString squeezed(const QString& text) { return QString(text).remove(QRegularExpression(R"(\s+)")); }

TEST_F(Recept, ShowsShortNamesAndInstructionsAndForgetsTheLinesOnClosing)
{
    settings.DrName = "Петров  Сергей";
    TfmRecept w(context);
    EXPECT_EQ(w.windowTitle(), "Подготовка рецепта");
    EXPECT_EQ(w.S[0], " по 1/2-1 таблетке 1 раз в день.");
    EXPECT_EQ(w.cbxFormRecept->count(), 3);
    EXPECT_EQ(w.cbxFormRecept->currentText(), kPrimary);
    w.N[0] = "Бисопролол 5 мг";
    w.Ns[0] = "Конкор";
    w.N[1] = "Нитроглицерин 0,5 мг";  // no trade name: the instructions stay as they are
    // The base's own dosing and quantity.
    w.N[2] = "Варфарин 2,5 мг";
    w.Ns[2] = "Варфарин Никомед";
    w.Nd[2] = "по схеме под контролем МНО";
    w.Nq[2] = "№ 50";
    w.show();
    EXPECT_EQ(w.edPatient->text(), "Иванова А.П.");
    EXPECT_EQ(w.edDoctor->text(), "Петров С.");
    EXPECT_EQ(w.edNmb->text(), "17");
    EXPECT_EQ(w.dbedBirthday->text(), "09.03.1956");
    EXPECT_EQ(w.cbxDrug[0]->text(), "Бисопролол 5 мг");
    EXPECT_TRUE(w.cbxDrug[0]->font().bold() && w.cbxDrug[0]->font().italic());
    EXPECT_EQ(w.Ed[0]->currentText(), "Конкор по 1/2-1 таблетке 1 раз в день.");
    ASSERT_EQ(w.Ed[0]->count(), 8);
    EXPECT_EQ(w.Ed[0]->itemText(7), "Конкор  при приступе 3 таблетки.");
    EXPECT_EQ(w.cbxDrug[1]->text(), "Нитроглицерин 0,5 мг");
    EXPECT_EQ(w.Ed[1]->currentText(), "");
    EXPECT_EQ(w.Ed[1]->itemText(0), "по 1/2-1 таблетке 1 раз в день.");
    EXPECT_EQ(w.Ed[2]->currentText(), "Варфарин Никомед по схеме под контролем МНО");
    ASSERT_EQ(w.Ed[2]->count(), 9);
    EXPECT_EQ(w.Ed[2]->itemText(0), "Варфарин Никомед по схеме под контролем МНО");
    EXPECT_EQ(w.Ed[2]->itemText(1), "Варфарин Никомед  по 1/2-1 таблетке 1 раз в день.");
    for (int i = 0; i < core::kReceptLines; ++i) {
        EXPECT_EQ(w.cbxN[i]->currentText(), i == 2 ? "50" : "30");
        EXPECT_EQ(w.cbxForm[i]->currentText(), "tab.");
    }
    if (const QString shots = qEnvironmentVariable("QUORVALE_SCREENSHOTS"); !shots.isEmpty())
        w.grab().save(shots + QStringLiteral("/recept.png"));

    w.cbxN[0]->setCurrentText("14");
    w.cbxForm[0]->setCurrentText("caps.");
    w.cbxFormRecept->setCurrentText(kForm148);
    w.BitBtn2->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.cbxDrug[0]->text(), "");
    EXPECT_EQ(w.Ed[0]->currentText(), "");
    EXPECT_EQ(w.Ed[0]->itemText(0), "по 1/2-1 таблетке 1 раз в день.");
    // Quantities, dosage forms and the form stay for the next showing; a drug's own quantity
    // leaves with the drug.
    EXPECT_EQ(w.cbxN[0]->currentText(), "14");
    EXPECT_EQ(w.cbxN[2]->currentText(), "30");
    EXPECT_EQ(w.cbxForm[0]->currentText(), "caps.");
    EXPECT_EQ(w.cbxFormRecept->currentText(), kForm148);
    EXPECT_TRUE(savedPrescriptions().isEmpty());
}

TEST_F(Recept, ABirthdayTypedHereIsStoredWithThePatient)
{
    TfmRecept w(context);
    w.show();
    w.dbedBirthday->setFocus();
    w.dbedBirthday->selectAll();
    typeText(w.dbedBirthday, "10031956");
    w.reject();
    EXPECT_EQ(scalar(QString("select birthday from fmain where number = %1").arg(patient)).toString(), "1956-03-10");
    EXPECT_FALSE(dm->myFDConnection1.inTransaction());
}

TEST_F(Recept, EachFormPutsTheLinesInItsSlotsAndLibreOfficeReadsIt)
{
    // The whole road: ticked in the drug base, assembled, created.
    addDrug("Бисопролол 5 мг", "Конкор", true);
    addDrug("Калия <йодид> & \"капли\"", "Йодомарин & Ко", true);
    addDrug("Варфарин 2,5 мг", "Варфарин Никомед", true, "по схеме под контролем МНО", "№ 50");
    dm->fdqDrug->refresh();
    TfmDrug base(context);
    base.show();
    bool created = false;
    whenShown([&] { return base.receptWindow(); },
              [&] {
                  TfmRecept& r = *base.receptWindow();
                  // Lines in the grid's order: by drug.
                  r.Ed[0]->setCurrentText("Конкор по 1 таблетке утром.");
                  r.cbxN[2]->setCurrentText("10");
                  r.cbxForm[2]->setCurrentText("flac.");
                  r.btnOK->click();
                  created = !r.isVisible();
              });
    child<QToolButton>(base, "tbtnMakeRep")->click();
    ASSERT_TRUE(created) << messageTexts().toStdString();
    TfmRecept& w = *base.receptWindow();
    EXPECT_EQ(w.cnt, 1);
    EXPECT_EQ(messageTexts(), "");

    // Three drugs on the forms that take two: the third goes on a further file, once agreed.
    const QStringList three = {"Бисопролол 5 мг", "Нитроглицерин 0,5 мг", "Аспирин 100 мг"};
    const auto lines = [&](int n) {
        QList<QPair<QString, QString>> l;
        for (int i = 0; i < n; ++i)
            l.append({three[i], "Имя" + QString::number(i + 1)});
        return l;
    };
    for (const QString& form : {kSingle, kForm148}) {
        messages.clear();
        ASSERT_TRUE(create(w, lines(3), form)) << messageTexts().toStdString();
        EXPECT_EQ(messageTexts(), "На бланк «" + form + "» помещается препаратов: 2. Не помещаются:\n  Аспирин 100 мг\n\n"
                                  "Выписать их на дополнительных бланках той же формы (всего файлов: 2)?\n"
                                  "«Нет» — вернуться к рецепту.");
    }
    EXPECT_EQ(w.cnt, 5);
    base.accept();

    const QStringList saved = savedPrescriptions();
    ASSERT_EQ(saved.size(), 5);
    const QString stamp = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    for (int i = 0; i < saved.size(); ++i)
        EXPECT_TRUE(QRegularExpression(QString(R"(^Иванова %1 \d\d-\d\d %2 recept\.docx$)")
                                           .arg(QRegularExpression::escape(stamp))
                                           .arg(i + 1))
                        .match(saved[i])
                        .hasMatch())
            << saved[i].toStdString();
    ASSERT_EQ(word.shown.size(), 5);
    EXPECT_EQ(word.shown[0], QDir(settings.ReportCatalog).filePath(saved[0]));

    QStringList docs;
    for (const QString& name : saved)
        docs << QDir(settings.ReportCatalog).filePath(name);
    const QStringList pdfs = reportstest::convertToPdf(docs, dir.path());
    ASSERT_EQ(pdfs.size(), 5);
    if (const QString shots = qEnvironmentVariable("QUORVALE_SCREENSHOTS"); !shots.isEmpty())
        for (int i = 0; i < pdfs.size(); ++i)
            QFile::copy(pdfs[i], shots + QStringLiteral("/recept%1.pdf").arg(i + 1));
    QList<QStringList> text;
    for (const QString& pdf : pdfs) {
        ASSERT_FALSE(pdf.isEmpty()) << "LibreOffice could not read a prescription";
        text << pages(reportstest::pdfText(pdf));
        ASSERT_EQ(text.last().size(), 2) << pdf.toStdString();
        EXPECT_FALSE(text.last().join("").contains("###")) << pdf.toStdString();
    }
    // An empty slot prints nothing: neither "Rp." nor the quantity the boxes still hold.
    const auto slotsPrinted = [&](int file, int page) { return int(squeezed(text[file][page]).count("Rp.:")); };

    // Form 107-1/u, three drugs: the ticked ones in order on the first form, the second empty.
    const QString first = squeezed(text[0][0]);
    QString missing;
    EXPECT_TRUE(reportstest::inOrder(
        first,
        {squeezed(stamp), "ИвановаА.П.", "09.03.1956", "ПетровС.И.", "Rp.:Бисопролол5мгD.t.d.N30intab.",
         "S.Конкорпо1таблеткеутром.", "Rp.:Варфарин2,5мгD.t.d.N50intab.", "S.ВарфаринНикомедпосхемеподконтролемМНО",
         "Rp.:" + squeezed("Калия <йодид> & \"капли\"") + "D.t.d.N10inflac.",
         "S.Йодомарин&Копо1/2-1таблетке1развдень."},
        &missing))
        << missing.toStdString() << "\n" << text[0][0].toStdString();
    EXPECT_EQ(slotsPrinted(0, 0), 3);
    EXPECT_EQ(slotsPrinted(0, 1), 0) << text[0][1].toStdString();
    EXPECT_FALSE(squeezed(text[0][1]).contains("D.t.d.")) << text[0][1].toStdString();
    EXPECT_TRUE(squeezed(text[0][1]).contains("ИвановаА.П.")) << "the form itself is still there";
    EXPECT_EQ(paperSize(pdfs[0]).toSize(), QSize(420, 595));  // A5

    // One drug a form: line 1 on the first sheet, line 2 on the second, line 3 on a further file.
    EXPECT_TRUE(squeezed(text[1][0]).contains("Rp.:Бисопролол5мгD.t.d.N30intab.S.Имя1по1/2-1"));
    EXPECT_EQ(slotsPrinted(1, 0), 1);
    EXPECT_TRUE(squeezed(text[1][1]).contains("Rp.:Нитроглицерин0,5мгD.t.d.N30intab.S.Имя2по1/2-1"))
        << text[1][1].toStdString();
    EXPECT_EQ(slotsPrinted(1, 1), 1);
    // Line 3 keeps the quantity and form its boxes were given for the earlier prescription.
    EXPECT_TRUE(squeezed(text[2][0]).contains("Rp.:Аспирин100мгD.t.d.N10inflac.S.Имя3по1/2-1")) << text[2][0].toStdString();
    EXPECT_EQ(slotsPrinted(2, 0), 1);
    EXPECT_EQ(slotsPrinted(2, 1), 0);

    // Form 148-1/u-88 on A6, one a form, with the card number; the third on a further file.
    EXPECT_TRUE(squeezed(text[3][0]).contains("Rp.:Бисопролол5мгD.t.d.N30intab.S.Имя1"));
    EXPECT_TRUE(squeezed(text[3][0]).contains("№17"));
    EXPECT_TRUE(squeezed(text[3][1]).contains("Rp.:Нитроглицерин0,5мг"));
    EXPECT_TRUE(squeezed(text[3][1]).contains("ИвановаА.П."));
    EXPECT_TRUE(squeezed(text[4][0]).contains("Rp.:Аспирин100мг"));
    EXPECT_EQ(slotsPrinted(4, 1), 0);
    EXPECT_EQ(paperSize(pdfs[3]).toSize(), QSize(298, 420));  // A6
}

TEST_F(Recept, NothingIsMadeWithoutADrugOrWhenThePhysicianGoesBack)
{
    TfmRecept w(context);
    // No drug in any line (the ticks were cleared after the last prescription).
    EXPECT_FALSE(create(w, {}, kPrimary));
    EXPECT_EQ(messageTexts(), "Нет препаратов для рецепта");
    w.cbxDrug[3]->setText("   ");
    messages.clear();
    w.btnOK->click();
    EXPECT_EQ(messageTexts(), "Нет препаратов для рецепта");

    // More drugs than the form takes, and "Нет": back to the window with everything typed.
    w.reject();
    messages.clear();
    messages.answers = {false};
    EXPECT_FALSE(create(w, {{"Бисопролол 5 мг", "Конкор"}, {"Лозартан 50 мг", "Лозап"}, {"Амлодипин 5 мг", "Норваск"}},
                        kForm148, [&] { w.Ed[2]->setCurrentText("по 1 таблетке вечером"); }));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].kind, widgets::ScriptedMessageService::Kind::Confirm);
    EXPECT_EQ(w.Ed[2]->currentText(), "по 1 таблетке вечером");
    EXPECT_EQ(w.cnt, 0);
    EXPECT_TRUE(savedPrescriptions().isEmpty());
    EXPECT_TRUE(word.shown.isEmpty());

    // The form that takes them all asks nothing.
    messages.clear();
    w.cbxFormRecept->setCurrentText(kPrimary);
    w.btnOK->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(messageTexts(), "");
    EXPECT_EQ(savedPrescriptions().size(), 1);
}

TEST_F(Recept, PlaceholdersAreReplacedAlsoWhereTheTemplateSplitsThem)
{
    // A template edited in a word processor keeps a placeholder in several runs.
    reports::WordDocument edited;
    edited.newDocument();
    edited.typeText("Пациент: ###Fam");
    edited.setBold(true);
    edited.typeText("ily& и снова ###Family&\r\nRp.: ###Dr");
    edited.setItalic(true);
    edited.typeText("ug1& / ###Drug1&");
    ASSERT_TRUE(edited.saveAs(dir.filePath("recept1.docx")));

    TfmRecept w(context);
    ASSERT_TRUE(create(w, {{"Бисопролол 5 мг", "Конкор"}}, kPrimary)) << messageTexts().toStdString();
    reports::WordDocument saved;
    ASSERT_TRUE(saved.open(QDir(settings.ReportCatalog).filePath(savedPrescriptions().value(0))));
    EXPECT_EQ(saved.bodyText().trimmed(), "Пациент: Иванова А.П. и снова Иванова А.П.\nRp.: Бисопролол 5 мг / Бисопролол 5 мг");
}

TEST_F(Recept, FailuresAreSaidAndTheWindowKeepsWhatWasTyped)
{
    TfmRecept w(context);
    const auto typedSigna = [&] { w.Ed[0]->setCurrentText("по 1 таблетке утром"); };

    // No template where the program expects it.
    QFile::remove(dir.filePath("recept1.docx"));
    EXPECT_FALSE(create(w, {{"Бисопролол 5 мг", "Конкор"}}, kPrimary, typedSigna));
    EXPECT_EQ(messages.texts(), QStringList{"Ошибка открытия файла " + dir.filePath("recept1.docx")});
    EXPECT_EQ(w.Ed[0]->currentText(), "по 1 таблетке утром");
    EXPECT_EQ(w.cnt, 0);

    // A file of that name that is no document.
    messages.clear();
    {
        QFile broken(dir.filePath("recept1.docx"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a word document");
    }
    w.btnOK->click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(messages.texts(), QStringList{"Ошибка открытия файла " + dir.filePath("recept1.docx")});

    // A reports folder that is not there.
    messages.clear();
    QFile::remove(dir.filePath("recept1.docx"));
    QFile::copy(QDir(testsupport::shippedAppDir()).filePath("recept1.docx"), dir.filePath("recept1.docx"));
    settings.ReportCatalog = dir.filePath("нет такой папки") + "/";
    w.btnOK->click();
    EXPECT_TRUE(w.isVisible());
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith("Ошибка сохранения файла " + settings.ReportCatalog + "Иванова "))
        << messages.texts()[0].toStdString();
    EXPECT_TRUE(messages.texts()[0].endsWith(" 1 recept.docx"));
    EXPECT_TRUE(word.shown.isEmpty());

    // Put right, the same window saves what was typed.
    messages.clear();
    QDir().mkpath(settings.ReportCatalog);
    w.btnOK->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(messageTexts(), "");
    EXPECT_EQ(savedPrescriptions().size(), 1);
    EXPECT_TRUE(savedPrescriptions().value(0).endsWith(" 2 recept.docx"));
}

TEST_F(Recept, ANewVisitInTheSameMinuteNeverOverwritesAPrescription)
{
    QByteArray firstBytes;
    {
        TfmRecept visit1(context);
        ASSERT_TRUE(create(visit1, {{"Бисопролол 5 мг", "Конкор"}}, kPrimary));
        ASSERT_TRUE(create(visit1, {{"Лозартан 50 мг", "Лозап"}}, kPrimary));
        firstBytes = testsupport::readAll(QDir(settings.ReportCatalog).filePath(savedPrescriptions().value(0)));
    }
    TfmRecept visit2(context);  // cnt starts at 0 again
    ASSERT_TRUE(create(visit2, {{"Амлодипин 5 мг", "Норваск"}}, kPrimary));
    const QStringList saved = savedPrescriptions();
    EXPECT_EQ(saved.size(), 3);
    EXPECT_EQ(testsupport::readAll(QDir(settings.ReportCatalog).filePath(saved.value(0))), firstBytes);
    EXPECT_EQ(messageTexts(), "");
}

}  // namespace
