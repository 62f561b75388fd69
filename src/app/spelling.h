#pragma once
#include <QStringList>

namespace core {
struct AppSettings;
}
namespace data {
class SpellWords;
}
namespace widgets {
class SpellService;
}

namespace app {

// The medical vocabulary the build puts beside the program executable (with its .aff).
inline constexpr const char* kVocabularyDic = "medical.dic";

// Loads the dictionaries from `dictionaryFolders` (the system's) with the vocabulary
// `vocabularyDic` and the physician's words from the open database, follows the `SpellCheck`
// setting, and stores every word added later through `words`.
void setUpSpelling(widgets::SpellService& service, data::SpellWords& words, const core::AppSettings& settings,
                   const QStringList& dictionaryFolders, const QString& vocabularyDic);

}  // namespace app
