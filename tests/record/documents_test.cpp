/*
 * Drives the document window and the picture viewer offscreen over a fresh database and documents
 * folder, then checks files on disk, stored record fields and the messages shown.
 * DocumentWindowTest opens one patient with one record and builds the attach window on the shared
 * context. ViewerTest builds a text view first and hands it to the picture viewer, and adds
 * records a day apart. The scripted messages, files and desktop services log what would have been
 * shown, picked or opened, so a test sets their answers before a press and reads their logs after
 * it. PictureReading calls readPicture directly, with no window.
 */
#include "core/dates.h"
#include "core/safefile.h"
#include "record/documentwindow.h"
#include "record/fixture_diary.h"
#include "record/picturearea.h"
#include "record/pictureviewer.h"
#include "record/textview.h"
#include "support/smalldisk.h"
#include "support/tempappdir.h"
#include "widgets/fileview.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

using namespace diarytest;
using recordtest::today;
using recordtest::typeInto;

namespace {

// Looks the button up by object name as any QAbstractButton, so tool and push buttons both work.
// It clicks only when the button is found and enabled, then processes events so queued updates
// land before the caller checks. A failed ASSERT here only returns from this helper; the failure
// is recorded and the calling test goes on.
void press(QWidget& window, const char* name)
{
    auto* b = window.findChild<QAbstractButton*>(QString::fromLatin1(name));
    ASSERT_NE(b, nullptr) << name;
    ASSERT_TRUE(b->isEnabled()) << name;
    b->click();
    QApplication::processEvents();
}

// The 40x30 default is the size the saved-picture test compares against. Callers pass a larger
// size where zoom or a full disk needs more pixels.
void writePicture(const QString& path, const char* format, QSize size = QSize(40, 30))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(path, format)) << path.toStdString();
}

// Each test starts with patient "Петров", one "advice" record dated 2024-05-20, the data open on
// that patient and a new attach window.
class DocumentWindowTest : public DiaryTest {
protected:
    DocumentWindowTest()
    {
        patient = addPatient(QStringLiteral("Петров"));
        record = addRecordOf(patient, QStringLiteral("2024-05-20"), QStringLiteral("advice"), QStringLiteral("осмотр"));
        openData(patient);
        window = std::make_unique<TfmInputFile>(context);
    }
    // The window is released here, before the base destructors reset the data module it was built
    // on.
    ~DocumentWindowTest() override { window.reset(); }

