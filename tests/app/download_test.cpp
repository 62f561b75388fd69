// The download of a database from the server, against a real HTTP server on 127.0.0.1.
#include "app/configwindow.h"
#include "app/databasedownload.h"
#include "backupfixture.h"
#include "data/backuparchive.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A zip archive holding `content` as `entry`, made by the program's own zip writer.
QByteArray zipOf(const QByteArray& content, const QString& entry, const QByteArray& password = {})
{
    // The temporary folder and its files vanish on return, so the archive is read into memory
    // before that.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("content"));
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(content) == content.size());
    out.close();
    data::packFile(file, entry, dir.filePath(QStringLiteral("a.zip")), 1, {}, password);
    return testsupport::readAll(dir.filePath(QStringLiteral("a.zip")));
}

// Answers GET requests by path: a database archive, 404, 500, a redirect, a body cut short, a
// stalled body, and complete answers that are no database archive.
class TestServer : public QObject {
public:
    // Holds all the bodies the server sends. Each one is built once in the constructor from the
    // same text of at least 300000 bytes.
    QByteArray file;  // a sound archive with main.sqlite
    QByteArray text;  // no zip at all
    QByteArray otherEntry;
    QByteArray damaged;  // one byte of the packed data changed
    QByteArray encrypted;  // an encrypted backup
    int requests = 0;

    TestServer()
    {
        for (int i = 0; text.size() < 300000; ++i)
            text += "patient " + QByteArray::number(i) + "\n";
        file = zipOf(text, QStringLiteral("main.sqlite"));
        otherEntry = zipOf(text, QStringLiteral("readme.txt"));
        encrypted = zipOf(text, QStringLiteral("main.sqlite"), "Тайна 7!");
        damaged = file;
        // Flips bits of the middle byte, since XOR with a nonzero constant always changes it. The
        // archive keeps its shape while its packed data no longer matches.
        damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x5A);
        // Listens on a free port of the loopback address, and folderUrl reads that port back.
        // Every pending connection is taken, and each socket is answered when its data arrives.
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
        });
    }
    QString folderUrl() const { return QStringLiteral("http://127.0.0.1:%1/db/").arg(server_.serverPort()); }

private:
    void answer(QTcpSocket* socket)
    {
        const QByteArray request = socket->readAll();
        // A GET carries no body, so a request is answered only when the read data ends with the
        // blank line that closes the headers.
        if (!request.endsWith("\r\n\r\n"))
            return;
        ++requests;
        // Takes the second space-separated token of the request line, for example "GET
        // /db/main.zip HTTP/1.1" gives "/db/main.zip".
        const QByteArray path = request.split(' ').value(1);
        // Every answer closes the connection and declares a Content-Length, which the short and
        // cut cases use differently.
        auto head = [](const QByteArray& status, qint64 length, const QByteArray& extra = {}) {
            return "HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(length) + "\r\n" + extra +
                   "Connection: close\r\n\r\n";
        };
        if (path == "/db/main.zip" || path == "/db/main") {
            socket->write(head("200 OK", file.size()) + file);
        } else if (path == "/db/moved.zip") {
            socket->write(head("302 Found", 0, "Location: /db/main.zip\r\n"));
        } else if (path == "/db/broken.zip") {
            socket->write(head("500 Internal Server Error", 5) + "oops!");
        } else if (path == "/db/short.zip") {
            // Promises the full length but sends a third of it and then disconnects, so the
            // transport sees the connection end early.
            socket->write(head("200 OK", file.size()) + file.left(file.size() / 3));
        } else if (path == "/db/text.zip") {
            socket->write(head("200 OK", text.size()) + text);
        } else if (path == "/db/cut.zip") {  // a whole answer, but of a cut archive
            // Content-Length matches the two thirds actually sent, so the HTTP answer is complete
            // and only the archive is cut.
            socket->write(head("200 OK", file.size() * 2 / 3) + file.left(file.size() * 2 / 3));
        } else if (path == "/db/other.zip") {
            socket->write(head("200 OK", otherEntry.size()) + otherEntry);
        } else if (path == "/db/secret.zip") {
            socket->write(head("200 OK", encrypted.size()) + encrypted);
        } else if (path == "/db/damaged.zip") {
            socket->write(head("200 OK", damaged.size()) + damaged);
        } else if (path == "/db/slow.zip") {
            // Sends the headers and 100 bytes and keeps the socket open without disconnecting, so
            // only the download's own timeout can end it.
            socket->write(head("200 OK", file.size()) + file.left(100));
            socket->flush();
            return;  // and then nothing more
        } else {
            socket->write(head("404 Not Found", 9) + "not found");
        }
        socket->disconnectFromHost();
    }

    QTcpServer server_;
};

