/*
 * Holds the shared spell checker and decides when its slow look-ups happen. request collects words
 * in a set and restarts a single-shot pause timer. checkWaiting then looks up as many waiting
 * words as fit in one short slice, reschedules itself for the rest, and emits checked. Every
 * setting, dictionary or word change goes through bump, which raises the generation and emits
 * changed so that text drawn before is checked again.
 */
#include "widgets/spellservice.h"

#include "widgets/messageservice.h"

#include <QElapsedTimer>

#include <exception>

namespace widgets {

namespace {

// A slice of look-ups short enough not to be felt between two keys.
constexpr int kSliceMs = 8;
// Words typed are looked up once the typing pauses.
constexpr int kPauseMs = 150;

}  // namespace

SpellService::SpellService(MessageService& messages, QObject* parent) : QObject(parent), messages_(messages)
{
    timer_.setSingleShot(true);
    timer_.setInterval(kPauseMs);
    connect(&timer_, &QTimer::timeout, this, &SpellService::checkWaiting);
}

void SpellService::setWanted(bool on)
{
    // Setting the same value again keeps the generation, so nothing is redrawn.
    if (on == wanted_)
        return;
    wanted_ = on;
    bump();
}

QString SpellService::status() const
{
    if (!checker_.hasDictionary())
        return dictionaryStatus_.isEmpty() ? QStringLiteral("нет: словари не загружены") : dictionaryStatus_;
    if (!wanted_)
        return QStringLiteral("выключена в настройках (") + dictionaryStatus_ + QLatin1Char(')');
    return dictionaryStatus_;
}

void SpellService::setDictionaries(std::unique_ptr<core::spelling::Speller> russian,
                                   std::unique_ptr<core::spelling::Speller> latin, const QString& status)
{
    checker_.setDictionaries(std::move(russian), std::move(latin));
    dictionaryStatus_ = status;
    bump();
}

void SpellService::addWord(const QString& word)
{
    // The word is known in memory at once, even when storing it fails below; the warning tells the
    // user so.
    checker_.addOwnWords({word});
    bump();
    // Without a storeWord callback, the added word lasts only for this run.
    if (!storeWord)
        return;
    try {
        storeWord(word);
    } catch (const std::exception& e) {
        messages_.warning(QStringLiteral("Слово «%1» не удалось сохранить в словаре: %2\n"
                                         "До конца работы программы оно не подчёркивается; добавьте его ещё раз позже.")
                              .arg(word, QString::fromUtf8(e.what())));
    }
}

void SpellService::skipWord(const QString& word)
{
    checker_.skipWord(word);
    bump();
}

void SpellService::request(const QString& word)
{
    waiting_.insert(word);
    // Restarting the timer on every request postpones the look-ups until requests stop for
    // kPauseMs, and the set merges duplicate words.
    timer_.start();
}

void SpellService::checkWaiting()
{
    QElapsedTimer clock;
    clock.start();
    auto it = waiting_.begin();
    while (it != waiting_.end() && clock.elapsed() < kSliceMs) {
        // The return value is not used here; highlighters judge their words again after checked().
        checker_.isKnown(*it);
        it = waiting_.erase(it);
    }
    if (!waiting_.isEmpty())
        QTimer::singleShot(0, this, &SpellService::checkWaiting);  // the rest after the events waiting
    // Emitted after every slice, not only the last one, so highlighters can draw the words
    // answered so far.
    emit checked();
}

void SpellService::bump()
{
    ++generation_;
    emit changed();
}

}  // namespace widgets
