// The start password kept only as a hash, and files made for their owner alone.
#include "core/passwordhash.h"
#include "core/privatefiles.h"
#include "core/safefile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Returns the permission bits below the file-type bits. If stat fails, the zero-initialised struct
// makes the result 0, so the caller's mode comparison fails as well as the EXPECT here.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

void setMode(const QString& path, mode_t mode) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0); }

// Whether the unprivileged "nobody" account can read the file (needs root to switch to it).
std::optional<bool> nobodyCanRead(const QString& path)
{
    // Returns nullopt, so the real read is skipped, unless the test runs as root and setpriv is on
    // PATH. Only root can switch to another account.
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        return std::nullopt;
    QProcess cat;
    // setpriv sets the real and effective user and group ids to 65534 and clears supplementary
    // groups before running cat. cat therefore reaches the file only through the rights that apply
    // to other accounts.
    cat.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                          QStringLiteral("--clear-groups"), QStringLiteral("cat"), path});
    cat.waitForFinished();
    // Counts as readable only when cat exits normally with code 0, so a denied open and a crash
    // both give false.
    return cat.exitStatus() == QProcess::NormalExit && cat.exitCode() == 0;
}

// Sets the process umask for one scope and puts the previous one back on destruction. umask
// returns the old mask, which is why old_ is initialised from the same call.
class UmaskGuard {
public:
    explicit UmaskGuard(mode_t mask) : old_(::umask(mask)) {}
    ~UmaskGuard() { ::umask(old_); }

private:
    mode_t old_;
};

}  // namespace

// The stored hash is salted: two hashes of one password differ. It must not contain the password
// text. It opens only for the exact text: a case change, an added leading or trailing space, or
// empty input all fail.
TEST(PasswordHash, KeepsNoTextAndOpensOnlyForTheExactPassword)
{
    const QString hash = core::hashPassword(QStringLiteral("Пароль 1"));
    ASSERT_TRUE(core::isPasswordHash(hash)) << hash.toStdString();
    EXPECT_FALSE(hash.contains(QStringLiteral("Пароль")));
    EXPECT_NE(core::hashPassword(QStringLiteral("Пароль 1")), hash) << "salted: the same password hashes anew";
    struct Case {
        const char* typed;
        bool opens;
    } cases[] = {{"Пароль 1", true}, {"пароль 1", false}, {"Пароль 1 ", false}, {" Пароль 1", false}, {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(core::passwordMatches(QString::fromUtf8(c.typed), hash), c.opens) << c.typed;

    // An older file's plain text: compared exactly, as before.
    EXPECT_FALSE(core::isPasswordHash(QStringLiteral("secret")));
    // A string isPasswordHash rejects is handled as plain text and compared exactly. Case differs,
    // so "Secret" fails; two empty strings match.
    EXPECT_TRUE(core::passwordMatches(QStringLiteral("secret"), QStringLiteral("secret")));
    EXPECT_FALSE(core::passwordMatches(QStringLiteral("Secret"), QStringLiteral("secret")));
    EXPECT_TRUE(core::passwordMatches(QString(), QString()));
    // A damaged hash opens for nothing, not even for its own text.
    EXPECT_FALSE(core::passwordMatches(QStringLiteral("$argon2id$v=19$broken"), QStringLiteral("$argon2id$v=19$broken")));
}

TEST(PrivateFiles, NewFilesAndFoldersAreTheOwnersWhateverTheUmaskAndOldOnesKeepTheirModes)
{
    // Runs with umask 0000 and with 0022, so the expected 0600 and 0700 modes cannot come from the
    // umask itself.
    for (const mode_t umask : {mode_t(0000), mode_t(0022)}) {
        SCOPED_TRACE(umask);
        QTemporaryDir dir;
        setMode(dir.path(), 0755);  // the test's own folder open, so only the files' modes decide
        // Declared before keepNewFilesPrivate, so at the end of each iteration the umask saved
        // here is restored, whatever that call changed.
        const UmaskGuard guard(umask);
        core::keepNewFilesPrivate();

        const QString written = dir.filePath(QStringLiteral("Nimbrel.ini"));
        ASSERT_TRUE(core::writeFileAtomically(written, "[System]\n"));
        EXPECT_EQ(modeOf(written), 0600u);
        // mkpath creates both levels, and each created folder is expected to be 0700, not only the
        // last one.
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("reports/2026"))));
        EXPECT_EQ(modeOf(dir.filePath(QStringLiteral("reports"))), 0700u);
        EXPECT_EQ(modeOf(dir.filePath(QStringLiteral("reports/2026"))), 0700u);

        const QString database = dir.filePath(QStringLiteral("main.sqlite"));
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(database).constData(), &db), SQLITE_OK);
        // The insert runs inside an open transaction, so SQLite keeps its rollback journal on disk
        // and the journal's mode can be checked before the commit.
        ASSERT_EQ(sqlite3_exec(db, "create table t(x); begin; insert into t values (1);", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(modeOf(database), 0600u);
        EXPECT_EQ(modeOf(database + QStringLiteral("-journal")), 0600u);
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        sqlite3_close(db);

        // The function's verdict is checked, and then, where nobodyCanRead can run, a real read by
        // another account.
        EXPECT_FALSE(core::readableByOtherAccounts(database));
        if (const auto readable = nobodyCanRead(database))
            EXPECT_FALSE(*readable) << "another account reads the database";

        // Shared on purpose: a rewrite keeps the mode the physician gave the file.
        const QString shared = dir.filePath(QStringLiteral("shared.docx"));
        // The file is written, widened to 0644, then rewritten. This shows writeFileAtomically
        // keeps an existing file's mode instead of forcing 0600.
        ASSERT_TRUE(core::writeFileAtomically(shared, "old"));
        setMode(shared, 0644);
        ASSERT_TRUE(core::writeFileAtomically(shared, "new"));
        EXPECT_EQ(modeOf(shared), 0644u);
        EXPECT_TRUE(core::readableByOtherAccounts(shared));
        if (const auto readable = nobodyCanRead(shared))
            EXPECT_TRUE(*readable) << "the check itself cannot read anything";
    }
}

// A file counts as readable by others only when both hold: some read bit applies to them, and the
// enclosing folder lets them enter. 0640 in 0750 passes through the group. 0604 in 0750 fails
// because others cannot enter the folder. 0644 in 0700 fails for the same reason.
TEST(PrivateFiles, AFileIsReadableByOthersOnlyThroughFoldersTheyCanEnter)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("practice"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/main.sqlite");
    ASSERT_TRUE(core::writeFileAtomically(file, "x"));
    // The temporary folder is opened to 0755, so only the practice folder's and the file's modes
    // vary between cases.
    setMode(dir.path(), 0755);
    struct Case {
        mode_t file, folder;
        bool readable;
    } cases[] = {
        {0644, 0755, true}, {0640, 0750, true}, {0600, 0755, false}, {0644, 0700, false}, {0604, 0750, false},
    };
    for (const auto& c : cases) {
        setMode(file, c.file);
        setMode(folder, c.folder);
        EXPECT_EQ(core::readableByOtherAccounts(file), c.readable) << std::oct << c.file << " in " << c.folder;
    }
    // A path that does not exist is reported as not readable, rather than as an error.
    EXPECT_FALSE(core::readableByOtherAccounts(dir.filePath(QStringLiteral("missing.sqlite"))));
}
