/*
 * Compiles a small text score into a Standard MIDI File. midiFromText reads it line by line:
 * "tempo" sets the rate, "voice" opens a new voice, and every other token adds notes or rests to
 * the latest voice at that voice's own time cursor. Each note becomes a note-on and a note-off
 * event. Once the whole text is read, the header, a tempo track and one track per voice are
 * written. Each voice's events are sorted by tick, and trackChunk turns them into delta times.
 */
#include "core/miditune.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace core {

namespace {

// Ticks per quarter note, written as the division in the header; a whole note is 1920 ticks and a
// sixteenth is 120.
constexpr int kTicksPerQuarter = 480;
constexpr int kDefaultVelocity = 80;

struct Event {
    quint32 tick;
    // Ties between events at the same tick are broken by order: 0 sorts before 1.
    int order;  // note-offs before note-ons at the same tick, so repeated notes re-sound
    QByteArray bytes;
};

struct Voice {
    int channel = 0;
    int program = 0;
    // Tick at which the voice's next token starts; each voice keeps its own cursor, starting at 0.
    quint32 now = 0;
    QList<Event> events;
};

// Appends the lowest `bytes` bytes of value, most significant byte first.
void appendBigEndian(QByteArray& out, quint32 value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

int lengthTicks(QChar letter, bool dotted)
{
    int ticks = 0;
    switch (letter.unicode()) {
    case 'w': ticks = 4 * kTicksPerQuarter; break;
    case 'h': ticks = 2 * kTicksPerQuarter; break;
    case 'q': ticks = kTicksPerQuarter; break;
    case 'e': ticks = kTicksPerQuarter / 2; break;
    case 's': ticks = kTicksPerQuarter / 4; break;
    default: return 0;
    }
    // A dot adds half: a dotted eighth is 240 + 120 = 360 ticks.
    return dotted ? ticks + ticks / 2 : ticks;
}

// "C#4" -> 61; -1 when the text is no pitch.
int pitchNumber(const QString& text)
{
    static const QRegularExpression pitch(QStringLiteral("^([A-G])([#b]?)([0-9])$"));
    const QRegularExpressionMatch m = pitch.match(text);
    if (!m.hasMatch())
        return -1;
    static const int steps[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    // The octave number plus one, times 12, plus the step of the letter: "C#4" is 0 + 5 * 12 = 60,
    // and the "#" makes it 61. "G#9" comes to 128, which is out of range and gives -1.
    int note = steps[m.captured(1).at(0).unicode() - 'A'] + (m.captured(3).toInt() + 1) * 12;
    if (m.captured(2) == QLatin1String("#"))
        ++note;
    else if (m.captured(2) == QLatin1String("b"))
        --note;
    return note >= 0 && note <= 127 ? note : -1;
}

// Expects events in tick order. Each delta is the tick minus the tick of the previous event. The
// track closes with the end-of-track meta event at delta 0.
QByteArray trackChunk(const QList<Event>& sorted)
{
    QByteArray body;
    quint32 last = 0;
    for (const Event& e : sorted) {
        body += midiVarLength(e.tick - last);
        body += e.bytes;
        last = e.tick;
    }
    body += midiVarLength(0);
    body += QByteArray("\xFF\x2F\x00", 3);
    QByteArray chunk("MTrk");
    appendBigEndian(chunk, quint32(body.size()), 4);
    return chunk + body;
}

}  // namespace

QByteArray midiVarLength(quint32 value)
{
    // Fills 7 bits per byte, low bits last; every byte before the last has its high bit set. For
    // example, 200 gives 0x48 first, then 1 is prepended as 0x81, for 0x81 0x48; 0 gives the
    // single byte 0x00.
    QByteArray out(1, char(value & 0x7F));
    while (value >>= 7)
        out.prepend(char((value & 0x7F) | 0x80));
    return out;
}

QByteArray midiFromText(const QString& score, QString* error)
{
    // Reports a 1-based line number with the token, and returns an empty array so that callers can
    // return it at once.
    auto fail = [error](int line, const QString& token) {
        if (error)
            *error = QStringLiteral("строка %1: не понято «%2»").arg(line).arg(token);
        return QByteArray();
    };
    // A note or chord token: pitch part, length letter, optional dot, optional velocity.
    static const QRegularExpression sounding(QStringLiteral("^(\\[[^\\]]*\\]|[A-G][#b]?[0-9]|r:?)([whqes])(\\.?)(?:!([0-9]{1,3}))?$"));
    int bpm = 96;
    QList<Voice> voices;
    const QStringList lines = score.split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        // A "#" that starts the line or follows a blank begins a comment ("C#4" is a note).
        static const QRegularExpression comment(QStringLiteral("(^|\\s)#.*$"));
        // Removing the "#" and the rest of the line also takes away the blank before it.
        const QString line = QString(lines.at(n)).remove(comment);
        // Chords are written with blanks inside brackets: read them as one token.
        QStringList tokens;
        QString current;
        int depth = 0;
        for (QChar c : line) {
            if (c == QLatin1Char('['))
                ++depth;
            else if (c == QLatin1Char(']'))
                --depth;
            // Only blanks outside brackets end a token, so "[C4 E4 G4]h" stays a single token.
            if (c.isSpace() && depth == 0) {
                if (!current.isEmpty())
                    tokens << current;
                current.clear();
            } else {
                current += c;
            }
        }
        if (!current.isEmpty())
            tokens << current;
        if (tokens.isEmpty())
            continue;
        if (tokens.first() == QLatin1String("tempo")) {
            bool ok = false;
            // The line must be exactly "tempo N" with N from 20 to 300; a later tempo line
            // replaces an earlier one.
            bpm = tokens.size() == 2 ? tokens.at(1).toInt(&ok) : 0;
            if (!ok || bpm < 20 || bpm > 300)
                return fail(n + 1, line.trimmed());
            continue;
        }
        if (tokens.first() == QLatin1String("voice")) {
            bool okChannel = false, okProgram = false;
            Voice voice;
            voice.channel = tokens.size() == 3 ? tokens.at(1).toInt(&okChannel) : -1;
            voice.program = tokens.size() == 3 ? tokens.at(2).toInt(&okProgram) : -1;
            if (!okChannel || !okProgram || voice.channel < 0 || voice.channel > 15 || voice.program < 0 ||
                voice.program > 127)
                return fail(n + 1, line.trimmed());
            voices.append(voice);
            continue;
        }
        // A note line before any "voice" line has no voice to go to and is rejected.
        if (voices.isEmpty())
            return fail(n + 1, tokens.first());
        Voice& voice = voices.last();
        for (const QString& token : tokens) {
            const QRegularExpressionMatch m = sounding.match(token);
            if (!m.hasMatch())
                return fail(n + 1, token);
            const int ticks = lengthTicks(m.captured(2).at(0), !m.captured(3).isEmpty());
            const int velocity = m.captured(4).isEmpty() ? kDefaultVelocity : m.captured(4).toInt();
            if (velocity < 1 || velocity > 127)
                return fail(n + 1, token);
            QString pitches = m.captured(1);
            // A rest only moves the voice's cursor forward.
            if (pitches.startsWith(QLatin1Char('r'))) {
                voice.now += ticks;
                continue;
            }
            pitches.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
            // The notes of a chord all start at the same tick; an empty "[]" is rejected.
            const QStringList notes = pitches.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (notes.isEmpty())
                return fail(n + 1, token);
            for (const QString& note : notes) {
                const int key = pitchNumber(note);
                if (key < 0)
                    return fail(n + 1, token);
                const char ch = char(voice.channel);
                voice.events.append({voice.now, 1, QByteArray{1, char(0x90 | ch)} + char(key) + char(velocity)});
                // Released a little early so that a repeated note is heard twice.
                voice.events.append({voice.now + quint32(ticks) - 10, 0, QByteArray{1, char(0x80 | ch)} + char(key) + char(0)});
            }
            voice.now += ticks;
        }
    }
    if (voices.isEmpty())
        return fail(lines.size(), QStringLiteral("нет ни одного голоса"));

    QByteArray file("MThd");
    appendBigEndian(file, 6, 4);
    appendBigEndian(file, 1, 2);  // format 1
    // Format 1 with one track per voice plus the leading tempo track, then the division.
    appendBigEndian(file, quint32(voices.size() + 1), 2);
    appendBigEndian(file, kTicksPerQuarter, 2);

    QByteArray tempo("\xFF\x51\x03", 3);
    // The tempo meta event holds microseconds per quarter note: 60000000 / 96 = 625000.
    appendBigEndian(tempo, quint32(60000000 / bpm), 3);
    file += trackChunk({{0, 0, tempo}});
    for (Voice& voice : voices) {
        // stable_sort keeps the insertion order of events with equal tick and order.
        std::stable_sort(voice.events.begin(), voice.events.end(), [](const Event& a, const Event& b) {
            return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
        });
        // The program change at tick 0 comes first in each voice's track.
        QList<Event> events{{0, 0, QByteArray{1, char(0xC0 | voice.channel)} + char(voice.program)}};
        events += voice.events;
        file += trackChunk(events);
    }
    return file;
}

}  // namespace core
