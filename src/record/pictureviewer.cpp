/*
 * Pages through the rows of ctx_.dm->fdqData in a grid and, for the current row, shows either the
 * picture named in its FILE_PIC field, read through readPicture, or, for text kinds with no file,
 * its TEXT1 in a read-only text box laid over the same panel. Each non-spontaneous show, and each
 * change of the current row while the dialog is visible, runs showCurrentRecord, which clears the
 * previous content before it shows anything new. Zoom and pan resize and move the PictureArea
 * inside Panel1, and optimal_ tells the panel's resize filter whether the area should keep
 * following the panel. Saving writes the shown image as a numbered BMP in the report folder.
 */
#include "record/pictureviewer.h"

#include "core/documentnames.h"
#include "core/recordkinds.h"
#include "core/reporttext.h"
#include "core/safefile.h"
#include "core/settings.h"
#include "data/datamodule.h"
#include "data/datasetmodel.h"
#include "data/dberror.h"
#include "record/picturearea.h"
#include "record/textview.h"
#include "widgets/appcontext.h"
#include "widgets/fileview.h"
#include "widgets/iconcolumndelegate.h"
#include "widgets/icons.h"
#include "widgets/messageservice.h"
#include "widgets/toolcommand.h"

#include <QBuffer>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>
#include <tuple>

using data::errorText;

namespace {

// Each zoom click adds or removes the same 150 pixels on both axes, so a 760 x 600 area becomes
// 910 x 750; PictureArea still draws the image with its own aspect ratio inside the new bounds.
constexpr int kZoomStep = 150;
// Status text used when there is no record, or when the row has neither a file name nor text to
// show.
const QString kInitialStatus = QStringLiteral("...");

// Record kinds whose content lives in TEXT1; only these get the text box, and only when FILE_PIC
// is empty.
bool isTextKind(const QString& kind)
{
    return kind == QLatin1String("inform") || kind == QLatin1String("advice") || kind == QLatin1String("drug");
}

}  // namespace

