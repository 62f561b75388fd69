/*
 * Times spell checking of generated medical notes with hunspell dictionaries, with and without a
 * medical vocabulary. Both dictionary sets are loaded once into function-local statics and lent to
 * each new SpellChecker through a forwarding wrapper, so checkers can be created and destroyed per
 * pass without reloading. The benchmarks time a check on a fresh checker, a repeated check on a
 * warmed one, and a key press in a long editor with and without the highlighter. With "--figures"
 * it instead prints how many words each setup underlines in generated notes and two seed tables.
 * main refuses to run without a Russian dictionary.
 */
#include "medicaltext.h"
#include "platform/hunspellspeller.h"
#include "widgets/messageservice.h"
#include "widgets/spellhighlighter.h"
#include "widgets/spellservice.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QMap>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

using core::spelling::Speller;
using core::spelling::SpellChecker;

// The path is fixed at compile time from QUORVALE_APP_DIR.
const QString kVocabulary = QStringLiteral(QUORVALE_APP_DIR "/medical.dic");

// A dictionary loaded once and lent to many checkers.
class Lent : public Speller {
public:
    // Forwards both calls to a dictionary it does not own. The checker owns only this wrapper, so
    // destroying a checker leaves the shared static dictionaries loaded.
    explicit Lent(Speller* s) : s_(s) {}
    bool knows(const QString& w) override { return s_->knows(w); }
    QStringList suggest(const QString& w) override { return s_->suggest(w); }

private:
    Speller* s_;
};

platform::SpellDictionaries& dictionaries(bool vocabulary)
{
    // Both statics are initialized on the first call, whatever the argument, since control passes
    // both declarations. main's early call therefore loads both before any timing.
    static platform::SpellDictionaries plain = platform::loadSpellDictionaries(platform::systemDictionaryFolders(), {});
    static platform::SpellDictionaries medical = platform::loadSpellDictionaries(platform::systemDictionaryFolders(), kVocabulary);
    return vocabulary ? medical : plain;
}

std::unique_ptr<SpellChecker> checkerFor(bool vocabulary)
{
    auto checker = std::make_unique<SpellChecker>();
    platform::SpellDictionaries& d = dictionaries(vocabulary);
    // A language whose dictionary failed to load is passed to the checker as null.
    checker->setDictionaries(d.russian ? std::make_unique<Lent>(d.russian.get()) : nullptr,
                             d.latin ? std::make_unique<Lent>(d.latin.get()) : nullptr);
    return checker;
}

// Notes as the generated practice holds them, `chars` long.
QString notes(qsizetype chars, quint32 seed = 7)
{
    // The default seed 7 makes every call with the same length return the same text.
    QRandomGenerator random(seed);
    dbtools::MedicalText text(random);
    QString all;
    // Whole visit, study and history sentence groups are appended until the length is reached.
    // left then cuts to exactly `chars`, possibly mid-word.
    while (all.size() < chars) {
        all += text.visitSentence() + QLatin1Char(' ') + text.studySentence() + QLatin1Char(' ')
               + text.historySentence() + QLatin1Char('\n');
    }
    return all.left(chars);
}

constexpr qsizetype kScreen = 3000;  // about forty lines of a memo

void BM_CheckScreenFirstTime(benchmark::State& state)
{
    const QString screen = notes(kScreen);
    for (auto _ : state) {
        // A new checker each pass, so the timing includes a first check with nothing kept from
        // earlier passes.
        auto checker = checkerFor(true);
        benchmark::DoNotOptimize(checker->misspelt(screen));
    }
}
BENCHMARK(BM_CheckScreenFirstTime)->Unit(benchmark::kMillisecond);

void BM_CheckScreenAgain(benchmark::State& state)
{
    const QString screen = notes(kScreen);
    auto checker = checkerFor(true);
    // One untimed pass first, so the loop measures repeated checks of the same text on the same
    // checker.
    checker->misspelt(screen);
    for (auto _ : state)
        benchmark::DoNotOptimize(checker->misspelt(screen));
}
BENCHMARK(BM_CheckScreenAgain)->Unit(benchmark::kMillisecond);

