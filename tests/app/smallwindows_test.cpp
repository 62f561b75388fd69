// System information and About.
#include "app/aboutwindow.h"
#include "app/systemwindow.h"
#include "backupfixture.h"
#include "platform/midiplayer.h"
#include "platform/systeminfo.h"

#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTableWidget>
#include <QTemporaryDir>

#include <fluidsynth.h>

#include <gtest/gtest.h>

namespace {

// The item is dereferenced without a check, so the cell must already be filled.
QString cell(QTableWidget* table, int row, int column) { return table->item(row, column)->text(); }

// Formats a byte count as gibibytes with one decimal in the current locale, e.g. 1610612736 bytes
// gives "1.5 Гб", or "1,5 Гб" where the decimal separator is a comma.
QString gib(double bytes) { return QLocale().toString(bytes / double(1 << 30), 'f', 1) + QStringLiteral(" Гб"); }

// QUORVALE_APP_DIR is a string literal fixed at build time, joined here to the file name.
QString nimbrelMid() { return QStringLiteral(QUORVALE_APP_DIR "/nimbrel.mid"); }

}  // namespace

TEST(SystemWindow, ShowsThisMachinesFigures)
{
    QTemporaryDir dir;
    TfmSys window(dir.path());
    window.show();
    EXPECT_EQ(window.windowTitle(), "Системная информация");
    QTableWidget* table = window.vlSys;
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Показатель");
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Значение");
    // The first column's width is fixed at 165.
    EXPECT_EQ(table->columnWidth(0), 165);
    ASSERT_EQ(table->rowCount(), 8);
    QStringList keys;
    for (int i = 0; i < 8; ++i)
        keys << cell(table, i, 0);
    EXPECT_EQ(keys, (QStringList{"Ресурcы RAM памяти", "Занято RAM программой", "Свободно на диске", "Ресурсы диска",
                                 "Процессор", "Материнская плата", "Операционная система", "Версия системы"}));

    // Each figure against an independent reader of the same machine.
    const ToolRun meminfo = runTool("awk", {"/^MemTotal/ {print $2}", "/proc/meminfo"});
    // MemTotal in /proc/meminfo is given in kB, so it is multiplied by 1024 to get bytes before
    // formatting it the way the window does.
    EXPECT_EQ(cell(table, 0, 1), gib(meminfo.output.trimmed().toDouble() * 1024));
    // chopped(3) removes the three-character unit suffix before parsing in the locale; the wide
    // 5–2000 range allows for resident memory varying between runs.
    const double rssMb = QLocale().toDouble(cell(table, 1, 1).chopped(3));
    EXPECT_GT(rssMb, 5.0);
    EXPECT_LT(rssMb, 2000.0);
    const QStringList df = runTool("df", {"-B1", "--output=avail,size", dir.path()}).output.split('\n').value(1).simplified().split(' ');
    ASSERT_EQ(df.size(), 2);
    EXPECT_EQ(cell(table, 3, 1), gib(df[1].toDouble()));
    // Total disk size must match exactly, while free space may differ by 0.2 GiB because it can
    // change while the test runs.
    EXPECT_NEAR(QLocale().toDouble(cell(table, 2, 1).chopped(3)), df[0].toDouble() / (1 << 30), 0.2);
    EXPECT_FALSE(cell(table, 4, 1).isEmpty());
    EXPECT_TRUE(testsupport::readAll("/proc/cpuinfo").contains(cell(table, 4, 1).toUtf8()));
    const QByteArray vendor = testsupport::readAll("/sys/class/dmi/id/board_vendor").trimmed();
    const QByteArray board = testsupport::readAll("/sys/class/dmi/id/board_name").trimmed();
    // The board row is "vendor(name)", or empty when both are missing.
    EXPECT_EQ(cell(table, 5, 1), vendor.isEmpty() && board.isEmpty() ? QString() : QString(vendor + "(" + board + ")"));
    EXPECT_TRUE(testsupport::readAll("/etc/os-release").contains(cell(table, 6, 1).toUtf8()));
    // The version row only has to contain the kernel release reported by uname -r.
    EXPECT_TRUE(cell(table, 7, 1).contains(runTool("uname", {"-r"}).output.trimmed())) << cell(table, 7, 1).toStdString();
}