// The picture tools start disabled and are enabled only by showPicture; textView_ is the dialog
// that "Открыть документ" opens when the row has no file on disk.
TfmShowPic::TfmShowPic(AppContext& context, TfmShow& textView, QWidget* parent)
    : QDialog(parent), ctx_(context), textView_(textView)
{
    setObjectName(QStringLiteral("fmShowPic"));
    setWindowTitle(QStringLiteral("Просмотр документов"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    auto* bar = new QToolBar;
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setIconSize(QSize(22, 22));
    // Creates the button through tool, which connects the handler, and puts it on the bar in the
    // order of the calls below.
    auto add = [&](const char* name, const QString& hint, const char* icon, void (TfmShowPic::*handler)()) {
        QToolButton* b = tool(name, hint, icon, handler);
        bar->addWidget(b);
        return b;
    };
    tbtnShowPic = add("tbtnShowPic", QStringLiteral("Открыть документ"), "show-document", &TfmShowPic::tbtnShowPicClick);
    tbtnSaveFile = add("tbtnSaveFile", QStringLiteral("Сохранить в файле"), "save-picture", &TfmShowPic::tbtnSaveFileClick);
    bar->addSeparator();
    tbtnLargerPic = add("tbtnLargerPic", QStringLiteral("Увеличить рисунок"), "zoom-in", &TfmShowPic::tbtnLargerPicClick);
    tbtnSmallerPic = add("tbtnSmallerPic", QStringLiteral("Уменьшить рисунок"), "zoom-out", &TfmShowPic::tbtnSmallerPicClick);
    tbtnOptimalPic = add("tbtnOptimalPic", QStringLiteral("Оптимальный рисунок"), "zoom-fit", &TfmShowPic::tbtnOptimalPicClick);
    bar->addSeparator();
    tbtnLeft = add("tbtnLeft", QStringLiteral("Влево"), "move-left", &TfmShowPic::tbtnLeftClick);
    tbtnRight = add("tbtnRight", QStringLiteral("Вправо"), "move-right", &TfmShowPic::tbtnRightClick);
    tbtnUp = add("tbtnUp", QStringLiteral("Вверх"), "move-up", &TfmShowPic::tbtnUpClick);
    tbtnDown = add("tbtnDown", QStringLiteral("Вниз"), "move-down", &TfmShowPic::tbtnDownClick);
    SpinEdit1 = new QSpinBox;
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setToolTip(QStringLiteral("Шаг перемещения"));
    // The move step has no bounds, so a negative step turns each arrow button the other way: with
    // -60, "Влево" moves the area 60 pixels to the right.
    SpinEdit1->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    SpinEdit1->setSingleStep(20);
    SpinEdit1->setValue(60);
    SpinEdit1->setMinimumWidth(70);
    bar->addWidget(SpinEdit1);
    bar->addSeparator();
    tbtnExit = tool("tbtnExit", QStringLiteral("Выход"), "exit", nullptr);
    bar->addWidget(tbtnExit);
    connect(tbtnExit, &QToolButton::clicked, this, &QDialog::accept);

    // Left: the records of the patient and their navigator.
    DBGridEh1 = new QTableView;
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh1->verticalHeader()->hide();
    DBGridEh1->setIconSize(QSize(16, 16));
    // The grid shows fdqData, the same dataset whose current row the navigator buttons move and
    // whose currentRowChanged drives the right panel.
    auto* model = new data::DatasetModel(*ctx_.dm->fdqData, this);
    model->setColumns({{QStringLiteral("dateinvest"), QStringLiteral("Дата")}, {QStringLiteral("type1"), QStringLiteral("Тип")}});
    model->setReadOnly(true);
    auto* link = new data::DatasetViewLink(DBGridEh1, model);
    connect(link, &data::DatasetViewLink::failed, this, [this](const QString& m) { ctx_.messages->error(m); });
    // Column 1 is type1: instead of the raw kind text it shows the kind's icon and caption.
    DBGridEh1->setItemDelegateForColumn(
        1, new widgets::IconColumnDelegate(
               [](const QVariant& v) { return widgets::recordKindIcon(core::recordKindIndex(v.toString())); },
               [](const QVariant& v) { return core::recordKindCaption(v.toString()); }, this));
    DBGridEh1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // A double click on a row does the same as the "Открыть документ" button.
    connect(DBGridEh1, &QTableView::doubleClicked, this, &TfmShowPic::tbtnShowPicClick);

    auto* navigator = new QWidget;
    navigator->setObjectName(QStringLiteral("DBNavigator1"));
    auto* nav = new QHBoxLayout(navigator);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(0);
    using Move = void (data::Dataset::*)();
    // Each navigator button calls one Dataset member through a member pointer on fdqData; a
    // failure is reported in a message instead of leaving the slot as an exception.
    for (auto [name, hint, icon, move] :
         {std::tuple{"nbFirst", "Первая запись", "first", Move(&data::Dataset::first)},
          std::tuple{"nbPrior", "Предыдущая запись", "move-up", Move(&data::Dataset::prior)},
          std::tuple{"nbNext", "Следующая запись", "move-down", Move(&data::Dataset::next)},
          std::tuple{"nbLast", "Последняя запись", "last", Move(&data::Dataset::last)}}) {
        QToolButton* b = tool(name, QString::fromUtf8(hint), icon, nullptr);
        nav->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, move] {
            try {
                (ctx_.dm->fdqData->*move)();
            } catch (const std::exception& e) {
                ctx_.messages->error(errorText(e));
            }
        });
    }
    nav->addStretch();
    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(DBGridEh1, 1);
    leftLayout->addWidget(navigator);

    // Right: the picture, free to be zoomed and moved within its panel, or the record's text.
    Panel1 = new QWidget;
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setMinimumSize(300, 300);
    Panel1->setAutoFillBackground(true);
    // The filter sees every resize of the panel and refits the text box, and the picture area too
    // while optimal_ holds.
    Panel1->installEventFilter(this);
    // Image1 and dbmDiary2 are children of Panel1 without a layout, so their geometry is set by
    // hand; this lets the area be moved and resized freely, and lets the text box cover the
    // picture.
    Image1 = new PictureArea(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    dbmDiary2 = new QPlainTextEdit(Panel1);
    dbmDiary2->setObjectName(QStringLiteral("dbmDiary2"));
    dbmDiary2->setReadOnly(true);
    dbmDiary2->hide();

    auto* split = new QSplitter(Qt::Horizontal);
    split->addWidget(left);
    split->addWidget(Panel1);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({240, 760});

    auto* status = new QStatusBar;
    status->setObjectName(QStringLiteral("StatusBar"));
    status->setSizeGripEnabled(false);
    StatusBar1 = new QLabel(kInitialStatus);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    QFont bold = StatusBar1->font();
    bold.setBold(true);
    bold.setPointSize(9);
    StatusBar1->setFont(bold);
    status->addWidget(StatusBar1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addWidget(bar);
    layout->addWidget(split, 1);
    layout->addWidget(status);

    // Row changes while the dialog is hidden are skipped; showEvent shows the current record on
    // the next show.
    connect(ctx_.dm->fdqData, &data::Dataset::currentRowChanged, this, [this] {
        if (isVisible())
            showCurrentRecord();
    });
    setPictureTools(false);
    resize(1000, 680);
}

// A null handler leaves the button unconnected so the caller connects it itself, as is done for
// the exit and navigator buttons.
QToolButton* TfmShowPic::tool(const char* name, const QString& hint, const char* icon, void (TfmShowPic::*handler)())
{
    QToolButton* b = iconToolButton(name, hint, QString::fromLatin1(icon));
    if (handler)
        connect(b, &QToolButton::clicked, this, handler);
    return b;
}

// Without settings the folder is empty and documentPath receives an empty folder.
QString TfmShowPic::documentsFolder() const { return ctx_.settings ? ctx_.settings->DocCatalog : QString(); }

// A current row of -1, or one at or past viewRowCount, counts as no record, as does a closed
// dataset.
bool TfmShowPic::hasRecord() const
{
    const data::Dataset& d = *ctx_.dm->fdqData;
    return d.isOpen() && d.currentRow() >= 0 && d.currentRow() < d.viewRowCount();
}

// Spontaneous shows come from the window system, such as restoring a minimized window, and keep
// the zoom and position; a show from the program refits the area first, so the record then appears
// at panel size.
void TfmShowPic::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        tbtnOptimalPicClick();
        showCurrentRecord();
        DBGridEh1->setFocus();
    }
}

