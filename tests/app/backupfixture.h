#pragma once
// A program folder with settings and a database connected through the data module, and the
// independent readers that check what a backup wrote.
#include "core/settings.h"
#include "data/datamodule.h"
#include "platform/desktop.h"
#include "support/tempappdir.h"
#include "support/widgettest.h"
#include "widgets/appcontext.h"
#include "widgets/filedialogservice.h"
#include "widgets/messageservice.h"

#include <QStringList>

#include <functional>

struct BackupFixture {
    testsupport::TempAppDir dir;
    widgets::ScriptedMessageService messages;
    widgets::ScriptedFileDialogService files;
    platform::RecordingDesktop desktop;
    TdmDoctor dm{messages};
    core::AppSettings settings;
    AppContext context;

    // `database`: the file connected (a copy of the shipped one), relative to the folder.
    explicit BackupFixture(const QString& database = QStringLiteral("main.sqlite"));
    QString backupFolder() const { return dir.file(QStringLiteral("backup")) + QLatin1Char('/'); }
    QString iniText() const;
};

// Exit code and output of a program run to its end.
struct ToolRun {
    int code = -1;
    QString output;
};
ToolRun runTool(const QString& program, const QStringList& arguments);

// `unzip -t` and Python's zipfile both find the archive sound and holding only `entry`.
void expectSoundZip(const QString& archive, const QString& entry = QStringLiteral("main.sqlite"));
// Extracts `entry` with Python's zipfile into `folder`; returns the extracted path.
QString extractWithPython(const QString& archive, const QString& entry, const QString& folder);
// "ok" from the sqlite3 shell's integrity_check.
QString shellIntegrity(const QString& database);
// Runs the event loop until `done` holds (true) or `ms` passed (false); downloads get longer.
inline bool waitUntil(const std::function<bool()>& done, int ms = 20000) { return testsupport::waitFor(done, ms); }
// The files of a folder, sorted.
QStringList filesIn(const QString& folder);
