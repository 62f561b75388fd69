/*
 * Sets up the spell service in order: dictionaries, then the physician's stored words, the
 * SpellCheck setting, and a hook through which every word added later is stored.
 */
#include "app/spelling.h"

#include "core/settings.h"
#include "data/spellwords.h"
#include "platform/hunspellspeller.h"
#include "widgets/spellservice.h"

namespace app {

void setUpSpelling(widgets::SpellService& service, data::SpellWords& words, const core::AppSettings& settings,
                   const QStringList& dictionaryFolders, const QString& vocabularyDic)
{
    platform::SpellDictionaries dictionaries = platform::loadSpellDictionaries(dictionaryFolders, vocabularyDic);
    service.setDictionaries(std::move(dictionaries.russian), std::move(dictionaries.latin), dictionaries.status);
    service.checker().addOwnWords(words.load());
    service.setWanted(settings.SpellCheck);
    // Captures `words` by reference, so it must outlive every later use of storeWord.
    service.storeWord = [&words](const QString& word) { words.add(word); };
}

}  // namespace app
