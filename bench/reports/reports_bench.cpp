// The patient report as a .docx for a patient with a long card (10 kB of text), and one page of
// the preview drawn as the screen shows it. Run headless: QT_QPA_PLATFORM=offscreen.
#include "reports/reportbuilders.h"
#include "reports/reportlayout.h"
#include "reports/worddocument.h"
#include "widgets/messageservice.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

// About 10 kB of card text spread over the diagnosis, conclusion and treatment.
reports::ReportData longCard()
{
    reports::ReportData d;
    d.fam = QStringLiteral("Соколова");
    d.name1 = QStringLiteral("Анна");
    d.name2 = QStringLiteral("Петровна");
    d.birthday = QStringLiteral("1960-03-07");
    d.age = QStringLiteral("66");
    d.icd10 = QStringLiteral("I11.9");
    // The sentence is 66 characters, so dsMain and cure are 1,320 each, and conclusion is 60 lines
    // of 68 (with "\r\n"), 4,080 characters.
    const QString sentence = QStringLiteral("Гипертоническая болезнь II стадии, контроль АД, ЭКГ без динамики. ");
    d.dsMain = sentence.repeated(20);
    d.conclusion = (sentence + QStringLiteral("\r\n")).repeated(60);
    d.cure = sentence.repeated(20);
    d.weight = QStringLiteral("80");
    d.height = QStringLiteral("180");
    d.p1 = QStringLiteral("150");
    d.p2 = QStringLiteral("90");
    d.p3 = QStringLiteral("78");
    d.title10 = QStringLiteral("Кардиологический кабинет «Кворвейл»");
    d.title20 = QStringLiteral("г. Тверь, ул. Советская, д. 12");
    d.title30 = QStringLiteral("тел. +7 (4822) 00-00-00");
    d.foot10 = QStringLiteral("Запись на приём по телефону");
    d.foot20 = QStringLiteral("г. Тверь");
    d.drName = QStringLiteral("Петров Павел Сергеевич");
    d.drTitle = QStringLiteral("Врач-кардиолог");
    d.dateTime = QStringLiteral("12.12.2026  10:15");
    return d;
}

void BM_PatientReportDocx(benchmark::State& state)
{
    // The card data is built once. Each pass makes a new document, fills it and serializes it, so
    // docx_bytes is the size from the last pass.
    const reports::ReportData d = longCard();
    widgets::ScriptedMessageService messages;
    qint64 bytes = 0;
    for (auto _ : state) {
        reports::WordDocument doc;
        reports::BuildWordReport(d, doc, messages);
        const QByteArray docx = doc.toDocx();
        bytes = docx.size();
        benchmark::DoNotOptimize(docx.constData());
    }
    state.counters["docx_bytes"] = double(bytes);
    // The UTF-8 size of the three long fields is reported beside the .docx size for comparison.
    state.counters["text_bytes"] = double((d.dsMain + d.conclusion + d.cure).toUtf8().size());
}
BENCHMARK(BM_PatientReportDocx)->Unit(benchmark::kMillisecond);

void BM_PreviewPage(benchmark::State& state)
{
    reports::ReportData d = longCard();
    // 1,500 of the conclusion's 4,080 characters is about 22 of its 60 lines.
    d.conclusion = d.conclusion.left(1500);  // one page
    reports::ReportLayout layout;
    // The layout is built once outside the loop, so each pass times page preparation and rendering
    // of the first page at 96 dpi only.
    reports::BuildFastReport(d, layout);
    for (auto _ : state) {
        const QList<reports::PreparedPage> pages = reports::prepareReport(layout);
        const QImage page = reports::pageImage(pages.first(), layout, 96);
        benchmark::DoNotOptimize(page.constBits());
    }
}
BENCHMARK(BM_PreviewPage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The offscreen platform is set only when the caller chose none, so an explicit choice stands.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Set before the application starts, so any QLocale made with the default constructor formats
    // as Russian.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
