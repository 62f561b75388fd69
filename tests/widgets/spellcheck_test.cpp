/*
 * Tests spell checking in a plain text editor. attachSpellCheck puts a SpellHighlighter on the
 * editor; it underlines words the SpellService's dictionaries reject and offers a menu to replace,
 * add or skip them. Look-ups are deferred: a highlighter pass over the visible blocks, then
 * service.checkWaiting, then a second pass that draws. settle repeats those steps in place of the
 * event loop. Tests use either the system Russian dictionary plus the built medical.dic or a
 * counting stub, and words to keep go out through the service's storeWord callback.
 */
#include "platform/hunspellspeller.h"
#include "support/widgettest.h"
#include "widgets/messageservice.h"
#include "widgets/spellhighlighter.h"
#include "widgets/spellservice.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

// The words of `editor` drawn with the spelling underline.
QStringList underlined(const QPlainTextEdit& editor)
{
    // Reads the formats of each block's layout, which is where the highlighter draws, not the
    // document's stored text formats. Each underlined range is cut from the block text.
    QStringList words;
    for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next()) {
        for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
            if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
                words << block.text().mid(range.start, range.length);
        }
    }
    return words;
}

// A picture of a widget for a person to look at, when QUORVALE_KEEP_DOCS names a folder.
void keepPicture(QWidget& widget, const QString& name)
{
    // Nothing is written unless the variable is set, so ordinary runs leave no files.
    const QString folder = qEnvironmentVariable("QUORVALE_KEEP_DOCS");
    if (!folder.isEmpty())
        widget.grab().save(folder + QLatin1Char('/') + name);
}

// Keys typed where the cursor is, each with its text (Cyrillic has no key codes of its own).
void typeAtCursor(QWidget* editor, const QString& text)
{
    // Each character is sent as text with key code 0, and sendEvent delivers it at once, without
    // the event loop, just as a typed key would insert it.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(editor, &release);
    }
}

// A dictionary of a few words that counts the look-ups.
class CountingSpeller : public core::spelling::Speller {
public:
    bool knows(const QString& word) override
    {
        ++asked;
        // Every word except "ošибкаа" is known, and every call is counted, so a test can tell how
        // many look-ups ran.
        return word != QStringLiteral("ошибкаа");
    }
    QStringList suggest(const QString&) override { return {QStringLiteral("ошибка")}; }
    int asked = 0;
};

class SpellCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        editor.resize(500, 300);
        // The highlighter must be findable under the editor; if not, nothing was attached and the
        // test stops.
        widgets::attachSpellCheck(&editor, &service);
        highlighter = editor.findChild<widgets::SpellHighlighter*>();
        ASSERT_NE(highlighter, nullptr);
        // Collects the words the service asks to store, standing in for keeping them for later
        // runs.
        service.storeWord = [this](const QString& word) { stored << word; };
    }
    void useSystemDictionaries()
    {
        platform::SpellDictionaries d = platform::loadSpellDictionaries(
            platform::systemDictionaryFolders(), QStringLiteral(QUORVALE_APP_DIR "/medical.dic"));
        ASSERT_TRUE(d.russian) << "hunspell-ru is installed by scripts/setup";
        // The status must name the medical dictionary, so a run without the built medical.dic
        // fails here instead of with puzzling underlines.
        ASSERT_TRUE(d.status.contains(QStringLiteral("медицинский словарь"))) << d.status.toStdString();
        service.setDictionaries(std::move(d.russian), std::move(d.latin), d.status);
    }
    // What the event loop does after a key: the blocks on screen, the look-ups, the redraw.
    void settle()
    {
        // Order matters: the first pass leaves the visible words waiting, checkWaiting looks them
        // up, and only the second pass can underline with the answers.
        highlighter->checkVisibleBlocks();
        service.checkWaiting();
        highlighter->checkVisibleBlocks();
    }
    QPoint pointOf(const QString& word)
    {
        QTextCursor cursor(editor.document());
        // Adding 2 to the word's index places the cursor inside the word, not at its edge. The
        // word must be in the text; otherwise indexOf gives -1 and the position becomes 1.
        cursor.setPosition(int(editor.toPlainText().indexOf(word)) + 2);
        return editor.cursorRect(cursor).center();
    }

    // Members are built in declaration order, so messages exists before the service that takes it.
    // The editor, declared after the service, is destroyed before it, together with its
    // highlighter.
    widgets::ScriptedMessageService messages;
    widgets::SpellService service{messages};
    QPlainTextEdit editor;
    widgets::SpellHighlighter* highlighter = nullptr;
    QStringList stored;
};

}  // namespace