// Shows the configuration window with the test server's folder and a temporary target folder
// filled in. It records the last received and total byte counts of each progress signal.
struct DownloadFixture : BackupFixture {
    TestServer server;
    QTemporaryDir target;
    TfmConfig window{context};
    qint64 lastReceived = 0;
    qint64 lastTotal = 0;

    DownloadFixture()
    {
        window.show();
        window.edFTP->setText(server.folderUrl());
        window.edFolder->setText(target.path());
        QObject::connect(window.download(), &DatabaseDownload::progress, [this](qint64 received, qint64 total) {
            lastReceived = received;
            lastTotal = total;
        });
    }

    // Presses the button and waits for the outcome message.
    QString download(const QString& name)
    {
        // Clears earlier messages so the wait ends on this download's own outcome. "(nothing)" is
        // returned if no message came in time.
        messages.clear();
        window.meDatabase->setText(name);
        window.bbtnDownloadFTP->click();
        waitUntil([this] { return !messages.shown.isEmpty(); });
        return messages.shown.isEmpty() ? QStringLiteral("(nothing)") : messages.shown.last().text;
    }
    QStringList files() const { return filesIn(target.path()); }
};

}  // namespace

TEST(Download, OnlyACompleteAnswerBecomesAFile)
{
    DownloadFixture f;
    // A 700 ms timeout keeps the stalled case short. The same value reappears as "0,7" or "0.7" in
    // the final message, depending on the locale.
    f.window.download()->setTimeout(700);
    // Each case gives the file name, the expected message prefix (empty meaning only "not the
    // success text") and the files expected afterwards. Only the redirect, which leads to
    // main.zip, ends as a saved file, under the requested name.
    const std::tuple<const char*, const char*, QStringList> cases[] = {
        {"missing.zip", "Сервер ответил: 404 Not Found", {}},
        {"broken.zip", "Сервер ответил: 500 Internal Server Error", {}},
        {"short.zip", "", {}},  // the transport's own words for a connection closed early
        {"slow.zip", "", {}},
        {"text.zip", "Полученный файл повреждён или не является архивом базы данных", {}},
        {"cut.zip", "Полученный файл повреждён или не является архивом базы данных", {}},
        {"other.zip", "Полученный файл повреждён", {}},
        {"damaged.zip", "Полученный файл повреждён", {}},
        {"moved.zip", "Разархивируйте и замените файл main.sqlite.", {"moved.zip"}},
    };
    for (const auto& [name, message, files] : cases) {
        const QString shown = f.download(QString::fromLatin1(name));
        if (*message)
            EXPECT_TRUE(shown.startsWith(QString::fromUtf8(message))) << name << ": " << shown.toStdString();
        else
            EXPECT_NE(shown, "Разархивируйте и замените файл main.sqlite.") << name;
        EXPECT_EQ(f.files(), files) << name;  // no half file, no temporary left
        EXPECT_TRUE(f.window.bbtnDownloadFTP->isEnabled()) << name;
        EXPECT_EQ(f.window.ProgressBar1->value(), 0) << name;
    }
    // Moved.zip is the last case, so its progress reported the whole archive, both received and in
    // total.
    EXPECT_EQ(testsupport::readAll(f.target.filePath("moved.zip")), f.server.file);
    EXPECT_EQ(f.lastReceived, f.server.file.size());
    EXPECT_EQ(f.lastTotal, f.server.file.size());
    // QLocale().toString(0.7, 'f', 1) yields the locale's decimal separator, as the message does.
    EXPECT_EQ(f.download(QStringLiteral("slow.zip")),
              "Сервер не отвечает: за " + QLocale().toString(0.7, 'f', 1) + " с не пришло ни байта. Загрузка прервана.");
}

