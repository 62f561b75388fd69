/*
 * Sets up a practice whose program folder is a temporary directory holding a reports folder and
 * copies of a title template, a logo and a signature picture from the shipped folder. It also
 * fixes the settings' header, footer and doctor lines. Each title line and the first and second
 * footer lines start equal to their current counterparts. The recording word processor is attached
 * to the context, so documents the code opens are recorded instead of shown. addFullPatient adds a
 * patient with every printed field and one diary visit.
 */
#include "reportsfixture.h"

#include "support/tempappdir.h"

#include <QFile>

namespace reportstest {

ReportsTest::ReportsTest()
{
    // The folder path ends with a slash because file names are appended to it directly below.
    settings.Dir = dir.path() + u'/';
    settings.ReportCatalog = dir.filePath(QStringLiteral("reports")) + u'/';
    QDir().mkpath(settings.ReportCatalog);
    for (const char* name : {"title1.docx", "logo.jpg", "signblue.png"})
        QFile::copy(QDir(testsupport::shippedAppDir()).filePath(QString::fromLatin1(name)),
                    settings.Dir + QString::fromLatin1(name));
    settings.TitlePage = QStringLiteral("title1.docx");
    settings.FileGraphTitle = settings.Dir + QStringLiteral("logo.jpg");
    settings.isGraphTitle = false;
    settings.title10 = QStringLiteral("Кардиологический кабинет «Кворвейл»");
    settings.title20 = QStringLiteral("г. Тверь, ул. Советская, д. 12");
    settings.title30 = QStringLiteral("тел. +7 (4822) 00-00-00");
    settings.foot10 = QStringLiteral("Запись на приём по телефону");
    settings.foot20 = QStringLiteral("Кабинет «Кворвейл», г. Тверь");
    settings.title1 = settings.title10;
    settings.title2 = settings.title20;
    settings.title3 = settings.title30;
    settings.foot1 = settings.foot10;
    settings.foot1a = QStringLiteral("Приём по предварительной записи");
    settings.foot2 = settings.foot20;
    settings.DrName = QStringLiteral("Петров Павел Сергеевич");
    settings.DrTitle = QStringLiteral("Врач-кардиолог");
    context.word = &word;
}

qint64 ReportsTest::addFullPatient(const QString& fam)
{
    const qint64 patient = addPatient(
        fam, QStringLiteral("birthday='1960-03-07', icd10='I11.9', ds_main='  Гипертоническая болезнь II стадии', "
                            "cure='Лизиноприл 10 мг', conclusion='Рекомендован контроль АД', weight=80, height=180, "
                            "ptnmb=1234, phone='+7 900 000-00-00', city='Тверь', adress='ул. Мира, 5', "
                            "work='Школа № 3, учитель'"));
    // This diary row supplies the reception line: pressure 150/90 and pulse 78.
    exec(QStringLiteral("insert into fdata (number, dateinvest, type1, text1, p1, p2, p3) "
                        "values (%1, '2024-05-17', 'inform', 'Осмотр', 150, 90, 78)")
             .arg(patient));
    return patient;
}

}  // namespace reportstest
