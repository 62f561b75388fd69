#pragma once
#include "core/spellchecker.h"

#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>

namespace widgets {

class MessageService;

// The spelling checker every text window shares: one set of dictionaries, one memory of
// checked words, one list of the physician's words. Words the windows have not met yet are
// looked up in short slices on a timer, never while a key is being handled.
class SpellService : public QObject {
    Q_OBJECT
public:
    explicit SpellService(MessageService& messages, QObject* parent = nullptr);

    core::spelling::SpellChecker& checker() { return checker_; }
    // Checking is on: the setting says so and the Russian dictionary is there.
    bool active() const { return wanted_ && checker_.hasDictionary(); }
    void setWanted(bool on);
    // One line for "Системная информация": what is checked, or why nothing is.
    QString status() const;
    // The dictionaries to check with (none: no checking) and the line saying what they are.
    void setDictionaries(std::unique_ptr<core::spelling::Speller> russian, std::unique_ptr<core::spelling::Speller> latin,
                         const QString& status);

    // Stores an added word in the practice's file; throws with a readable text on failure.
    std::function<void(const QString& word)> storeWord;

    // Known for good ("Добавить в словарь") or for this run ("Пропустить везде").
    void addWord(const QString& word);
    void skipWord(const QString& word);

    // A word to look up soon; checked() tells when the waiting ones are done.
    void request(const QString& word);
    // Looks up the waiting words now (the timer's work; tests and the bench call it directly).
    void checkWaiting();
    // Changes with every word, setting or dictionary change: text drawn before is stale.
    int generation() const { return generation_; }

signals:
    void changed();
    void checked();

private:
    void bump();

    MessageService& messages_;
    core::spelling::SpellChecker checker_;
    QSet<QString> waiting_;
    QTimer timer_;
    QString dictionaryStatus_;
    bool wanted_ = true;
    int generation_ = 0;
};

}  // namespace widgets