    QString doc(const QString& name) const { return QDir(documentsFolder()).filePath(name); }
    // The four bytes written give every touched file a known size of 4, which the refusal test
    // uses to prove "taken.jpg" was not overwritten.
    void touch(const QString& name) const
    {
        QFile f(doc(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("scan");
    }
    void showWindow()
    {
        window->show();
        QApplication::processEvents();
    }
    // Reads the fixture's own record through the raw SQL helpers, not through the window's
    // datasets. The column name is spliced into the query, so only fixed names are passed.
    QVariant storedField(const char* column) const
    {
        return scalar(QStringLiteral("select %1 from fdata where number1=%2").arg(QLatin1String(column)).arg(record));
    }

    qint64 patient = 0;
    qint64 record = 0;
    std::unique_ptr<TfmInputFile> window;
};

}  // namespace

// Each showing raises the run's counter; an empty target takes the generated name, and the
// record gets the name, kind, comment and date in the window's own transaction.
TEST_F(DocumentWindowTest, AttachesUnderTheGeneratedNameAndStoresTheRecord)
{
    touch(QStringLiteral("scan.jpg"));
    // The counter starts at 2 and the showing raises it to 3, which is the number the generated
    // name below carries.
    settings.nmb1 = 2;
    showWindow();
    EXPECT_EQ(settings.nmb1, 3);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Добавить и переименовать документ"));
    EXPECT_EQ(window->edFam->text(), QStringLiteral("Петров"));
    EXPECT_EQ(window->medDate->text(), QStringLiteral("20.05.2024"));
    EXPECT_EQ(window->dbcbxTypeEh->count(), 25);
    EXPECT_EQ(window->dbcbxTypeEh->currentText(), QStringLiteral("ЭКГ"));
    EXPECT_EQ(window->edDocCatalog->text(), documentsFolder());
    // While the window is open, one transaction is held on the data module's connection.
    EXPECT_EQ(dm->myFDConnection1.transactionDepth(), 1);

    // The spaces around the source are dropped, since the file found and moved is "scan.jpg".
    typeInto(window->edOldFile, QStringLiteral(" scan.jpg "));
    typeInto(window->edComment, QStringLiteral("синусовый ритм"));
    press(*window, "btnDocAdd");
    EXPECT_FALSE(window->isVisible());
    // Adding closes the window and ends its transaction, so the fields read below come from the
    // file.
    EXPECT_EQ(dm->myFDConnection1.transactionDepth(), 0);
    const QString generated = QStringLiteral("Петров 2024-05-20 ecg 3.jpg");
    EXPECT_TRUE(QFile::exists(doc(generated)));
    EXPECT_FALSE(QFile::exists(doc(QStringLiteral("scan.jpg"))));
    EXPECT_EQ(storedField("file_pic").toString(), generated);
    EXPECT_EQ(storedField("type1").toString(), QStringLiteral("ecg"));
    EXPECT_EQ(storedField("test").toString(), QStringLiteral("синусовый ритм"));

    // The second showing proposes another name for the same patient, date and kind; the source
    // and comment fields keep what they held.
    showWindow();
    // The second showing raised the counter to 4, so the proposed name ends in "4". The edit
    // fields still hold the values from the first round.
    press(*window, "sbtnRename");
    EXPECT_EQ(window->edOutFile->text(), QStringLiteral("Петров 2024-05-20 ecg 4.jpg"));
    EXPECT_EQ(window->edComment->text(), QStringLiteral("синусовый ритм"));
    // The kind is chosen by its stored key "us", not by its shown text.
    window->dbcbxTypeEh->setCurrentIndex(window->dbcbxTypeEh->findData(QStringLiteral("us")));
    // The typed target is stored without its surrounding spaces, as the check of file_pic shows.
    typeInto(window->edOutFile, QStringLiteral("  узи печени.jpg "));
    // The source is the file the first round renamed, so one document is renamed twice.
    typeInto(window->edOldFile, generated);
    press(*window, "btnDocAdd");
    EXPECT_TRUE(QFile::exists(doc(QStringLiteral("узи печени.jpg"))));
    EXPECT_EQ(storedField("file_pic").toString(), QStringLiteral("узи печени.jpg"));
    EXPECT_EQ(storedField("type1").toString(), QStringLiteral("us"));
    EXPECT_EQ(messageTexts(), QString());
}

// A target name that would leave the folder, or that is taken, is refused: the file stays where
// it was, the record is unchanged and the window stays open for a corrected name.
TEST_F(DocumentWindowTest, RefusesTargetsOutsideTheFolderAndTakenNames)
{
    touch(QStringLiteral("scan.jpg"));
    touch(QStringLiteral("taken.jpg"));
    showWindow();
    typeInto(window->edOldFile, QStringLiteral("scan.jpg"));
    // The list covers forward and back slashes, a bare "..", an absolute path and an existing
    // name. Only "taken" gets the "already exists" message; all the others get "must not contain".
    for (const QString& target : {QStringLiteral("../out.jpg"), QStringLiteral("sub/x.jpg"), QStringLiteral("..\\x.jpg"),
                                  QStringLiteral(".."), QStringLiteral("/tmp/x.jpg"), QStringLiteral("taken.jpg")}) {
        messages.clear();
        typeInto(window->edOutFile, target);
        press(*window, "btnDocAdd");
        EXPECT_TRUE(window->isVisible()) << target.toStdString();
        ASSERT_EQ(messages.shown.size(), 1) << target.toStdString();
        EXPECT_TRUE(messages.shown[0].text.contains(target.contains(QLatin1String("taken")) ? QStringLiteral("уже существует")
                                                                                           : QStringLiteral("не должно содержать")))
            << messages.shown[0].text.toStdString();
        EXPECT_TRUE(QFile::exists(doc(QStringLiteral("scan.jpg"))));
    }
    // A size of 4 means the original "taken.jpg" survived every attempt.
    EXPECT_EQ(QFile(doc(QStringLiteral("taken.jpg"))).size(), 4);
    // "../out.jpg" would land in the temp dir one level above the documents folder; nothing may
    // appear there.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("out.jpg")}), QStringList());
    window->close();
    // Closing without adding leaves the record as the fixture made it.
    EXPECT_EQ(storedField("file_pic").toString(), QString());
    EXPECT_EQ(storedField("type1").toString(), QStringLiteral("advice"));
}

TEST_F(DocumentWindowTest, MissingSourceIsReportedByItsPath)
{
    showWindow();
    // The cases are a missing name, an empty field, and a path to the database file beside the
    // documents folder. Each is reported by the path documentPath builds for it, and the window
    // stays open.
    for (const QString& source : {QStringLiteral("нет.jpg"), QString(), QStringLiteral("../main.sqlite")}) {
        messages.clear();
        typeInto(window->edOldFile, source);
        press(*window, "btnDocAdd");
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].text,
                  QStringLiteral("Файл ") + widgets::documentPath(documentsFolder(), source) + QStringLiteral(" не найден!"))
            << source.toStdString();
        EXPECT_TRUE(window->isVisible());
    }
    // Showing with the last source is refused the same way, and nothing is opened.
    press(*window, "sbtnDocShow");
    EXPECT_TRUE(messages.shown.last().text.endsWith(QStringLiteral(" не найден!")));
    EXPECT_TRUE(desktop.opened.isEmpty());
}