// Once a zoom or move clears optimal_, the area keeps its own geometry when the panel is resized.
// The event always goes on to the base filter.
bool TfmShowPic::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Panel1 && event->type() == QEvent::Resize) {
        dbmDiary2->setGeometry(Panel1->rect());
        if (optimal_)
            Image1->setGeometry(Panel1->rect());
    }
    return QDialog::eventFilter(watched, event);
}

// "Открыть документ", the navigator and exit are not in this list, so they stay enabled whether or
// not a picture is shown.
void TfmShowPic::setPictureTools(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{tbtnLargerPic, tbtnSmallerPic, tbtnOptimalPic, tbtnLeft, tbtnRight,
                                                      tbtnUp, tbtnDown, tbtnSaveFile, SpinEdit1})
        w->setEnabled(on);
}

// Hides the text box so it cannot cover the new picture; the area keeps its current zoom and
// position.
void TfmShowPic::showPicture(const QImage& image)
{
    setPictureTools(true);
    dbmDiary2->hide();
    Image1->show();
    Image1->setImage(image);
}

// The area stays visible but empty, and PictureArea paints nothing for a null image.
void TfmShowPic::clearPicture()
{
    setPictureTools(false);
    dbmDiary2->hide();
    Image1->clear();
}

// Every path ends with either a picture, a cleared area, or the text box over a cleared area, and
// sets the status when it changes the panel. For FILE_PIC " scan.jpg " the name used is
// "scan.jpg", while the status shows the value with its spaces.
void TfmShowPic::showCurrentRecord()
{
    if (!hasRecord()) {
        clearPicture();
        StatusBar1->setText(kInitialStatus);
        return;
    }
    const data::Dataset& d = *ctx_.dm->fdqData;
    const QString fileName = d.asString(QStringLiteral("FILE_PIC"));
    const QString name = fileName.trimmed();
    if (!name.isEmpty())
        StatusBar1->setText(fileName);
    // Only names accepted by core::isPictureFile are read here; any other file is left to "Открыть
    // документ".
    if (!name.isEmpty() && core::isPictureFile(name)) {
        const QString path = widgets::documentPath(documentsFolder(), name);
        // Whatever went wrong, the previous record's picture must not stay beside this record.
        if (!core::isBareFileName(name) || !QFileInfo(path).isFile()) {
            clearPicture();
            StatusBar1->setText(QStringLiteral("Файл рисунка не найден: ") + path);
            return;
        }
        // Uses the default limits of 4096 x 4096 and 30,000,000 pixels for formats that must be
        // decoded whole.
        const ShownPicture picture = readPicture(path);
        if (!picture.ok()) {
            clearPicture();
            StatusBar1->setText(QStringLiteral("Рисунок не прочитан (файл поврежден или это не рисунок): ") + path
                                + QStringLiteral(" - ") + picture.error);
            return;
        }
        showPicture(picture.image);
        return;
    }
    // Reached for a non-picture file name, or for an empty name. A non-picture name keeps that
    // name in the status and shows nothing; an empty name shows text only for a text kind.
    clearPicture();
    if (name.isEmpty() && isTextKind(d.asString(QStringLiteral("type1")))) {
        dbmDiary2->setPlainText(d.asString(QStringLiteral("TEXT1")));
        // Sized here as well, so the box covers the panel even if no panel resize has reached the
        // filter since it was made.
        dbmDiary2->setGeometry(Panel1->rect());
        dbmDiary2->show();
        // Image1 is still shown, though empty, so the box is raised above it.
        dbmDiary2->raise();
        StatusBar1->setText(QStringLiteral("Текстовое поле"));
    } else if (name.isEmpty()) {
        StatusBar1->setText(kInitialStatus);
    }
}