TEST(SystemWindow, ParsersOfTheSystemFiles)
{
    EXPECT_EQ(platform::processorFromCpuInfo("processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i5\n"),
              "Intel(R) Core(TM) i5");
    // With no "model name" line, the "Hardware" value is used, as in this sample.
    EXPECT_EQ(platform::processorFromCpuInfo("processor\t: 0\nBogoMIPS\t: 48.00\nHardware\t: BCM2835\n"), "BCM2835");
    EXPECT_EQ(platform::processorFromCpuInfo(""), "");
    EXPECT_EQ(platform::systemNameFromOsRelease("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"),
              "Debian GNU/Linux 12 (bookworm)");
    // Without PRETTY_NAME, the unquoted NAME value is used.
    EXPECT_EQ(platform::systemNameFromOsRelease("NAME=Alpine\n"), "Alpine");
    EXPECT_EQ(platform::residentBytesFromStatus("Name:\tq\nVmRSS:\t   81234 kB\n"), 81234 * 1024);
    // VmRSS is given in kB and multiplied by 1024; without the line the result is -1.
    EXPECT_EQ(platform::residentBytesFromStatus("Name:\tq\n"), -1);
    // A machine without mainboard data shows an empty row, never "()".
    platform::SystemInfo info;
    // A default SystemInfo gives empty memory and board rows.
    EXPECT_EQ(TfmSys::rows(info)[5].second, "");
    EXPECT_EQ(TfmSys::rows(info)[0].second, "");
    info.boardVendor = "ASUSTeK";
    info.boardName = "PRIME B450";
    // 3 << 29 is 1610612736 bytes, i.e. 1.5 × 2^30, so the memory row reads "1.5 Гб" in the
    // locale's format.
    info.totalMemory = qint64(3) << 29;
    EXPECT_EQ(TfmSys::rows(info)[5].second, "ASUSTeK(PRIME B450)");
    EXPECT_EQ(TfmSys::rows(info)[0].second, QLocale().toString(1.5, 'f', 1) + " Гб");
}

TEST(AboutWindow, PlaysTheTuneUntilItClosesAndIsSilentWithoutIt)
{
    ASSERT_TRUE(QFileInfo::exists(nimbrelMid()));
    // One pass runs with the tune present and one with a path that does not exist; only the first
    // pass may record a play.
    for (const bool present : {true, false}) {
        platform::RecordingMidiPlayer player;
        TfmAboutBx window(&player);
        window.FileMusic = present ? nimbrelMid() : QStringLiteral("/nowhere/nimbrel.mid");
        window.IsMusic = true;
        window.show();
        EXPECT_EQ(window.windowTitle(), "О программе");
        EXPECT_EQ(window.lbTitle1->text(), "Тарволен");
        EXPECT_EQ(window.lbTitle2->text(), "База данных пациентов");
        EXPECT_TRUE(window.lbText1->text().startsWith("Версия ")) << window.lbText1->text().toStdString();
        EXPECT_FALSE(window.lbText2->text().isEmpty());
        EXPECT_FALSE(window.Image1->pixmap().isNull());
        // The recording player keeps each path it was asked to play, so a missing file leaves the
        // list empty.
        EXPECT_EQ(player.played, present ? QStringList{nimbrelMid()} : QStringList());
        window.close();
        // Closing the window must stop playback.
        EXPECT_FALSE(player.isPlaying());
    }
    // The real player on a machine without a sound device: silence, at once, no complaint.
    BackupFixture f;
    platform::FluidSynthPlayer real;
    TfmAboutBx window(&real);
    window.FileMusic = nimbrelMid();
    window.IsMusic = true;
    window.show();
    window.close();
    EXPECT_FALSE(real.isPlaying());
    EXPECT_TRUE(f.messages.shown.isEmpty());
}

TEST(AboutWindow, TheTuneSoundsWithTheInstalledSoundfont)
{
    const QString soundFont = platform::FluidSynthPlayer::defaultSoundFont();
    ASSERT_FALSE(soundFont.isEmpty()) << "no General MIDI soundfont installed";
    EXPECT_TRUE(soundFont.endsWith("TimGM6mb.sf2")) << soundFont.toStdString();
    // Rendered without a device: the player follows the samples written.
    fluid_settings_t* settings = new_fluid_settings();
    // With "sample" timing, the MIDI player advances by the samples written rather than by clock
    // time, so rendering to buffers alone drives it.
    fluid_settings_setstr(settings, "player.timing-source", "sample");
    fluid_synth_t* synth = new_fluid_synth(settings);
    ASSERT_NE(fluid_synth_sfload(synth, soundFont.toLocal8Bit().constData(), 1), FLUID_FAILED);
    fluid_player_t* player = new_fluid_player(synth);
    ASSERT_EQ(fluid_player_add(player, nimbrelMid().toLocal8Bit().constData()), FLUID_OK);
    fluid_player_play(player);
    // Each block holds 4410 frames, which is 0.1 s at fluidsynth's default rate of 44100 Hz, so
    // 100 blocks cover ten seconds.
    std::vector<float> left(4410), right(4410);
    double energy = 0;
    int blocks = 0;
    for (; blocks < 100 && fluid_player_get_status(player) == FLUID_PLAYER_PLAYING; ++blocks) {  // 10 s
        // Writes non-interleaved stereo, with offset 0 and stride 1 in each buffer.
        fluid_synth_write_float(synth, 4410, left.data(), 0, 1, right.data(), 0, 1);
        for (float s : left)
            energy += double(s) * s;
    }
    EXPECT_EQ(blocks, 100);  // the tune lasts longer than ten seconds
    // The mean square per rendered left sample must exceed 1e-5.
    EXPECT_GT(energy / (blocks * 4410.0), 1e-5);  // and is heard, not silence
    // Objects are freed in reverse order of creation.
    delete_fluid_player(player);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
}
