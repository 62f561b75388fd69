#pragma once
#include <QByteArray>
#include <QString>

namespace core {

// Turns the text score of a tune into a Standard MIDI File (format 1, one track per voice).
//
//   # comment                  to the end of the line (a "#" at the start or after a blank)
//   tempo 84                   quarter notes per minute (before the first voice)
//   voice 0 73                 a new voice on MIDI channel 0 with General MIDI program 73
//   E5q D5e. C5s r:h [C4 E4 G4]h
//
// A note is a letter A..G, an optional # or b, an octave 0..9 (C4 is middle C) and a length:
// w h q e s (whole .. sixteenth), "." makes it half as long again. "r" is a rest, a bracket
// sounds its notes together for the length written after it. An optional "!vv" after the length
// gives the velocity (1..127) of that note. Returns an empty array and the line and token of
// the first fault in `error`.
QByteArray midiFromText(const QString& score, QString* error = nullptr);

// MIDI variable-length quantity (7 bits per byte, high bit = more bytes follow).
QByteArray midiVarLength(quint32 value);

}  // namespace core