TEST_F(SpellCheck, ADiagnosisUnderlinesOnlyTheMisspeltWordAndTheMenuMendsIt)
{
    useSystemDictionaries();
    editor.show();
    // A misspelling sits among known words, medical words only medical.dic knows, numbers, units
    // and abbreviations. Only the misspelling may be underlined.
    editor.setPlainText(QStringLiteral("гипертоническя болезнь, экстрасистолия, амлодипин 5 мг, ХСН IIА, АД 150/95"));
    settle();
    EXPECT_EQ(underlined(editor), QStringList{QStringLiteral("гипертоническя")});
    keepPicture(editor, QStringLiteral("spell-diagnosis.png"));

    // A known word gives no menu (null), while an unknown one gives a menu the caller owns.
    EXPECT_EQ(highlighter->spellMenuAt(pointOf(QStringLiteral("болезнь"))), nullptr) << "no menu on a known word";
    std::unique_ptr<QMenu> menu(highlighter->spellMenuAt(pointOf(QStringLiteral("гипертоническя"))));
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> suggestions = menu->findChildren<QAction*>(QStringLiteral("mnSpellSuggestion"));
    ASSERT_FALSE(suggestions.isEmpty());
    // Suggestions are the menu's actions named mnSpellSuggestion, at most five of them, best
    // first.
    EXPECT_LE(suggestions.size(), 5);
    EXPECT_EQ(suggestions.first()->text(), QStringLiteral("гипертоническая"));
    // The best suggestion is already active when the menu opens.
    EXPECT_EQ(menu->activeAction(), suggestions.first()) << "the first is chosen with one click";
    menu->popup(editor.mapToGlobal(QPoint(20, 20)));
    keepPicture(*menu, QStringLiteral("spell-menu.png"));
    menu->hide();
    // Triggering a suggestion replaces the word in the text; the following settle re-checks it.
    suggestions.first()->trigger();
    EXPECT_TRUE(editor.toPlainText().startsWith(QStringLiteral("гипертоническая болезнь, экстрасистолия")));
    settle();
    EXPECT_TRUE(underlined(editor).isEmpty());
}

TEST_F(SpellCheck, AddedAndSkippedWordsAreNoLongerUnderlinedAndOnlyAddedOnesAreStored)
{
    useSystemDictionaries();
    editor.show();
    editor.setPlainText(QStringLiteral("Пациентка Зюзелькина, осмотр цитоо."));
    settle();
    // Both the unknown surname and the typo are underlined, in text order.
    EXPECT_EQ(underlined(editor), (QStringList{QStringLiteral("Зюзелькина"), QStringLiteral("цитоо")}));

    std::unique_ptr<QMenu> add(highlighter->spellMenuAt(pointOf(QStringLiteral("Зюзелькина"))));
    ASSERT_NE(add, nullptr);
    // Add both hides the word and sends it to storeWord; skip only hides it, so stored ends up
    // holding the surname alone.
    add->findChild<QAction*>(QStringLiteral("mnSpellAdd"))->trigger();
    std::unique_ptr<QMenu> skip(highlighter->spellMenuAt(pointOf(QStringLiteral("цитоо"))));
    ASSERT_NE(skip, nullptr);
    skip->findChild<QAction*>(QStringLiteral("mnSpellSkip"))->trigger();
    settle();
    EXPECT_TRUE(underlined(editor).isEmpty());
    EXPECT_EQ(stored, QStringList{QStringLiteral("Зюзелькина")});

    // Another window of the same run knows the word too.
    QPlainTextEdit other;
    other.resize(300, 200);
    widgets::attachSpellCheck(&other, &service);
    other.show();
    other.setPlainText(QStringLiteral("Зюзелькиной? Зюзелькина."));
    other.findChild<widgets::SpellHighlighter*>()->checkVisibleBlocks();
    service.checkWaiting();
    other.findChild<widgets::SpellHighlighter*>()->checkVisibleBlocks();
    // A second editor on the same service shares the added word. The other case form is still
    // underlined because only the exact word was added.
    EXPECT_EQ(underlined(other), QStringList{QStringLiteral("Зюзелькиной")}) << "the exact word was added, not its forms";
}