// A file picked with capitals in its name is found on a case-sensitive disk, and the generated
// target still ends in a lower-case extension.
TEST_F(DocumentWindowTest, PickedFileWithCapitalsIsFoundAndRenamedLowerCaseExtension)
{
    touch(QStringLiteral("Photo.PNG"));
    touch(QStringLiteral("lower.pdf"));
    showWindow();
    // The picker answers with capitals the disk does not have. The field receives the spelling on
    // disk, "lower.pdf".
    files.answers = {doc(QStringLiteral("LOWER.PDF"))};
    press(*window, "sbtnFile");
    EXPECT_EQ(files.requests.last().caption, QStringLiteral("Выбор файла"));
    // The filter keeps its pipe-separated caption and pattern pairs as given.
    EXPECT_EQ(files.requests.last().filter, QStringLiteral("все файлы|*.*|сканы|*.jpg;*.png|документы|*.pdf;*.doc;*.docx"));
    EXPECT_EQ(window->edOldFile->text(), QStringLiteral("lower.pdf"));

    files.answers = {doc(QStringLiteral("Photo.PNG"))};
    press(*window, "sbtnFile");
    EXPECT_EQ(window->edOldFile->text(), QStringLiteral("Photo.PNG"));
    press(*window, "sbtnDocShow");
    ASSERT_EQ(desktop.opened.size(), 1);
    press(*window, "btnDocAdd");
    // The number 1 comes from this test's single showing. The upper-case ".PNG" becomes ".png" in
    // the target.
    EXPECT_TRUE(QFile::exists(doc(QStringLiteral("Петров 2024-05-20 ecg 1.png"))));
    EXPECT_EQ(messageTexts(), QString());
}

namespace {

// The reports folder is made under the temp dir, and the viewer is built on a text view that must
// exist before it.
class ViewerTest : public DiaryTest {
protected:
    ViewerTest()
    {
        settings.ReportCatalog = dir.filePath(QStringLiteral("reports"));
        QDir().mkpath(settings.ReportCatalog);
        patient = addPatient(QStringLiteral("Сидоров"));
        textView = std::make_unique<TfmShow>(context);
        viewer = std::make_unique<TfmShowPic>(context, *textView);
    }
    // The viewer goes first because it holds a reference to the text view.
    ~ViewerTest() override
    {
        viewer.reset();
        textView.reset();
    }

    // Each call raises the day first, so records fall on 2024-01-01, 2024-01-02 and so on. The
    // file name is set by a raw update after the record is inserted.
    qint64 recordWith(const QString& kind, const QString& file, const QString& text = {})
    {
        const qint64 key = addRecordOf(patient, QStringLiteral("2024-01-%1").arg(++day, 2, 10, QLatin1Char('0')), kind, text);
        exec(QStringLiteral("update fdata set file_pic='%1' where number1=%2").arg(file).arg(key));
        return key;
    }
    void openViewer()
    {
        openData(patient);
        viewer->show();
        QApplication::processEvents();
    }
    // Moving the data module's current record is what drives the viewer; events are processed so
    // it has redrawn before the checks.
    void goTo(qint64 key)
    {
        ASSERT_TRUE(dm->fdqData->locate(QStringLiteral("number1"), key));
        QApplication::processEvents();
    }
    QString doc(const QString& name) const { return QDir(documentsFolder()).filePath(name); }