// One key typed into a 30,000-character history: argument 1 with the check, 0 without.
void BM_KeyInLongHistory(benchmark::State& state)
{
    widgets::ScriptedMessageService messages;
    widgets::SpellService service(messages);
    // A separate load, not the shared statics, because the service takes ownership of the
    // dictionaries by move.
    platform::SpellDictionaries d = platform::loadSpellDictionaries(platform::systemDictionaryFolders(), kVocabulary);
    service.setDictionaries(std::move(d.russian), std::move(d.latin), d.status);
    QPlainTextEdit editor;
    editor.resize(700, 500);
    if (state.range(0) == 1)
        widgets::attachSpellCheck(&editor, &service);
    editor.show();
    editor.setPlainText(notes(30000));
    QTest::qWait(300);  // the first screen checked
    // With the cursor at the end, every timed key is appended after the 30,000 characters of text.
    editor.moveCursor(QTextCursor::End);
    for (auto _ : state)
        QTest::keyClick(&editor, Qt::Key_A);
}
BENCHMARK(BM_KeyInLongHistory)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Words checked and underlined in `texts`, without and with the vocabulary.
void printFigures(const char* what, const QStringList& texts)
{
    auto plain = checkerFor(false);
    auto medical = checkerFor(true);
    qint64 words = 0, plainWrong = 0, medicalWrong = 0;
    // Counts each still-underlined word by its exact text, as cut from the span's start and
    // length.
    QMap<QString, int> left;
    for (const QString& t : texts) {
        words += core::spelling::checkableWords(t).size();
        plainWrong += plain->misspelt(t).size();
        for (const auto& span : medical->misspelt(t)) {
            ++medicalWrong;
            ++left[t.mid(span.start, span.length)];
        }
    }
    std::printf("%s: %lld words checked; underlined by hunspell-ru alone %lld (%.1f%%), with the vocabulary %lld (%.1f%%)\n",
                what, static_cast<long long>(words), static_cast<long long>(plainWrong), 100.0 * plainWrong / words,
                static_cast<long long>(medicalWrong), 100.0 * medicalWrong / words);
    // Counts are negated so an ascending sort puts the most frequent first and breaks ties
    // alphabetically: counts 9 for "bb" and 5 for "aa" become (-9, "bb"), (-5, "aa").
    QList<std::pair<int, QString>> often;
    for (auto it = left.cbegin(); it != left.cend(); ++it)
        often.append({-it.value(), it.key()});
    std::sort(often.begin(), often.end());
    QStringList top;
    // mid(0, 12) takes at most the first twelve entries.
    for (const auto& [count, word] : often.mid(0, 12))
        top << QStringLiteral("%1 (%2)").arg(word).arg(-count);
    if (!top.isEmpty())
        std::printf("  still underlined, most often: %s\n", qPrintable(top.join(QStringLiteral(", "))));
}

QStringList tableTexts(const QString& file)
{
    QFile f(file);
    // An unreadable file gives no texts, so that table adds no words.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    lines.removeFirst();  // the header
    for (QString& l : lines)
        l.replace(QLatin1String("\\n"), QLatin1String(" "));
    return lines;
}

void figures()
{
    QStringList practice;
    // Two hundred different notes of 1,500 characters, with seeds 1 to 200.
    for (quint32 seed = 1; seed <= 200; ++seed)
        practice << notes(1500, seed);
    printFigures("generated practice notes", practice);
    printFigures("drug handbook", tableTexts(QStringLiteral(QUORVALE_SEED_DIR "/fpharm2.tsv")));
    printFigures("treatment recommendations", tableTexts(QStringLiteral(QUORVALE_SEED_DIR "/fcure.tsv")));
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!dictionaries(false).russian) {
        std::fprintf(stderr, "spell_bench: no Russian dictionary (hunspell-ru)\n");
        return 1;
    }
    // "--figures" as the first argument prints the figures and runs no benchmark.
    if (argc > 1 && QByteArray(argv[1]) == "--figures") {
        figures();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
