#include "app/startup.h"

#include "app/passwordwindow.h"
#include "core/inifile.h"
#include "core/passwordhash.h"
#include "core/settings.h"
#include "widgets/messageservice.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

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

// A password written as plain text (by hand, or by an older version) is replaced by its hash
// once it has been typed right; every other line of the file stays as it was.
void replacePlainPassword(core::IniFile ini, const QString& iniPath, widgets::MessageService& messages)
{
    const QString typed = ini.value(QStringLiteral("System"), QStringLiteral("Pass"));
    const QString hash = core::hashPassword(typed);
    QString error;
    if (hash.isEmpty())
        error = QStringLiteral("не хватает памяти");
    else
        ini.setValue(QStringLiteral("System"), QStringLiteral("Pass"), hash);
    if (!hash.isEmpty() && ini.save(iniPath, &error))
        return;
    messages.warning(QStringLiteral("Пароль в файле %1 хранится открытым текстом: не удалось заменить его "
                                    "защищённой записью (%2).")
                         .arg(QDir::toNativeSeparators(iniPath), error));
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
    const QString stored = again->value(QStringLiteral("System"), QStringLiteral("Pass"));
    if (!askPassword(stored)) {
        // A script trying passwords one after another gets one a second at most.
        QThread::sleep(1);
        return StartCheck::WrongPassword;
    }
    if (!stored.isEmpty() && !core::isPasswordHash(stored))
        replacePlainPassword(*again, iniPath, messages);
    return StartCheck::Run;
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

bool askPasswordInWindow(const QString& stored)
{
    TfmPassword window(stored);
    return window.exec() == QDialog::Accepted;
}

}  // namespace app