    qint64 patient = 0;
    int day = 0;
    std::unique_ptr<TfmShow> textView;
    std::unique_ptr<TfmShowPic> viewer;
};

}  // namespace

// Each record shows its picture, its text or nothing; a missing or broken picture says so in the
// status line and never leaves another record's picture on screen.
TEST_F(ViewerTest, ShowsPictureTextOrAClearStatusForEachRecord)
{
    writePicture(doc(QStringLiteral("ecg.png")), "PNG");
    writePicture(doc(QStringLiteral("SCAN.JPG")), "JPG");
    QFile broken(doc(QStringLiteral("broken.jpg")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray::fromHex("ffd8ffe000104a464946"));  // a JPEG cut after its first bytes
    broken.close();
    QFile text(doc(QStringLiteral("notes.png")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture at all");
    text.close();

    struct Case {
        qint64 key;
        QString status;  // start of the status line
        bool memo;
        bool picture;
    };
    // The record with neither a file nor text expects "...". The missing, broken and non-picture
    // files each expect a status text with no image. The PDF expects its name as the status but no
    // image.
    const QList<Case> cases = {
        {recordWith(QStringLiteral("ecg"), QStringLiteral("ecg.png")), QStringLiteral("ecg.png"), false, true},
        {recordWith(QStringLiteral("advice"), QString(), QStringLiteral("жалоб нет")), QStringLiteral("Текстовое поле"), true,
         false},
        {recordWith(QStringLiteral("ecg"), QStringLiteral("SCAN.JPG")), QStringLiteral("SCAN.JPG"), false, true},
        {recordWith(QStringLiteral("ecg"), QString()), QStringLiteral("..."), false, false},
        {recordWith(QStringLiteral("us"), QStringLiteral("lost.jpg")), QStringLiteral("Файл рисунка не найден: "), false,
         false},
        {recordWith(QStringLiteral("us"), QStringLiteral("broken.jpg")), QStringLiteral("Рисунок не прочитан"), false, false},
        {recordWith(QStringLiteral("us"), QStringLiteral("notes.png")), QStringLiteral("Рисунок не прочитан"), false, false},
        {recordWith(QStringLiteral("doc"), QStringLiteral("report.pdf")), QStringLiteral("report.pdf"), false, false},
    };
    openViewer();
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Просмотр документов"));
    EXPECT_EQ(viewer->SpinEdit1->value(), 60);
    for (const Case& c : cases) {
        // From a shown picture to the record under test: nothing of the picture may stay.
        goTo(cases[0].key);
        ASSERT_FALSE(viewer->Image1->image().isNull());
        goTo(c.key);
        EXPECT_TRUE(viewer->StatusBar1->text().startsWith(c.status)) << viewer->StatusBar1->text().toStdString();
        EXPECT_EQ(viewer->dbmDiary2->isVisible(), c.memo) << c.status.toStdString();
        EXPECT_EQ(!viewer->Image1->image().isNull(), c.picture) << c.status.toStdString();
        // The zoom and save buttons follow whether an image is shown.
        EXPECT_EQ(viewer->tbtnLargerPic->isEnabled(), c.picture) << c.status.toStdString();
        EXPECT_EQ(viewer->tbtnSaveFile->isEnabled(), c.picture) << c.status.toStdString();
    }
    // The text record's memo shows the stored text.
    goTo(cases[1].key);
    EXPECT_EQ(viewer->dbmDiary2->toPlainText(), QStringLiteral("жалоб нет"));
    EXPECT_EQ(messageTexts(), QString());
    EXPECT_EQ(dm->myFDConnection1.transactionDepth(), 0);
}

TEST_F(ViewerTest, ZoomsMovesAndSavesThePicture)
{
    writePicture(doc(QStringLiteral("echo.png")), "PNG", QSize(80, 60));
    const qint64 picture = recordWith(QStringLiteral("tee"), QStringLiteral("echo.png"));
    const qint64 plain = recordWith(QStringLiteral("advice"), QString(), QStringLiteral("текст"));
    openViewer();
    goTo(picture);
    const QRect panel = viewer->Panel1->rect();
    // A fresh picture is fitted to the whole panel.
    EXPECT_EQ(viewer->Image1->geometry(), panel);

    press(*viewer, "tbtnLargerPic");
    press(*viewer, "tbtnLargerPic");
    press(*viewer, "tbtnSmallerPic");
    // With two steps up and one down, the picture ends one step, 150 pixels each way, larger than
    // the panel.
    EXPECT_EQ(viewer->Image1->size(), panel.size() + QSize(150, 150));
    viewer->SpinEdit1->stepUp();
    // One spin step raises the move distance from 60 to 80.
    EXPECT_EQ(viewer->SpinEdit1->value(), 80);
    press(*viewer, "tbtnRight");
    press(*viewer, "tbtnDown");
    press(*viewer, "tbtnDown");
    press(*viewer, "tbtnLeft");
    press(*viewer, "tbtnUp");
    // Right and left cancel, so x stays 0. Two moves down and one up leave y at 80.
    EXPECT_EQ(viewer->Image1->pos(), QPoint(0, 80));
    press(*viewer, "tbtnOptimalPic");
    // The optimal size puts the picture back on the panel.
    EXPECT_EQ(viewer->Image1->geometry(), panel);

    press(*viewer, "tbtnSaveFile");
    press(*viewer, "tbtnSaveFile");
    for (const char* name : {"Сидоров 0.bmp", "Сидоров 1.bmp"}) {
        const QImage saved(QDir(settings.ReportCatalog).filePath(QString::fromUtf8(name)));
        // The saved files keep the picture's own 80x60 size, not the zoomed size shown. The first
        // file is numbered 0 and the second 1.
        EXPECT_EQ(saved.size(), QSize(80, 60)) << name;
    }
    EXPECT_EQ(viewer->cnt, 2);

    goTo(plain);
    EXPECT_FALSE(viewer->tbtnSaveFile->isEnabled());
    // Calling the slot directly on a record without a picture still shows the refusal.
    viewer->tbtnSaveFileClick();  // the command itself refuses too
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("Нет файла с изображением!"));
}

// The saved picture's name: the surname cleaned as report names are (it never leads out of the
// reports folder), and a number past the files already there.
TEST_F(ViewerTest, SavedPictureNamesStayInTheReportsFolderAndReplaceNothing)
{
    writePicture(doc(QStringLiteral("echo.png")), "PNG");
    const qint64 picture = recordWith(QStringLiteral("tee"), QStringLiteral("echo.png"));
    // A surname full of path parts must not steer the file out of the reports folder.
    exec(QStringLiteral("update fmain set fam='../../Иванов/..' where number=%1").arg(patient));
    // A file already holding the name for number 0 forces the next save to number 1.
    ASSERT_TRUE(core::writeFileAtomically(QDir(settings.ReportCatalog).filePath(QStringLiteral(".._.._Иванов_.. 0.bmp")), "old"));
    openViewer();
    goTo(picture);
    press(*viewer, "tbtnSaveFile");
    QDir reports(settings.ReportCatalog);
    // Hidden is needed because the cleaned names start with a dot. The slashes became underscores,
    // and only these two files are there.
    EXPECT_EQ(reports.entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral(".._.._Иванов_.. 0.bmp"), QStringLiteral(".._.._Иванов_.. 1.bmp")}));
    // The old file keeps its content, and the new one is the 40x30 picture.
    EXPECT_EQ(testsupport::readAll(reports.filePath(QStringLiteral(".._.._Иванов_.. 0.bmp"))), "old");
    EXPECT_EQ(QImage(reports.filePath(QStringLiteral(".._.._Иванов_.. 1.bmp"))).size(), QSize(40, 30));
    // No picture escaped into the folder above the reports folder.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.bmp")}, QDir::Files | QDir::Hidden), QStringList());
    // The counter stands past the number used, at 2.
    EXPECT_EQ(viewer->cnt, 2);
    EXPECT_EQ(messageTexts(), QString());
}

