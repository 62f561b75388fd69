#pragma once
#include "core/spellchecker.h"

#include <QString>
#include <QStringList>

#include <memory>

class Hunspell;

namespace platform {

// A Hunspell dictionary (.aff and .dic) with any extra word lists added to it.
class HunspellSpeller : public core::spelling::Speller {
public:
    // Null when the files are missing or not in UTF-8 (all Debian's dictionaries are).
    static std::unique_ptr<HunspellSpeller> open(const QString& affPath, const QString& dicPath);
    ~HunspellSpeller() override;

    // Adds a word list (a .dic read with this dictionary's affix rules); false when unreadable.
    bool addWordList(const QString& dicPath);
    bool knows(const QString& word) override;
    QStringList suggest(const QString& word) override;

private:
    explicit HunspellSpeller(std::unique_ptr<Hunspell> engine);
    std::unique_ptr<Hunspell> engine_;
};

// The dictionaries the program checks with, and why a part is missing.
struct SpellDictionaries {
    std::unique_ptr<core::spelling::Speller> russian;
    std::unique_ptr<core::spelling::Speller> latin;
    QString status;  // one line for "Системная информация"
};

// Where Debian puts Hunspell dictionaries.
QStringList systemDictionaryFolders();

// ru_RU (with the medical vocabulary `vocabularyDic` when that file is there) and en_US from
// the first of `folders` holding them.
SpellDictionaries loadSpellDictionaries(const QStringList& folders, const QString& vocabularyDic);

}  // namespace platform