TEST(Download, RepeatedDownloadsAreNumberedAndAWrongAddressIsSaid)
{
    DownloadFixture f;
    f.download(QStringLiteral("main.zip"));
    f.download(QStringLiteral("main.zip"));
    f.download(QStringLiteral("main.zip"));
    // The second and third downloads of an existing name get numbers 1 and 2 before the dot.
    EXPECT_EQ(f.files(), (QStringList{"main.zip", "main1.zip", "main2.zip"}));
    EXPECT_EQ(testsupport::readAll(f.target.filePath("main2.zip")), f.server.file);
    // Without a dot the number goes in front.
    f.download(QStringLiteral("main"));
    f.download(QStringLiteral("main"));
    EXPECT_TRUE(f.files().contains("3main")) << f.files().join(' ').toStdString();

    f.window.edFTP->setText(QStringLiteral("no address"));
    // The folder and the name are joined with a slash, and the unusable address is quoted whole.
    EXPECT_EQ(f.download(QStringLiteral("x.zip")), "Неверный адрес сервера: no address/x.zip");
    // Port 1 on the loopback address has no listener, so the transport's refusal text is shown.
    // Neither failure adds a file, leaving the five saved earlier.
    f.window.edFTP->setText(QStringLiteral("http://127.0.0.1:1/db"));
    EXPECT_EQ(f.download(QStringLiteral("x.zip")), "Connection refused");
    EXPECT_EQ(f.files().size(), 5);
}

TEST(Download, StopLeavesNoFile)
{
    DownloadFixture f;
    f.window.meDatabase->setText(QStringLiteral("slow.zip"));
    f.window.bbtnDownloadFTP->click();
    EXPECT_TRUE(f.window.bbtnStopDownload->isEnabled());
    // Waits until the server has seen the request, then gives the 100 bytes time to arrive before
    // Stop is pressed mid-download.
    ASSERT_TRUE(waitUntil([&] { return f.server.requests > 0; }));
    QTest::qWait(200);
    f.window.bbtnStopDownload->click();
    ASSERT_TRUE(waitUntil([&] { return !f.messages.shown.isEmpty(); }));
    EXPECT_EQ(f.messages.shown.last().text, "Загрузка прервана.");
    EXPECT_EQ(f.files(), QStringList());
}

// An encrypted backup is opened with the backup password: a wrong one, or none, says so and keeps
// nothing; the right one keeps the archive and says how to unpack it.
TEST(Download, AnEncryptedArchiveIsCheckedWithItsPassword)
{
    DownloadFixture f;
    QStringList typed = {QString(), QStringLiteral("тайна 7!"), QStringLiteral("Тайна 7!")};
    // Each password question takes the next typed answer: none, the right word with a lower-case
    // first letter, then the right one. The list being empty at the end shows exactly three
    // questions.
    f.context.askArchivePassword = [&typed](QWidget*) { return typed.takeFirst(); };
    EXPECT_EQ(f.download(QStringLiteral("secret.zip")),
              "Архив зашифрован: без пароля резервной копии его не проверить, файл не сохранён.");
    EXPECT_EQ(f.download(QStringLiteral("secret.zip")), "Неверный пароль архива: файл не сохранён.");
    EXPECT_TRUE(f.files().isEmpty()) << f.files().join(' ').toStdString();
    EXPECT_TRUE(f.download(QStringLiteral("secret.zip")).startsWith("Архив зашифрован паролем резервной копии и проверен."));
    EXPECT_EQ(f.files(), QStringList{"secret.zip"});
    EXPECT_TRUE(typed.isEmpty());
}