// A full disk: the reason, no "Рисунок сохранен", and no empty file under the name.
TEST_F(ViewerTest, SavingThePictureOnAFullDiskSaysWhy)
{
    testsupport::SmallDisk disk;
    // Without mounting rights the test is skipped, not failed.
    if (!disk.mounted())
        GTEST_SKIP() << "a small disk needs mounting rights";
    // A 400x300 picture makes a bitmap too large for the filled disk.
    writePicture(doc(QStringLiteral("echo.png")), "PNG", QSize(400, 300));
    const qint64 picture = recordWith(QStringLiteral("tee"), QStringLiteral("echo.png"));
    settings.ReportCatalog = disk.path() + u'/';
    openViewer();
    goTo(picture);
    // The disk is filled only after the picture is read, so only the save meets the full disk.
    disk.fill();
    press(*viewer, "tbtnSaveFile");
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("Рисунок не сохранен в файл ") + disk.file(QStringLiteral("Сидоров 0.bmp"))
                                                  + QStringLiteral(": на диске нет места")))
        << messageTexts().toStdString();
    EXPECT_FALSE(viewer->StatusBar1->text().startsWith(QStringLiteral("Рисунок сохранен")));
    // A failed save does not advance the counter.
    EXPECT_EQ(viewer->cnt, 0);
    disk.release();
    // After release, the disk holds no file, not even an empty one under the name.
    EXPECT_EQ(disk.names(), QStringList());
}

