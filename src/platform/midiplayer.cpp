/*
 * Plays MIDI through libfluidsynth. Each playLooped builds a fresh Engine: settings, a synth with
 * the soundfont, an audio driver and a player. The engine is kept only when every step succeeds;
 * on any failure the partial engine is destroyed on return. stop simply destroys the engine.
 * Before the first engine is built, the log output of fluidsynth, and of ALSA when its header is
 * present, is silenced once per process.
 */
#include "platform/midiplayer.h"

#include <QFileInfo>

#include <fluidsynth.h>
#if __has_include(<alsa/asoundlib.h>)
#include <alsa/asoundlib.h>
#define QUORVALE_HAVE_ALSA 1
#endif

#include <mutex>

namespace platform {

namespace {

// fluidsynth prints its complaints (no device, no server) on stderr; the About window is not
// the place for them.
void quietLog(int, const char*, void*) {}

#ifdef QUORVALE_HAVE_ALSA
// ALSA's own library writes "cannot find card" there when the machine has no sound card.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}
#endif

void silenceFluidSynthOnce()
{
    static std::once_flag once;
    // call_once installs the handlers only once, even when players start on several threads.
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, quietLog, nullptr);
#ifdef QUORVALE_HAVE_ALSA
        snd_lib_error_set_handler(quietAlsa);
#endif
    });
}

}  // namespace

struct FluidSynthPlayer::Engine {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_audio_driver_t* driver = nullptr;
    fluid_player_t* player = nullptr;

    // The order matters. The player is stopped and joined first. The driver is then deleted, so
    // the audio thread stops calling the synth. The player, synth and settings follow in reverse
    // build order.
    ~Engine()
    {
        if (player) {
            fluid_player_stop(player);
            fluid_player_join(player);
        }
        if (driver)
            delete_fluid_audio_driver(driver);  // stops calling the synth before it goes
        if (player)
            delete_fluid_player(player);
        if (synth)
            delete_fluid_synth(synth);
        if (settings)
            delete_fluid_settings(settings);
    }
};

FluidSynthPlayer::FluidSynthPlayer(QString soundFont, QStringList drivers)
    : soundFont_(std::move(soundFont)), drivers_(std::move(drivers))
{
}

FluidSynthPlayer::~FluidSynthPlayer() { stop(); }

QString FluidSynthPlayer::defaultSoundFont()
{
    // The paths are tried in order; the first regular file wins.
    for (const char* path : {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
                             "/usr/share/sounds/sf2/FluidR3_GM.sf2"}) {
        if (QFileInfo(QString::fromLatin1(path)).isFile())
            return QString::fromLatin1(path);
    }
    return {};
}

bool FluidSynthPlayer::playLooped(const QString& midiFile)
{
    // Any earlier tune stops first, so a failed call leaves nothing playing.
    stop();
    if (soundFont_.isEmpty() || !QFileInfo(midiFile).isFile())
        return false;
    silenceFluidSynthOnce();
    auto engine = std::make_unique<Engine>();
    engine->settings = new_fluid_settings();
    if (!engine->settings)
        return false;
    // Reverb is set before the synth is created from these settings.
    fluid_settings_setint(engine->settings, "synth.reverb.active", 1);
    engine->synth = new_fluid_synth(engine->settings);
    // A missing or unreadable soundfont ends the attempt here.
    if (!engine->synth || fluid_synth_sfload(engine->synth, soundFont_.toLocal8Bit().constData(), 1) == FLUID_FAILED)
        return false;
    // Driver names are tried in order. A name the library rejects is skipped, and the first driver
    // that opens is kept.
    for (const QString& name : drivers_) {
        if (fluid_settings_setstr(engine->settings, "audio.driver", name.toLatin1().constData()) != FLUID_OK)
            continue;  // not built into this fluidsynth
        engine->driver = new_fluid_audio_driver(engine->settings, engine->synth);
        if (engine->driver)
            break;
    }
    if (!engine->driver)
        return false;  // no sound device: silence
    engine->player = new_fluid_player(engine->synth);
    if (!engine->player || fluid_player_add(engine->player, midiFile.toLocal8Bit().constData()) != FLUID_OK)
        return false;
    // A loop count of -1 repeats the file endlessly.
    fluid_player_set_loop(engine->player, -1);  // again and again until the window closes
    if (fluid_player_play(engine->player) != FLUID_OK)
        return false;
    // engine_ is set only after every step has succeeded, so isPlaying never sees a half-built
    // engine.
    engine_ = std::move(engine);
    return true;
}

void FluidSynthPlayer::stop() { engine_.reset(); }

bool FluidSynthPlayer::isPlaying() const
{
    // False when there is no engine, and also whenever the player reports any status other than
    // playing.
    return engine_ && engine_->player && fluid_player_get_status(engine_->player) == FLUID_PLAYER_PLAYING;
}

}  // namespace platform
