// The spelling check as the program puts it together: dictionaries, vocabulary, the
// physician's words in the file, the setting.
#include "app/spelling.h"
#include "core/settings.h"
#include "data/connection.h"
#include "data/spellwords.h"
#include "platform/hunspellspeller.h"
#include "support/tempappdir.h"
#include "widgets/messageservice.h"
#include "widgets/spellservice.h"

#include <gtest/gtest.h>

namespace {

// A medical word list shipped in the app folder, passed to setUpSpelling alongside the system
// dictionaries.
const QString kVocabulary = QStringLiteral(QUORVALE_APP_DIR "/medical.dic");

// One start of the program over `db`: a fresh service with the system's dictionaries.
struct ProgramRun {
    // The members are built before this body runs; the connection is opened before setUpSpelling
    // so the physician's words stored in the database can be loaded.
    ProgramRun(const QString& db, bool spellCheck, const QStringList& folders = platform::systemDictionaryFolders())
    {
        connection.open(db);
        settings.SpellCheck = spellCheck;
        app::setUpSpelling(service, words, settings, folders, kVocabulary);
    }
    // True when the checker reports at least one misspelt word in text.
    bool marks(const QString& text) { return !service.checker().misspelt(text).isEmpty(); }

    widgets::ScriptedMessageService messages;
    widgets::SpellService service{messages};
    data::Connection connection;
    data::SpellWords words{connection};
    core::AppSettings settings;
};

}  // namespace

TEST(Spelling, AWordAddedOnceStaysKnownAfterARestart)
{
    testsupport::TempAppDir dir;
    ASSERT_TRUE(dir.hasDatabase());
    {
        ProgramRun first(dir.dbPath(), true);
        ASSERT_TRUE(first.service.active()) << first.service.status().toStdString();
        // An unknown surname is flagged, while clinical text containing abbreviations, doses and
        // numbers is not.
        EXPECT_TRUE(first.marks(QStringLiteral("Пациентка Зюзелькина")));
        EXPECT_FALSE(first.marks(QStringLiteral("экстрасистолия, амлодипин 5 мг, ХСН IIА, АД 150/95")));
        // The added word is kept in the database through SpellWords; the skipped word is kept only
        // by this service.
        first.service.addWord(QStringLiteral("Зюзелькина"));
        first.service.skipWord(QStringLiteral("цитоо"));
        EXPECT_TRUE(first.messages.texts().isEmpty());
    }
    // A new ProgramRun over the same database file stands in for a restart of the program.
    ProgramRun again(dir.dbPath(), true);
    EXPECT_FALSE(again.marks(QStringLiteral("Пациентка Зюзелькина")));
    EXPECT_TRUE(again.marks(QStringLiteral("цитоо"))) << "a skipped word is skipped for one run only";
}

TEST(Spelling, TheSettingAndAMissingDictionaryTurnItOffAndTheStatusSaysWhy)
{
    testsupport::TempAppDir dir;
    ProgramRun off(dir.dbPath(), false);
    EXPECT_FALSE(off.service.active());
    EXPECT_TRUE(off.service.status().startsWith(QStringLiteral("выключена в настройках")));

    // Giving the temporary folder as the only dictionary folder leaves no dictionary, so nothing
    // is flagged and the status names the hunspell-ru package.
    ProgramRun none(dir.dbPath(), true, {dir.path()});
    EXPECT_FALSE(none.service.active());
    EXPECT_FALSE(none.marks(QStringLiteral("гипертоническя")));
    EXPECT_TRUE(none.service.status().contains(QStringLiteral("hunspell-ru"))) << none.service.status().toStdString();
}
