// make-vocab OUT.dic SOURCE...: the medical vocabulary the spelling check adds to the Russian
// dictionary, from the texts the program ships (ICD-10 and ICD-11 titles, the drug handbook,
// the treatment recommendations, the document templates). Only words the Russian dictionary
// does not know are kept; OUT.aff is written beside OUT.dic.
#include "vocabulary.h"

#include "core/safefile.h"
#include "platform/hunspellspeller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

int fail(const QString& text)
{
    QTextStream(stderr) << "make-vocab: " << text << '\n';
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return fail(QStringLiteral("usage: make-vocab OUT.dic SOURCE..."));
    const QString outDic = args.first();
    QSet<QString> words;
    for (const QString& source : args.mid(1)) {
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read %1: %2").arg(source, file.errorString()));
        const QByteArray content = file.readAll();
        words.unite(vocab::collectWords(content, vocab::kindOf(source, content.left(content.indexOf('\n')))));
    }
    platform::SpellDictionaries system = platform::loadSpellDictionaries(platform::systemDictionaryFolders(), {});
    if (!system.russian)
        QTextStream(stderr) << "make-vocab: no Russian dictionary, every word is kept\n";
    const QStringList unknown = vocab::unknownWords(words, system.russian.get());
    QString error;
    const QString outAff = QFileInfo(outDic).path() + QLatin1Char('/') + QFileInfo(outDic).completeBaseName() + QStringLiteral(".aff");
    if (!core::writeFileAtomically(outAff, vocab::affText(), &error) || !core::writeFileAtomically(outDic, vocab::dicText(unknown), &error))
        return fail(error);
    QTextStream(stdout) << "make-vocab: " << words.size() << " words read, " << unknown.size() << " kept in " << outDic << '\n';
    return 0;
}
