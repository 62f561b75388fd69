#pragma once
#include <QString>
#include <QStringList>

#include <memory>

namespace platform {

// Plays a MIDI file over and over until stopped. No sound device, no soundfont or a file that
// does not play means silence: the program never waits for sound nor complains about it.
class MidiPlayer {
public:
    virtual ~MidiPlayer() = default;
    // True when the tune is now sounding.
    virtual bool playLooped(const QString& midiFile) = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
};

// libfluidsynth with a General MIDI soundfont of the system.
class FluidSynthPlayer final : public MidiPlayer {
public:
    // `drivers`: audio drivers tried in order (JACK is left out: it would start a sound server).
    explicit FluidSynthPlayer(QString soundFont = defaultSoundFont(),
                              QStringList drivers = {QStringLiteral("pipewire"), QStringLiteral("pulseaudio"),
                                                     QStringLiteral("alsa")});
    ~FluidSynthPlayer() override;
    bool playLooped(const QString& midiFile) override;
    void stop() override;
    bool isPlaying() const override;

    // The first installed General MIDI soundfont (the small TimGM6mb first); empty when none.
    static QString defaultSoundFont();

private:
    struct Engine;
    QString soundFont_;
    QStringList drivers_;
    std::unique_ptr<Engine> engine_;
};

// Remembers what it was asked to play (tests).
class RecordingMidiPlayer final : public MidiPlayer {
public:
    QStringList played;
    int stops = 0;
    bool playLooped(const QString& midiFile) override
    {
        played << midiFile;
        playing_ = true;
        return true;
    }
    void stop() override
    {
        ++stops;
        playing_ = false;
    }
    bool isPlaying() const override { return playing_; }

private:
    bool playing_ = false;
};

}  // namespace platform