TEST_F(SpellCheck, TypingAsksNoDictionaryAndALongTextIsCheckedWhereItIsSeen)
{
    // The raw pointer stays usable after the service takes ownership, for reading the look-up
    // count.
    auto counting = std::make_unique<CountingSpeller>();
    CountingSpeller* dictionary = counting.get();
    service.setDictionaries(std::move(counting), nullptr, QStringLiteral("проверка"));
    QStringList lines;
    // Every line holds one "ошибкаа", so the number of underlines equals the number of checked
    // lines; in a 300 px editor, fewer than 60 means only lines near the view were checked.
    for (int i = 0; i < 600; ++i)
        lines << QStringLiteral("Строка %1 анамнеза с ошибкаа в тексте истории болезни.").arg(i);
    editor.show();
    editor.setPlainText(lines.join(QLatin1Char('\n')));  // about 30,000 characters
    settle();
    const int onScreen = int(underlined(editor).size());
    EXPECT_GT(onScreen, 0);
    EXPECT_LT(onScreen, 60) << "blocks off the screen are not checked";

    // "Новое слово " adds two new words. The keys trigger no look-ups; one pass plus checkWaiting
    // then asks exactly 2, since the visible words already checked are not asked again.
    const int asked = dictionary->asked;
    editor.moveCursor(QTextCursor::Start);
    typeAtCursor(&editor, QStringLiteral("Новое слово "));
    EXPECT_EQ(dictionary->asked, asked) << "a key never waits for a dictionary";
    highlighter->checkVisibleBlocks();
    service.checkWaiting();
    EXPECT_EQ(dictionary->asked, asked + 2) << "the new words are looked up afterwards, once each";

    // After scrolling to the bottom and settling, the last block, unchecked until now, must carry
    // formats.
    editor.verticalScrollBar()->setValue(editor.verticalScrollBar()->maximum());
    settle();
    const QTextBlock last = editor.document()->lastBlock();
    EXPECT_FALSE(last.layout()->formats().isEmpty()) << "the end is checked once scrolled to";
}

TEST_F(SpellCheck, SwitchedOffOrWithoutADictionaryNothingIsUnderlined)
{
    editor.show();
    // The fresh fixture has no dictionaries, so nothing is underlined and the status says so
    // ("нет").
    editor.setPlainText(QStringLiteral("ошибкаа"));
    settle();
    EXPECT_TRUE(underlined(editor).isEmpty());
    EXPECT_TRUE(service.status().contains(QStringLiteral("нет"))) << service.status().toStdString();

    // Setting dictionaries is enough to have the text already shown re-checked on the next settle.
    service.setDictionaries(std::make_unique<CountingSpeller>(), nullptr, QStringLiteral("проверка"));
    settle();
    EXPECT_EQ(underlined(editor), QStringList{QStringLiteral("ошибкаа")});
    // Switching checking off removes existing underlines and the menu, even though a dictionary is
    // loaded.
    service.setWanted(false);
    settle();
    EXPECT_TRUE(underlined(editor).isEmpty());
    EXPECT_EQ(highlighter->spellMenuAt(pointOf(QStringLiteral("ошибкаа"))), nullptr);
}