// Opening: the picture goes to the configured viewer also with a capital extension; a record
// without a file shows its text instead.
TEST_F(ViewerTest, OpensTheDocumentOrTheRecordText)
{
    settings.IsExternalGrView = true;
    settings.GraphView = QStringLiteral("picture-viewer");
    writePicture(doc(QStringLiteral("SCAN.JPG")), "JPG");
    const qint64 scan = recordWith(QStringLiteral("ecg"), QStringLiteral("SCAN.JPG"));
    const qint64 plain = recordWith(QStringLiteral("advice"), QString(), QStringLiteral("текст"));
    openViewer();
    goTo(scan);
    press(*viewer, "tbtnShowPic");
    ASSERT_EQ(desktop.started.size(), 1);
    // The external viewer gets the program name and the full path, with the capitals as stored.
    EXPECT_EQ(desktop.started[0], (QStringList{QStringLiteral("picture-viewer"), doc(QStringLiteral("SCAN.JPG"))}));
    EXPECT_TRUE(desktop.opened.isEmpty());

    goTo(plain);
    QString opened;
    // The zero-delay timer fires inside the modal loop the press opens. It records which window is
    // modal and closes it so the press returns.
    QTimer::singleShot(0, [&opened] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        }
    });
    press(*viewer, "tbtnShowPic");
    EXPECT_EQ(opened, QStringLiteral("TfmShow"));
    // The text record starts no external program.
    EXPECT_EQ(desktop.started.size(), 1);
}

