#pragma once
#include <QPointer>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QTimer>

class QMenu;
class QPlainTextEdit;

namespace widgets {

class SpellService;

// Wavy red underline under the misspelt words of a memo, drawn for the blocks on screen only:
// a block scrolled into view is checked then. While a key is handled only words already
// known to the service are judged; new ones are looked up by the service a moment later.
// Its context menu on an underlined word offers the dictionary's suggestions,
// "Добавить в словарь" and "Пропустить везде".
class SpellHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    SpellHighlighter(QPlainTextEdit* editor, SpellService& service);

    // The spelling menu for the word at `viewportPos`, or null when no misspelt word is
    // there. The caller owns the menu.
    QMenu* spellMenuAt(const QPoint& viewportPos);
    // Checks the blocks on screen now instead of at the next turn of the event loop.
    void checkVisibleBlocks();

protected:
    void highlightBlock(const QString& text) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int stateFor(int kind) const;
    void scheduleScan();
    void addStandardActions(QMenu& menu);

    QPointer<QPlainTextEdit> editor_;
    SpellService& service_;
    QTextCharFormat misspelt_;
    QTimer scan_;
    int firstVisible_ = -1;
    int lastVisible_ = -2;
};

// Checks the spelling of `editor` with `service` (nothing when the service is absent).
void attachSpellCheck(QPlainTextEdit* editor, SpellService* service);

}  // namespace widgets