// Opens the file with FileView only when it exists as a bare name in the documents folder;
// otherwise, including a named file that is missing, the text view dialog runs modally.
void TfmShowPic::tbtnShowPicClick()
{
    if (!hasRecord())
        return;
    const QString fileName = ctx_.dm->fdqData->asString(QStringLiteral("FILE_PIC")).trimmed();
    const QString path = widgets::documentPath(documentsFolder(), fileName);
    if (!fileName.isEmpty() && core::isBareFileName(fileName) && QFileInfo(path).isFile())
        widgets::FileView(ctx_, path, fileName);
    else
        textView_.exec();
}

// Saves the image held by the area, which may be scaled down from the file, not a copy of the file
// itself.
void TfmShowPic::tbtnSaveFileClick()
{
    const QString fileName = hasRecord() ? ctx_.dm->fdqData->asString(QStringLiteral("FILE_PIC")).trimmed() : QString();
    if (fileName.isEmpty() || !core::isPictureFile(fileName) || Image1->image().isNull()) {
        ctx_.messages->warning(QStringLiteral("Нет файла с изображением!"));
        return;
    }
    // The surname is cleaned as report names are, so it never leads out of the reports folder,
    // and the number goes on past files already there.
    const QString fam = core::safeFileNamePart(ctx_.dm->fdqMain->asString(QStringLiteral("Fam")));
    const QString folder = ctx_.settings ? ctx_.settings->ReportCatalog : QString();
    // number starts one below cnt; cnt takes number + 1 only after a successful write, so a failed
    // save uses up no number.
    int number = cnt - 1;
    const QString name = core::nextFreeName(
        number, [&](int n) { return fam + QLatin1Char(' ') + QString::number(n) + QStringLiteral(".bmp"); },
        widgets::takenIn(folder));
    const QString path = widgets::documentPath(folder, name);
    // The BMP is encoded into memory first, so a failed encoding leaves the target untouched and
    // writeFileAtomically gets all the bytes at once.
    QBuffer bmp;
    bmp.open(QIODevice::WriteOnly);
    QString error;
    // Each of the three steps reports failure through error, and only a non-empty error text stops
    // the save.
    if (!Image1->image().save(&bmp, "BMP"))
        error = QStringLiteral("не удалось подготовить рисунок");
    else if (core::ensureFolder(folder, &error))
        core::writeFileAtomically(path, bmp.data(), &error);
    if (!error.isEmpty()) {
        ctx_.messages->error(QStringLiteral("Рисунок не сохранен в файл ") + path + QStringLiteral(": ") + error);
        return;
    }
    cnt = number + 1;
    StatusBar1->setText(QStringLiteral("Рисунок сохранен: ") + path);
}

// Leaves fit mode. The top-left corner stays where it is, so the area grows or shrinks to the
// right and down, and its size never drops below 1 x 1: a 100 x 80 area made smaller by 150
// becomes 1 x 1.
void TfmShowPic::resizeArea(int delta)
{
    optimal_ = false;
    Image1->resize(std::max(1, Image1->width() + delta), std::max(1, Image1->height() + delta));
}

// Positions have no bounds, so the area can leave the panel entirely; "Оптимальный рисунок" brings
// it back.
void TfmShowPic::moveArea(int dx, int dy)
{
    optimal_ = false;
    Image1->move(Image1->pos() + QPoint(dx, dy));
}

void TfmShowPic::tbtnLargerPicClick() { resizeArea(kZoomStep); }

void TfmShowPic::tbtnSmallerPicClick() { resizeArea(-kZoomStep); }

// Fits the area to the panel again and makes the panel's resize filter keep it fitted.
void TfmShowPic::tbtnOptimalPicClick()
{
    optimal_ = true;
    Image1->setGeometry(Panel1->rect());
}

// The arrow buttons move by the step in SpinEdit1, 60 pixels at first.
void TfmShowPic::tbtnLeftClick() { moveArea(-SpinEdit1->value(), 0); }

void TfmShowPic::tbtnRightClick() { moveArea(SpinEdit1->value(), 0); }

void TfmShowPic::tbtnUpClick() { moveArea(0, -SpinEdit1->value()); }

void TfmShowPic::tbtnDownClick() { moveArea(0, SpinEdit1->value()); }
