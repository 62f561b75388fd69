#include "app/startup.h"

#include "app/passwordwindow.h"
#include "core/inifile.h"
#include "core/settings.h"
#include "widgets/messageservice.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace app {

namespace {

const QString kNoConfiguration = QStringLiteral("Нет файла конфигурации!");

// The file straight from disk; nothing when it is not there or cannot be read.
std::optional<core::IniFile> loadIni(const QString& iniPath)
{
    core::IniFile ini;
    if (!QFileInfo::exists(iniPath) || !ini.load(iniPath))
        return std::nullopt;
    return ini;
}

}  // namespace

StartCheck checkConfigurationAndPassword(const QString& programDir, widgets::MessageService& messages,
                                         bool (*askPassword)(const QString& expected))
{
    const QString iniPath = QDir(programDir).filePath(QString::fromLatin1(core::kIniFileName));
    const auto ini = loadIni(iniPath);
    if (!ini) {
        messages.warning(kNoConfiguration);
        return StartCheck::NoConfiguration;
    }
    if (!ini->boolValue(QStringLiteral("System"), QStringLiteral("Defence"), false))
        return StartCheck::Run;

    // The password window reads the file again: it may have gone in the meantime.
    const auto again = loadIni(iniPath);
    if (!again) {
        messages.warning(kNoConfiguration);
        return StartCheck::NoConfiguration;
    }
    return askPassword(again->value(QStringLiteral("System"), QStringLiteral("Pass")))
               ? StartCheck::Run
               : StartCheck::WrongPassword;
}

void warnOfDatabaseFallback(const QString& programDir, widgets::MessageService& messages)
{
    const auto ini = loadIni(QDir(programDir).filePath(QString::fromLatin1(core::kIniFileName)));
    if (!ini)
        return;  // the main window reports the missing file itself
    core::AppSettings s;
    s.Dir = QDir(programDir).absolutePath() + QDir::separator();
    core::readSettings(*ini, s);
    const QString warning = core::databaseFallbackWarning(
        s, [](const QString& path) { return QFileInfo(path).isFile(); },
        [](const QString& path) { return QFileInfo(path).isDir(); });
    if (!warning.isEmpty())
        messages.warning(warning);
}

bool askPasswordInWindow(const QString& expected)
{
    TfmPassword window(expected);
    return window.exec() == QDialog::Accepted;
}

}  // namespace app
