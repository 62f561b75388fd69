/*
 * Checks conversion of a text score into a standard MIDI file: the variable-length number
 * encoding, the events made for notes, chords, rests and tempo, the error messages, and the
 * bundled score.
 */
#include "core/miditune.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace core;

namespace {

// The bytes of track `n` (0: tempo track) without its chunk header.
QByteArray track(const QByteArray& midi, int n)
{
    // The header chunk takes 14 bytes (MThd, a 4-byte length and 6 data bytes), so the tracks
    // start at 14.
    qsizetype at = 14;
    for (;;) {
        EXPECT_EQ(midi.mid(at, 4), "MTrk");
        // Chunk lengths are big-endian.
        const quint32 length = quint8(midi[at + 4]) << 24 | quint8(midi[at + 5]) << 16 | quint8(midi[at + 6]) << 8 |
                               quint8(midi[at + 7]);
        if (n-- == 0)
            return midi.mid(at + 8, length);
        // Skips the 8-byte header and the body to reach the next track chunk.
        at += 8 + length;
    }
}

}  // namespace

TEST(MidiTune, VariableLengthQuantities)
{
    // Seven bits go in each byte, high groups first, with bit 7 set on all but the last: 0x80 is
    // 1×128 + 0, giving 0x81 0x00.
    const std::pair<quint32, QByteArray> cases[] = {
        {0, QByteArray("\x00", 1)},      {0x40, "\x40"},         {0x7F, "\x7F"},
        {0x80, QByteArray("\x81\x00", 2)}, {0x2000, QByteArray("\xC0\x00", 2)},   {0x0FFFFFFF, "\xFF\xFF\xFF\x7F"},
    };
    for (const auto& [value, bytes] : cases)
        EXPECT_EQ(midiVarLength(value), bytes) << value;
}

TEST(MidiTune, NotesChordsRestsAndTempoBecomeEvents)
{
    QString error;
    // !100 sets the chord's velocity, replacing the default 80 used for C4.
    const QByteArray midi = midiFromText("tempo 120  # two beats a second\nvoice 2 73\nC4q r:e [E4 G4]e.!100\n", &error);
    ASSERT_FALSE(midi.isEmpty()) << error.toStdString();
    EXPECT_EQ(midi.left(14), QByteArray("MThd\0\0\0\x06\0\x01\0\x02\x01\xE0", 14));  // format 1, 2 tracks, 480
    EXPECT_EQ(track(midi, 0), QByteArray("\x00\xFF\x51\x03\x07\xA1\x20\x00\xFF\x2F\x00", 11));  // 500000 us
    const QByteArray expected = QByteArray("\x00\xC2\x49", 3)            // program 73 on channel 2
                                + QByteArray("\x00\x92\x3C\x50", 4)      // C4 on, velocity 80
                                + QByteArray("\x83\x56\x82\x3C\x00", 5)  // off 10 ticks before the beat (470)
                                + QByteArray("\x81\x7A\x92\x40\x64", 5)  // after the eighth rest (+250): E4, G4
                                + QByteArray("\x00\x92\x43\x64", 4)
                                + QByteArray("\x82\x5E\x82\x40\x00", 5)  // dotted eighth: 360 ticks, off at 350
                                + QByteArray("\x00\x82\x43\x00", 4) + QByteArray("\x00\xFF\x2F\x00", 4);
    EXPECT_EQ(track(midi, 1).toHex(' '), expected.toHex(' '));
}

TEST(MidiTune, FaultsNameTheLineAndToken)
{
    // Messages give the 1-based line and the rejected token or line; values such as channel 16,
    // velocity 200 or tempo 5 are refused like unknown tokens, and a score without a voice fails.
    const std::pair<const char*, const char*> cases[] = {
        {"voice 0 0\nC4q H4q", "строка 2: не понято «H4q»"},
        {"C4q", "строка 1: не понято «C4q»"},  // a note before any voice
        {"voice 16 0", "строка 1: не понято «voice 16 0»"},
        {"tempo 5\nvoice 0 0", "строка 1: не понято «tempo 5»"},
        {"voice 0 0\nC4q!200", "строка 2: не понято «C4q!200»"},
        {"# nothing but a comment", "строка 1: не понято «нет ни одного голоса»"},
    };
    for (const auto& [score, message] : cases) {
        QString error;
        EXPECT_TRUE(midiFromText(QString::fromUtf8(score), &error).isEmpty()) << score;
        EXPECT_EQ(error, QString::fromUtf8(message)) << score;
    }
}

TEST(MidiTune, TheShippedScoreIsAPlayableFile)
{
    QFile score(QStringLiteral(QUORVALE_SOURCE_DIR "/resources/tune/nimbrel.txt"));
    ASSERT_TRUE(score.open(QIODevice::ReadOnly));
    QString error;
    const QByteArray midi = midiFromText(QString::fromUtf8(score.readAll()), &error);
    ASSERT_FALSE(midi.isEmpty()) << error.toStdString();
    // Bytes 10-11 of the header hold the track count.
    EXPECT_EQ(midi.mid(10, 2), QByteArray("\0\x04", 2));  // tempo track and three voices
    // 0x90 is the note-on status for channel 0.
    EXPECT_GT(track(midi, 1).count('\x90'), 30);          // the melody has notes on channel 0
}