// A file no program takes (no PDF reader, the configured viewer missing) says so, naming it.
TEST_F(ViewerTest, ADocumentNoProgramOpensIsNamedInTheMessage)
{
    QFile pdf(doc(QStringLiteral("report.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.close();
    writePicture(doc(QStringLiteral("scan.jpg")), "JPG");
    const qint64 report = recordWith(QStringLiteral("doc"), QStringLiteral("report.pdf"));
    const qint64 scan = recordWith(QStringLiteral("ecg"), QStringLiteral("scan.jpg"));
    // Opening through the desktop now fails, as it would with no program for the type.
    desktop.result = false;
    openViewer();
    goTo(report);
    press(*viewer, "tbtnShowPic");
    EXPECT_EQ(messageTexts(), QStringLiteral("Не удалось открыть файл %1: нет программы, которая открывает такие файлы, "
                                             "или она не запустилась.")
                                  .arg(doc(QStringLiteral("report.pdf"))));
    messages.clear();
    settings.IsExternalGrView = true;
    // The external viewer named here cannot start, and the message still names the file.
    settings.GraphView = QStringLiteral("no-such-viewer");
    goTo(scan);
    press(*viewer, "tbtnShowPic");
    EXPECT_TRUE(messageTexts().startsWith(QStringLiteral("Не удалось открыть файл ") + doc(QStringLiteral("scan.jpg"))))
        << messageTexts().toStdString();
}

TEST(PictureReading, LargePicturesAreScaledWhileReadAndFailuresExplained)
{
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.jpg"));
    writePicture(big, "JPG", QSize(1600, 1200));
    const ShownPicture scaled = readPicture(big, QSize(400, 400));
    // A 400x400 bound keeps the 4:3 shape, so 1600x1200 becomes 400x300.
    EXPECT_EQ(scaled.image.size(), QSize(400, 300));
    EXPECT_EQ(readPicture(big).image.size(), QSize(1600, 1200));

    // A format decoded whole is refused above the limit instead of freezing the window.
    const QString png = dir.filePath(QStringLiteral("big.png"));
    writePicture(png, "PNG", QSize(1600, 1200));
    // 1600 x 1200 is 1,920,000 pixels, which is above the limit of 1,000,000, so the PNG is
    // refused. The error names its size.
    const ShownPicture refused = readPicture(png, QSize(400, 400), 1'000'000);
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error.contains(QStringLiteral("1600 x 1200"))) << refused.error.toStdString();
    // At a limit of 2,000,000 the same PNG fits and is scaled.
    EXPECT_EQ(readPicture(png, QSize(400, 400), 2'000'000).image.size(), QSize(400, 300));
    // The JPEG is read scaled under the same 1,000,000 limit that refused the PNG.
    EXPECT_EQ(readPicture(big, QSize(400, 400), 1'000'000).image.size(), QSize(400, 300));

    const ShownPicture missing = readPicture(dir.filePath(QStringLiteral("none.png")));
    EXPECT_FALSE(missing.ok());
    EXPECT_FALSE(missing.error.isEmpty());
}

namespace {

// The diary's request to show the document window is wired to the window made here.
class DiaryDocumentsTest : public DiaryTest {
protected:
    DiaryDocumentsTest()
    {
        documents = std::make_unique<TfmInputFile>(context);
        context.showDocumentWindow = [this] {
            documents->show();
            QApplication::processEvents();
        };
    }
    // The diary window goes first, so nothing can call the callback once the documents window is
    // gone.
    ~DiaryDocumentsTest() override
    {
        window.reset();
        documents.reset();
    }
    std::unique_ptr<TfmInputFile> documents;
};

}  // namespace

// "Добавить и переименовать документ": a new record of kind "inform" for the document, which the
// document window then fills; everything is in the file once the diary closes.
TEST_F(DiaryDocumentsTest, AddAndRenameMakesANewRecordForTheDocument)
{
    const qint64 patient = addPatient(QStringLiteral("Орлова"));
    addRecordOf(patient, QStringLiteral("2023-01-01"), QStringLiteral("advice"), QStringLiteral("осмотр"));
    QFile scan(QDir(documentsFolder()).filePath(QStringLiteral("img001.jpg")));
    ASSERT_TRUE(scan.open(QIODevice::WriteOnly));
    scan.close();
    openDiary(patient);
    // The button adds an "inform" record for today and then shows the document window for it.
    click("sbtnAddRename");
    ASSERT_TRUE(documents->isVisible());
    EXPECT_EQ(dm->fdqData->asString(QStringLiteral("type1")), QStringLiteral("inform"));
    EXPECT_EQ(documents->medDate->text(), core::shownDate(today()));
    typeInto(documents->edOldFile, QStringLiteral("img001.jpg"));
    documents->dbcbxTypeEh->setCurrentIndex(documents->dbcbxTypeEh->findData(QStringLiteral("tee")));
    documents->btnDocAdd->click();
    EXPECT_FALSE(documents->isVisible());
    // Closing the diary is what makes the record reach the file, so the checks come after it.
    closeDiary();
    // The name carries today's date and the counter as the showing left it.
    const QString name = QStringLiteral("Орлова %1 tee %2.jpg").arg(today()).arg(settings.nmb1);
    // Ordered by date, the old advice record comes first and the new "tee" record with the
    // document comes second.
    EXPECT_EQ(rows(QStringLiteral("select type1, coalesce(file_pic, '') from fdata where number=%1 order by dateinvest").arg(patient)),
              (QList<QVariantList>{{QStringLiteral("advice"), QString()}, {QStringLiteral("tee"), name}}));
    EXPECT_EQ(stored(patient, QStringLiteral("data_last")).toString(), today());
    EXPECT_TRUE(QFile::exists(QDir(documentsFolder()).filePath(name)));
    EXPECT_EQ(messageTexts(), QString());
}
