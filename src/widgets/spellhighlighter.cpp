/*
 * Underlines misspelt words in a plain-text editor, checking only the blocks on screen. Each
 * block's user state packs the spell service's generation with one of three kinds: off screen,
 * waiting on look-ups, or done. checkVisibleBlocks is run by a zero-delay single-shot timer after
 * repaints and service signals, and it re-highlights each visible block that is not "done" for the
 * current generation. highlightBlock judges the words the checker already remembers and hands
 * unknown ones to the service, whose checked signal triggers a later scan. The event filter
 * re-checks the cursor's block on focus loss and shows the spelling menu over a misspelt word.
 */
#include "widgets/spellhighlighter.h"

#include "core/spellrules.h"
#include "widgets/spellservice.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

namespace widgets {

namespace {

// A block's state: the service generation it was drawn for and how far it got.
enum BlockKind { kOffScreen = 1, kWaiting = 2, kDone = 3 };
// Generations wrap at 2^20 so that generation * 4 + kind stays well inside an int, with the kind
// in the low two bits.
constexpr int kGenerations = 1 << 20;

// The checkable word under a cursor, with its block and span; an empty word means none was hit.
struct WordAt {
    QTextBlock block;
    core::spelling::WordSpan span;
    QString word;
};

WordAt wordAt(const QTextCursor& cursor)
{
    const QTextBlock block = cursor.block();
    const QString text = block.text();
    const qsizetype at = cursor.positionInBlock();
    for (const auto& span : core::spelling::checkableWords(text)) {
        // The end bound is inclusive, so the position right after a word's last character still
        // hits it. For example, a span at start 4 with length 3 is hit by positions 4 through 7.
        if (at >= span.start && at <= span.start + span.length)
            return {block, span, text.mid(span.start, span.length)};
    }
    return {};
}

}  // namespace

SpellHighlighter::SpellHighlighter(QPlainTextEdit* editor, SpellService& service)
    : QSyntaxHighlighter(editor->document()), editor_(editor), service_(service)
{
    // Reparenting from the document to the editor ties the highlighter's lifetime to the editor
    // widget, which is what keeps the object attachSpellCheck creates.
    setParent(editor);
    misspelt_.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    misspelt_.setUnderlineColor(Qt::red);
    scan_.setSingleShot(true);
    // With a zero interval the scan runs once the pending events are handled, so a burst of
    // repaints and signals causes a single scan.
    scan_.setInterval(0);
    connect(&scan_, &QTimer::timeout, this, &SpellHighlighter::checkVisibleBlocks);
    // updateRequest fires on scrolling and repainting, which is how blocks scrolled into view get
    // checked.
    connect(editor, &QPlainTextEdit::updateRequest, this, &SpellHighlighter::scheduleScan);
    connect(&service_, &SpellService::changed, this, &SpellHighlighter::scheduleScan);
    connect(&service_, &SpellService::checked, this, &SpellHighlighter::scheduleScan);
    // The viewport receives the context-menu events and the editor receives focus-out; the filter
    // handles both.
    editor->viewport()->installEventFilter(this);
    editor->installEventFilter(this);
}

// For example, generation 5 with kWaiting gives 5 * 4 + 2 = 22. Each bump of the generation makes
// the stored states stale, so every visible block is checked again.
int SpellHighlighter::stateFor(int kind) const { return (service_.generation() % kGenerations) * 4 + kind; }

void SpellHighlighter::scheduleScan()
{
    if (!scan_.isActive())
        scan_.start();
}

void SpellHighlighter::checkVisibleBlocks()
{
    // A hidden editor has no useful viewport; its blocks keep their states until the next scan
    // after it is shown.
    if (!editor_ || !editor_->isVisible())
        return;
    const QRect area = editor_->viewport()->rect();
    // The range is stored before any rehighlighting because highlightBlock reads it to decide
    // whether a block is checked.
    firstVisible_ = editor_->cursorForPosition(area.topLeft()).blockNumber();
    lastVisible_ = editor_->cursorForPosition(area.bottomRight()).blockNumber();
    const int done = stateFor(kDone);
    for (QTextBlock block = document()->findBlockByNumber(firstVisible_);
         block.isValid() && block.blockNumber() <= lastVisible_; block = block.next()) {
        // rehighlightBlock calls highlightBlock, which sets the new state. Blocks already done for
        // this generation are skipped, so an idle scan costs only this loop.
        if (block.userState() != done)
            rehighlightBlock(block);
    }
}

void SpellHighlighter::highlightBlock(const QString& text)
{
    const int number = currentBlock().blockNumber();
    if (!editor_ || !service_.active()) {
        // With checking off, the block is marked done and gets no formats, so re-highlighting it
        // clears old underlines.
        setCurrentBlockState(stateFor(kDone));
        return;
    }
    if (number < firstVisible_ || number > lastVisible_) {
        // Marked off screen, not done, so the scan after it scrolls into view still checks it.
        setCurrentBlockState(stateFor(kOffScreen));
        return;
    }
    auto& checker = service_.checker();
    // The word the cursor ends is likely still being typed: it is judged once left.
    const QTextCursor cursor = editor_->textCursor();
    // -1 can never be greater than a span start, so in other blocks no word is treated as being
    // typed.
    const int typingAt = cursor.block() == currentBlock() ? cursor.positionInBlock() : -1;
    bool waiting = false;
    for (const auto& span : core::spelling::checkableWords(text)) {
        // The lower bound is strict: with the cursor just before a word's first letter the word is
        // judged, and with it right after the last letter the word waits. For a span at start 4
        // with length 3, positions 5 to 7 wait.
        if (typingAt > span.start && typingAt <= span.start + span.length) {
            waiting = true;
            continue;
        }
        const QString word = text.mid(span.start, span.length);
        const auto known = checker.knownFromMemory(word);
        // No remembered answer: the word is queued with the service, and the block stays waiting
        // so the scan after checked() comes back to it.
        if (!known) {
            service_.request(word);
            waiting = true;
        } else if (!*known) {
            setFormat(int(span.start), int(span.length), misspelt_);
        }
    }
    // Waiting blocks never match stateFor(kDone), so each scan re-runs them until every word has
    // an answer.
    setCurrentBlockState(stateFor(waiting ? kWaiting : kDone));
}

QMenu* SpellHighlighter::spellMenuAt(const QPoint& viewportPos)
{
    if (!editor_ || !service_.active())
        return nullptr;
    const WordAt hit = wordAt(editor_->cursorForPosition(viewportPos));
    // No menu when there is no word under the point or the word is spelt correctly, and the
    // editor's own menu shows instead.
    if (hit.word.isEmpty() || service_.checker().isKnown(hit.word))
        return nullptr;

    auto* menu = new QMenu(editor_);
    menu->setObjectName(QStringLiteral("pmSpell"));
    QApplication::setOverrideCursor(Qt::WaitCursor);  // the dictionary takes a moment to suggest
    const QStringList suggestions = service_.checker().suggestions(hit.word);
    QApplication::restoreOverrideCursor();
    const bool editable = !editor_->isReadOnly();
    for (const QString& suggestion : suggestions) {
        QAction* action = menu->addAction(suggestion);
        action->setObjectName(QStringLiteral("mnSpellSuggestion"));
        // In a read-only editor the suggestions are listed but cannot be applied.
        action->setEnabled(editable);
        QFont bold = action->font();
        bold.setBold(true);
        action->setFont(bold);
        // The lambda keeps a guarded editor pointer and absolute document offsets rather than the
        // block. That way it can check that the editor still exists and that the text at those
        // offsets is still the word.
        const QPointer<QPlainTextEdit> editor = editor_;
        const int from = hit.block.position() + int(hit.span.start);
        const int length = int(hit.span.length);
        connect(action, &QAction::triggered, this, [editor, from, length, suggestion, word = hit.word] {
            if (!editor)
                return;
            QTextCursor cursor(editor->document());
            cursor.setPosition(from);
            cursor.setPosition(from + length, QTextCursor::KeepAnchor);
            if (cursor.selectedText() != word)
                return;  // the text moved under the menu: replace nothing rather than a wrong part
            cursor.insertText(suggestion);
            editor->setTextCursor(cursor);
        });
    }
    if (suggestions.isEmpty())
        menu->addAction(QStringLiteral("Нет вариантов"))->setEnabled(false);
    else
        menu->setActiveAction(menu->actions().constFirst());
    menu->addSeparator();
    QAction* add = menu->addAction(QStringLiteral("Добавить в словарь"));
    add->setObjectName(QStringLiteral("mnSpellAdd"));
    // The service is the connection's context, so the connection ends if the service is destroyed
    // before the menu.
    connect(add, &QAction::triggered, &service_, [this, word = hit.word] { service_.addWord(word); });
    QAction* skip = menu->addAction(QStringLiteral("Пропустить везде"));
    skip->setObjectName(QStringLiteral("mnSpellSkip"));
    connect(skip, &QAction::triggered, &service_, [this, word = hit.word] { service_.skipWord(word); });
    addStandardActions(*menu);
    return menu;
}

void SpellHighlighter::addStandardActions(QMenu& menu)
{
    // The editor's standard menu is built only to take its actions: each is reparented to the
    // spelling menu first, so deleting the standard menu does not destroy them.
    QMenu* standard = editor_->createStandardContextMenu();
    menu.addSeparator();
    for (QAction* action : standard->actions()) {
        action->setParent(&menu);
        menu.addAction(action);
    }
    delete standard;
}

bool SpellHighlighter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && editor_ && watched == editor_)
        rehighlightBlock(editor_->textCursor().block());  // the word last typed is done
    if (event->type() == QEvent::ContextMenu && editor_ && watched == editor_->viewport()) {
        const auto* request = static_cast<QContextMenuEvent*>(event);
        if (QMenu* menu = spellMenuAt(request->pos())) {
            // exec blocks until the menu closes. The menu is deleted here because spellMenuAt
            // leaves ownership to the caller, and returning true keeps the editor from showing its
            // own menu.
            menu->exec(request->globalPos());
            delete menu;
            return true;
        }
    }
    // Other events, and context menus away from a misspelt word, get the default handling.
    return QSyntaxHighlighter::eventFilter(watched, event);
}

void attachSpellCheck(QPlainTextEdit* editor, SpellService* service)
{
    // The highlighter is owned by the editor through the reparenting in its constructor, so the
    // pointer need not be kept.
    if (editor && service)
        new SpellHighlighter(editor, *service);
}

}  // namespace widgets
