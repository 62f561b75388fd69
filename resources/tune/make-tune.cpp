// Build step: turns the text score of the About tune into nimbrel.mid.
#include "core/miditune.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>

// Reads a UTF-8 text score, converts it to MIDI bytes with core::midiFromText and writes them to
// the target. It exits with 2 on wrong usage and with 1 on any read, conversion or write failure.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-tune score.txt tune.mid\n");
        return 2;
    }
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "make-tune: %s\n", qPrintable(source.errorString()));
        return 1;
    }
    QString error;
    const QByteArray midi = core::midiFromText(QString::fromUtf8(source.readAll()), &error);
    // An empty result signals failure, and error then holds the reason reported by the conversion.
    if (midi.isEmpty()) {
        std::fprintf(stderr, "make-tune: %s: %s\n", argv[1], error.toUtf8().constData());
        return 1;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit(). A short write
    // or a failed commit therefore leaves any earlier tune file as it was.
    QSaveFile target(QString::fromLocal8Bit(argv[2]));
    if (!target.open(QIODevice::WriteOnly) || target.write(midi) != midi.size() || !target.commit()) {
        std::fprintf(stderr, "make-tune: %s\n", qPrintable(target.errorString()));
        return 1;
    }
    return 0;
}
