/*
 * Wraps the Hunspell engine for spell checking and finds installed dictionaries. A dictionary is
 * used only as an existing .aff and .dic pair whose affix file declares UTF-8, because words reach
 * the engine through toStdString as UTF-8. loadSpellDictionaries opens ru_RU first and adds the
 * medical word list to it. It then opens en_US on its own and builds a one-line status naming what
 * is present and what is missing.
 */
#include "platform/hunspellspeller.h"

#include <hunspell.hxx>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform {

namespace {

// Only the first SET line decides. An unreadable affix file, or one with no SET line, is rejected.
bool isUtf8Dictionary(const QString& affPath)
{
    QFile aff(affPath);
    if (!aff.open(QIODevice::ReadOnly))
        return false;
    while (!aff.atEnd()) {
        const QByteArray line = aff.readLine().trimmed();
        if (line.startsWith("SET "))
            return line.mid(4).trimmed().toUpper() == "UTF-8";
    }
    return false;  // Hunspell's default is ISO 8859-1
}

struct Found {
    QString aff;
    QString dic;
};

// Folders are tried in order, and the first one holding both files wins. A folder with only one of
// the two is skipped. When no folder has both, the result is an empty Found.
Found findDictionary(const QStringList& folders, const QString& name)
{
    for (const QString& folder : folders) {
        const QDir dir(folder);
        const QString aff = dir.filePath(name + QStringLiteral(".aff"));
        const QString dic = dir.filePath(name + QStringLiteral(".dic"));
        if (QFileInfo::exists(aff) && QFileInfo::exists(dic))
            return {aff, dic};
    }
    return {};
}

std::unique_ptr<HunspellSpeller> openNamed(const QStringList& folders, const QString& name)
{
    const Found found = findDictionary(folders, name);
    // An empty aff path is the "not found" mark from findDictionary.
    return found.aff.isEmpty() ? nullptr : HunspellSpeller::open(found.aff, found.dic);
}

}  // namespace

HunspellSpeller::HunspellSpeller(std::unique_ptr<Hunspell> engine) : engine_(std::move(engine)) {}
HunspellSpeller::~HunspellSpeller() = default;

std::unique_ptr<HunspellSpeller> HunspellSpeller::open(const QString& affPath, const QString& dicPath)
{
    // The .aff file's existence is covered by isUtf8Dictionary, which fails when the file cannot
    // be opened.
    if (!QFileInfo::exists(dicPath) || !isUtf8Dictionary(affPath))
        return nullptr;
    auto engine = std::make_unique<Hunspell>(QFile::encodeName(affPath).constData(), QFile::encodeName(dicPath).constData());
    return std::unique_ptr<HunspellSpeller>(new HunspellSpeller(std::move(engine)));
}

bool HunspellSpeller::addWordList(const QString& dicPath)
{
    // add_dic returns 0 on success. The added words take this dictionary's affix rules.
    return QFileInfo::exists(dicPath) && engine_->add_dic(QFile::encodeName(dicPath).constData()) == 0;
}

// toStdString yields UTF-8, which matches the encoding check in open.
bool HunspellSpeller::knows(const QString& word) { return engine_->spell(word.toStdString()); }

QStringList HunspellSpeller::suggest(const QString& word)
{
    QStringList list;
    for (const std::string& s : engine_->suggest(word.toStdString()))
        list.append(QString::fromStdString(s));
    return list;
}

QStringList systemDictionaryFolders()
{
    return {QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell/dicts"),
            QStringLiteral("/usr/share/myspell")};
}

SpellDictionaries loadSpellDictionaries(const QStringList& folders, const QString& vocabularyDic)
{
    SpellDictionaries result;
    std::unique_ptr<HunspellSpeller> russian = openNamed(folders, QStringLiteral("ru_RU"));
    // Without the Russian dictionary nothing is loaded, not even English, and the status names the
    // package to install.
    if (!russian) {
        result.status = QStringLiteral("нет: не установлен русский словарь Hunspell (пакет hunspell-ru)");
        return result;
    }
    const bool medical = russian->addWordList(vocabularyDic);
    result.latin = openNamed(folders, QStringLiteral("en_US"));
    result.russian = std::move(russian);
    result.status = QStringLiteral("русский словарь");
    // The missing vocabulary path is shown with the platform's native separators.
    result.status += medical ? QStringLiteral(", медицинский словарь") : QStringLiteral(", без медицинского словаря (нет файла %1)").arg(QDir::toNativeSeparators(vocabularyDic));
    result.status += result.latin ? QStringLiteral(", английский словарь")
                                  : QStringLiteral("; латинские слова не проверяются (нет пакета hunspell-en-us)");
    return result;
}

}  // namespace platform
