#include "record/diarywindow.h"

#include "core/dates.h"
#include "core/patientrules.h"
#include "core/recordkinds.h"
#include "core/settings.h"
#include "data/datamodule.h"
#include "data/datasetmodel.h"
#include "data/fieldbinding.h"
#include "data/storing.h"
#include "platform/desktop.h"
#include "record/datefieldbinding.h"
#include "record/paramnames.h"
#include "record/textfieldshow.h"
#include "widgets/appcontext.h"
#include "widgets/filedialogservice.h"
#include "widgets/fileview.h"
#include "widgets/icons.h"
#include "widgets/messageservice.h"
#include "widgets/openeditors.h"

#include "calc/calcwindow.h"
#include "graphs/graphcfgwindow.h"

#include <utility>
#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using data::Dataset;
using data::errorText;

namespace {

const QString kDocumentFilter = QStringLiteral("все файлы|*.*|сканы|*.jpg|документы|*.pdf;*.doc;*.docx");
const QString kNewestFirstThenKindSql = QStringLiteral("select * from fdata order by dateinvest desc, type1");
// Fields a diary record shares with a buffer row, in table order.
const QStringList kCopiedFields = {
    QStringLiteral("dateinvest"), QStringLiteral("type1"), QStringLiteral("test"), QStringLiteral("value"),
    QStringLiteral("p1"),         QStringLiteral("p2"),    QStringLiteral("p3"),   QStringLiteral("p4"),
    QStringLiteral("p5"),         QStringLiteral("p6"),    QStringLiteral("p7"),   QStringLiteral("p8"),
    QStringLiteral("p9"),         QStringLiteral("p10"),   QStringLiteral("text1"), QStringLiteral("file_pic"),
};
constexpr int kDateColumn = 0;
constexpr int kKindColumn = 1;

bool isEditing(const Dataset& ds)
{
    return ds.state() == Dataset::State::Edit || ds.state() == Dataset::State::Insert;
}

// The date column: typed through the mask, refused with a message unless it is a real date.
class DateDelegate final : public QStyledItemDelegate {
public:
    DateDelegate(widgets::MessageService& messages, QObject* parent)
        : QStyledItemDelegate(parent), messages_(messages)
    {
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setObjectName(QStringLiteral("dateEditor"));
        editor->setInputMask(QString::fromLatin1(core::kDateInputMask));
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<QLineEdit*>(editor)->setText(index.data(Qt::EditRole).toString());
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        const QString typed = static_cast<QLineEdit*>(editor)->text();
        if (typed == index.data(Qt::EditRole).toString())
            return;
        QString value;
        if (!core::isBlankDate(typed)) {
            if (!core::fromStoredDate(typed).isValid()) {
                messages_.warning(DateFieldBinding::invalidDateMessage(typed));
                return;
            }
            value = typed;
        }
        try {
            model->setData(index, value);
        } catch (const std::exception& e) {
            messages_.error(errorText(e));
        }
    }

protected:
    // Enter on a half-filled mask must reach setModelData too, so the user reads why it is refused.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* editor = qobject_cast<QLineEdit*>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    widgets::MessageService& messages_;
};

// The kind column: icon and caption of the stored code, a drop-down of the 28 kinds to change it.
class KindDelegate final : public QStyledItemDelegate {
public:
    KindDelegate(widgets::MessageService& messages, QObject* parent)
        : QStyledItemDelegate(parent), messages_(messages)
    {
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* editor = new QComboBox(parent);
        editor->setObjectName(QStringLiteral("kindEditor"));
        editor->setMaxVisibleItems(core::kRecordKindCount);
        for (int i = 0; i < core::kRecordKindCount; ++i) {
            const core::RecordKind& kind = core::recordKind(i);
            editor->addItem(widgets::recordKindIcon(i), QString::fromUtf8(kind.gridCaption),
                            QString::fromLatin1(kind.code));
        }
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<QComboBox*>(editor)->setCurrentIndex(core::recordKindIndex(index.data(Qt::EditRole).toString()));
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        const QVariant code = static_cast<QComboBox*>(editor)->currentData();
        if (!code.isValid() || code.toString() == index.data(Qt::EditRole).toString())
            return;
        try {
            model->setData(index, code);
        } catch (const std::exception& e) {
            messages_.error(errorText(e));
        }
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QString code = index.data(Qt::EditRole).toString();
        option->text = core::recordKindCaption(code);
        const QIcon icon = widgets::recordKindIcon(core::recordKindIndex(code));
        if (!icon.isNull()) {
            option->icon = icon;
            option->features |= QStyleOptionViewItem::HasDecoration;
            option->decorationSize = QSize(16, 16);
        }
    }

private:
    widgets::MessageService& messages_;
};

}  // namespace

namespace diary {

// Five parameter values of the current diary record shown as rows, each labelled with the
// patient's name for it. A blank name leaves the row unlabelled; its value is kept all the same.
class ParameterRowsModel final : public QAbstractTableModel {
public:
    ParameterRowsModel(Dataset& dataset, int firstNumber, std::function<void(const QString&)> refuse,
                       QObject* parent)
        : QAbstractTableModel(parent), dataset_(dataset), first_(firstNumber), refuse_(std::move(refuse))
    {
        labels_.resize(kRows);
        const auto changed = [this] {
            emit dataChanged(index(0, 0), index(kRows - 1, 0));
            emit headerDataChanged(Qt::Vertical, 0, kRows - 1);
        };
        connect(&dataset_, &Dataset::currentRowChanged, this, changed);
        connect(&dataset_, &Dataset::dataReset, this, changed);
        connect(&dataset_, &Dataset::stateChanged, this, changed);
        connect(&dataset_, &Dataset::rowChanged, this, [this, changed](int row) {
            if (row == dataset_.currentRow())
                changed();
        });
    }

    void setLabels(const QStringList& labels)
    {
        for (int i = 0; i < kRows; ++i)
            labels_[i] = labels.value(i);
        emit headerDataChanged(Qt::Vertical, 0, kRows - 1);
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kRows; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 1; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole) || !hasRecord())
            return {};
        const QVariant v = dataset_.value(dataset_.currentRow(), dataset_.fieldIndex(fieldName(index.row())));
        if (v.isNull() || !v.isValid())
            return QString();
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? QLocale().toString(d, 'g', 15) : v.toString();
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole || !hasRecord())
            return false;
        const QString text = value.toString().trimmed();
        QVariant number;
        if (!text.isEmpty()) {
            bool ok = false;
            double d = QLocale().toDouble(text, &ok);
            if (!ok)
                d = QLocale::c().toDouble(text, &ok);
            if (!ok) {
                refuse_(QStringLiteral("«%1» не является числом. Введите число, например 120 или 36,6.").arg(text));
                return false;
            }
            number = d;
        }
        try {
            dataset_.setFieldValue(fieldName(index.row()), number);
        } catch (const std::exception& e) {
            refuse_(errorText(e));
            return false;
        }
        return true;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (orientation == Qt::Vertical)
            return labels_.value(section);
        return QStringLiteral("Значение");
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        return hasRecord() ? f | Qt::ItemIsEditable : f;
    }

private:
    static constexpr int kRows = 5;

    QString fieldName(int row) const { return QStringLiteral("p%1").arg(first_ + row); }
    bool hasRecord() const { return dataset_.isOpen() && dataset_.currentRow() >= 0; }

    Dataset& dataset_;
    int first_;
    std::function<void(const QString&)> refuse_;
    QStringList labels_;
};

}  // namespace diary

// ---------------------------------------------------------------------------------------------

TfmPntData1::TfmPntData1(AppContext& context, QWidget* parent) : QDialog(parent), ctx_(context)
{
    setObjectName(QStringLiteral("fmPntData1"));
    setWindowTitle(QStringLiteral("Данные"));
    setModal(true);
    buildLayout();
    resize(940, 640);
}

TfmPntData1::~TfmPntData1()
{
    qApp->removeEventFilter(this);
}

QString TfmPntData1::statusText()
{
    return QStringLiteral(" Ctrl-H история болезни | F5 график параметров | F6 калькулятор | F9 рекомендации | "
                          "F10 центры медицины | F11 просмотр графики");
}

// ---------------------------------------------------------------------------------------------
// Layout

void TfmPntData1::buildLayout()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(buildCommandBar());

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(buildRecordColumn());
    splitter->addWidget(buildTextColumn());
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({300, 640});
    layout->addWidget(splitter, 1);

    auto* status = new QLabel(statusText(), this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setFrameShape(QFrame::StyledPanel);
    status->setFrameShadow(QFrame::Sunken);
    layout->addWidget(status);

    bindRecordList();
}

QToolButton* TfmPntData1::makeButton(QWidget* parent, const char* name, const QString& hint, const char* icon,
                                     void (TfmPntData1::*handler)())
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setIcon(widgets::commandIcon(QString::fromLatin1(icon)));
    button->setIconSize(QSize(20, 20));
    button->setAutoRaise(true);
    // A command whose window is not part of the program yet stays visibly disabled.
    if (handler)
        connect(button, &QToolButton::clicked, this, handler);
    else
        button->setEnabled(false);
    return button;
}

QToolButton* TfmPntData1::addButton(QToolBar* bar, const char* name, const QString& hint, const char* icon,
                                    void (TfmPntData1::*handler)())
{
    QToolButton* button = makeButton(bar, name, hint, icon, handler);
    bar->addWidget(button);
    return button;
}

QToolBar* TfmPntData1::buildCommandBar()
{
    using T = TfmPntData1;
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setIconSize(QSize(20, 20));

    addButton(bar, "tbtnAddRec21", QString(), "add-record", &T::tbtnAddRec21Click)
        ->setAccessibleName(QStringLiteral("Добавить запись"));
    addButton(bar, "tbtnDeleteRec21", QStringLiteral("Удалить запись"), "delete-record", &T::tbtnDeleteRec21Click);
    QToolButton* dbl = addButton(bar, "tbtnDouble1", QStringLiteral("Дублирование"), "duplicate", &T::tbtnDouble1Click);
    dbl->setText(QStringLiteral("Дублирование"));
    dbl->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addSeparator();
    addButton(bar, "tbtnGraph", QStringLiteral("График параметров"), "graph", &T::tbtnGraphClick);
    addButton(bar, "tbtnHyst", QStringLiteral("История болезни"), "history", &T::tbtnHystClick);
    addButton(bar, "tbtnParamEdit2", QStringLiteral("Параметры"), "parameters", &T::tbtnParamEdit2Click);
    addButton(bar, "tbtnCalc", QStringLiteral("Калькулятор"), "calculator", &T::tbtnCalcClick);
    QToolButton* cure = addButton(bar, "tbtnCureSyndrom1", QStringLiteral("Рекомендации"), "recommendations", nullptr);
    cure->setText(QStringLiteral("Рекомендации"));
    cure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QToolButton* pharm = addButton(bar, "tbtnPharm2", QStringLiteral("Фармсправочник"), "pharmacology", nullptr);
    QToolButton* centres = addButton(bar, "tbtnCenters", QStringLiteral("Центры медицины"), "centres", nullptr);
    using Opener = std::function<void(QWidget*)> AppContext::*;
    for (auto [button, open] : {std::pair<QToolButton*, Opener>{cure, &AppContext::showRecommendations},
                                {pharm, &AppContext::showPharmacology}, {centres, &AppContext::showCentres}}) {
        button->setEnabled(bool(ctx_.*open));
        connect(button, &QToolButton::clicked, this, [this, open] { run([this, open] { (ctx_.*open)(this); }); });
    }
    bar->addSeparator();
    addButton(bar, "tbtnSendToConcl2", QStringLiteral("В последнее заключение"), "send-to-conclusion",
              &T::tbtnSendToConcl2Click);
    addButton(bar, "tbtnPasteHistory", QStringLiteral("Вставить историю болезни"), "paste-history",
              &T::tbtnPasteHistoryClick);
    addButton(bar, "tbtnAddPharm", QStringLiteral("Добавить текущее лечение"), "add-treatment", &T::tbtnAddPharmClick);
    addButton(bar, "tbtnCancel2", QStringLiteral("Отменить "), "undo", &T::tbtnCancel2Click);
    addButton(bar, "tbtnClear2", QStringLiteral("Очистить"), "clear-text", &T::tbtnClear2Click);
    addButton(bar, "tbtnDelHyphen", QStringLiteral("Удалить переносы"), "join-lines", &T::tbtnDelHyphenClick);
    bar->addSeparator();
    addButton(bar, "tbtnDocShow", QStringLiteral("Просмотр графики"), "show-document", &T::tbtnDocShowClick);
    addButton(bar, "tbtnPicsShow", QStringLiteral("Просмотр всех графиков"), "pictures", &T::tbtnPicsShowClick);
    addButton(bar, "tbtnGraphCatalog", QStringLiteral("Каталог файлов"), "files-folder", &T::tbtnGraphCatalogClick);
    bar->addSeparator();
    addButton(bar, "tbtnBuffer", QStringLiteral("Буфер"), "buffer", &T::tbtnBufferClick);
    addButton(bar, "tbtnMoveToBuf", QStringLiteral("Копировать в буфер"), "copy-to-buffer", &T::tbtnMoveToBufClick);
    addButton(bar, "tbtnAddFromBuffer", QStringLiteral("Вставить из буфера"), "paste-from-buffer",
              &T::tbtnAddFromBufferClick);
    bar->addSeparator();
    QToolButton* exit = addButton(bar, "tbtnExit", QStringLiteral("Выход"), "exit", nullptr);
    exit->setEnabled(true);
    connect(exit, &QToolButton::clicked, this, &QDialog::close);
    return bar;
}

QWidget* TfmPntData1::buildRecordColumn()
{
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    pDBGridEh1 = new QTableView(column);
    pDBGridEh1->setObjectName(QStringLiteral("pDBGridEh1"));
    pDBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    pDBGridEh1->setSelectionMode(QAbstractItemView::SingleSelection);
    // A double click opens the record's document, so cells are edited by F2 or a second click.
    pDBGridEh1->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    pDBGridEh1->verticalHeader()->hide();
    pDBGridEh1->verticalHeader()->setDefaultSectionSize(20);
    pDBGridEh1->setIconSize(QSize(16, 16));
    pDBGridEh1->setMinimumWidth(240);
    layout->addWidget(pDBGridEh1, 1);

    lblRecordCount = new QLabel(column);
    lblRecordCount->setObjectName(QStringLiteral("lblRecordCount"));
    lblRecordCount->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(lblRecordCount);
    layout->addWidget(buildRecordColumnBar());
    return column;
}

QWidget* TfmPntData1::buildRecordColumnBar()
{
    using T = TfmPntData1;
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar2"));
    bar->setIconSize(QSize(16, 16));

    auto* navigator = new QWidget(bar);
    navigator->setObjectName(QStringLiteral("DBNavigator1"));
    auto* nav = new QHBoxLayout(navigator);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(0);
    QToolButton* first = makeButton(navigator, "nbFirst", QStringLiteral("Первая запись"), "first", nullptr);
    QToolButton* last = makeButton(navigator, "nbLast", QStringLiteral("Последняя запись"), "last", nullptr);
    for (QToolButton* b : {first, last}) {
        b->setEnabled(true);
        b->setIconSize(QSize(16, 16));
        nav->addWidget(b);
    }
    connect(first, &QToolButton::clicked, this, [this] { run([this] { ctx_.dm->fdqData->first(); }); });
    connect(last, &QToolButton::clicked, this, [this] { run([this] { ctx_.dm->fdqData->last(); }); });
    bar->addWidget(navigator);
    bar->addSeparator();
    addButton(bar, "tbtnSortDate", QStringLiteral("Сортировка по дате"), "sort-date", &T::tbtnSortDateClick)
        ->setIconSize(QSize(16, 16));
    addButton(bar, "tbtnSortType", QStringLiteral("Сортировка по типу"), "sort-type", &T::tbtnSortTypeClick)
        ->setIconSize(QSize(16, 16));

    DBComboBoxEh2 = new QComboBox(bar);
    DBComboBoxEh2->setObjectName(QStringLiteral("DBComboBoxEh2"));
    DBComboBoxEh2->setMaxVisibleItems(core::kRecordKindCount + 1);
    DBComboBoxEh2->setIconSize(QSize(16, 16));
    for (int i = 0; i < core::kRecordKindCount; ++i)
        DBComboBoxEh2->addItem(widgets::recordKindIcon(i), QString::fromUtf8(core::recordKind(i).filterCaption));
    DBComboBoxEh2->addItem(widgets::commandIcon(QStringLiteral("diary")), QString::fromUtf8(core::kAllRecordsCaption));
    DBComboBoxEh2->setCurrentIndex(core::kAllRecordsIndex);
    DBComboBoxEh2->setMinimumContentsLength(12);
    connect(DBComboBoxEh2, &QComboBox::currentIndexChanged, this, &TfmPntData1::DBComboBoxEh2Change);
    bar->addWidget(DBComboBoxEh2);
    return bar;
}

QWidget* TfmPntData1::buildTextColumn()
{
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    dbmDiary2 = new QPlainTextEdit(column);
    dbmDiary2->setObjectName(QStringLiteral("dbmDiary2"));
    dbmDiary2->setTabChangesFocus(false);
    layout->addWidget(dbmDiary2, 1);
    buildMemoMenu();

    layout->addWidget(buildDocumentPanel());

    const auto makeValueGrid = [this, column](const char* name) {
        auto* grid = new QTableView(column);
        grid->setObjectName(QString::fromLatin1(name));
        grid->horizontalHeader()->hide();
        grid->horizontalHeader()->setStretchLastSection(true);
        grid->verticalHeader()->setMinimumWidth(80);
        grid->verticalHeader()->setDefaultSectionSize(22);
        grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        return grid;
    };
    DBVertGridEh2 = makeValueGrid("DBVertGridEh2");
    DBVertGridEh1 = makeValueGrid("DBVertGridEh1");
    const auto refuse = [this](const QString& message) { refuseValue(message); };
    firstValues_ = new diary::ParameterRowsModel(*ctx_.dm->fdqData, 1, refuse, this);
    lastValues_ = new diary::ParameterRowsModel(*ctx_.dm->fdqData, 6, refuse, this);
    DBVertGridEh2->setModel(firstValues_);
    DBVertGridEh1->setModel(lastValues_);
    for (QTableView* grid : {DBVertGridEh2, DBVertGridEh1})
        grid->setFixedHeight(grid->verticalHeader()->length() + 2 * grid->frameWidth());
    auto* values = new QHBoxLayout;
    values->setSpacing(6);
    values->addWidget(DBVertGridEh2);
    values->addWidget(DBVertGridEh1);
    layout->addLayout(values);
    return column;
}

QWidget* TfmPntData1::buildDocumentPanel()
{
    using T = TfmPntData1;
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel3"));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);

    auto* fileLabel = new QLabel(QStringLiteral("Файл"), panel);
    dbedFile2 = new QLineEdit(panel);
    dbedFile2->setObjectName(QStringLiteral("dbedFile2"));
    fileLabel->setBuddy(dbedFile2);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    for (QToolButton* b : {
             makeButton(panel, "sbtnFile", QStringLiteral("Добавить документ"), "attach-document", &T::sbtnFileClick),
             makeButton(panel, "sbtnDocShow", QStringLiteral("Показать документ"), "show-document",
                        &T::tbtnDocShowClick),
             makeButton(panel, "sbtnRename", QStringLiteral("Переименовать документ"), "rename-document",
                        &T::sbtnRenameClick),
             makeButton(panel, "sbtnAddRename", QStringLiteral("Добавить и переименовать документ"),
                        "add-rename-document", &T::sbtnAddRenameClick),
         }) {
        b->setIconSize(QSize(16, 16));
        buttons->addWidget(b);
    }
    grid->addWidget(fileLabel, 0, 0);
    grid->addWidget(dbedFile2, 0, 1);
    grid->addLayout(buttons, 0, 2);

    auto* commentLabel = new QLabel(QStringLiteral("Комментарий"), panel);
    dbedComment2 = new QLineEdit(panel);
    dbedComment2->setObjectName(QStringLiteral("dbedComment2"));
    commentLabel->setBuddy(dbedComment2);
    grid->addWidget(commentLabel, 1, 0);
    grid->addWidget(dbedComment2, 1, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    return panel;
}

void TfmPntData1::buildMemoMenu()
{
    pmDiary = new QMenu(this);
    pmDiary->setObjectName(QStringLiteral("pmDiary"));
    const auto add = [this](const char* name, const QString& text, const char* icon, void (QPlainTextEdit::*slot)()) {
        QAction* action = pmDiary->addAction(widgets::commandIcon(QString::fromLatin1(icon)), text);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, dbmDiary2, slot);
    };
    add("mnCopy", QStringLiteral("Копировать"), "copy", &QPlainTextEdit::copy);
    add("mnCut", QStringLiteral("Вырезать"), "cut", &QPlainTextEdit::cut);
    add("mnPaste", QStringLiteral("Вставить"), "paste", &QPlainTextEdit::paste);
    dbmDiary2->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dbmDiary2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { pmDiary->popup(dbmDiary2->viewport()->mapToGlobal(pos)); });
}

void TfmPntData1::bindRecordList()
{
    Dataset& d = *ctx_.dm->fdqData;
    recordModel_ = new data::DatasetModel(d, this);
    recordModel_->setColumns({{QStringLiteral("dateinvest"), QStringLiteral("Дата")},
                              {QStringLiteral("type1"), QStringLiteral("Тип")}});
    auto* link = new data::DatasetViewLink(pDBGridEh1, recordModel_);
    connect(link, &data::DatasetViewLink::failed, this, [this](const QString& m) { ctx_.messages->error(m); });
    pDBGridEh1->setItemDelegateForColumn(kDateColumn, new DateDelegate(*ctx_.messages, pDBGridEh1));
    pDBGridEh1->setItemDelegateForColumn(kKindColumn, new KindDelegate(*ctx_.messages, pDBGridEh1));
    pDBGridEh1->setColumnWidth(kDateColumn, 92);
    pDBGridEh1->horizontalHeader()->setStretchLastSection(true);

    // The titles sort the shown records; the date starts marked newest first.
    QHeaderView* header = pDBGridEh1->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(kDateColumn, Qt::DescendingOrder);
    connect(header, &QHeaderView::sectionClicked, this, [this, header](int section) {
        const QString order = header->sortIndicatorOrder() == Qt::AscendingOrder ? QStringLiteral(" asc")
                                                                                 : QStringLiteral(" desc");
        const int filter = DBComboBoxEh2->currentIndex();
        const QString base = filter == core::kAllRecordsIndex ? QStringLiteral("select * from fdata")
                                                              : core::diaryFilterSql(filter);
        run([&] { reread(base + QStringLiteral(" order by ") + recordModel_->fieldOfColumn(section) + order); });
    });
    connect(pDBGridEh1, &QAbstractItemView::doubleClicked, this, &TfmPntData1::pDBGridEh1DblClick);

    for (auto [editor, field] : {std::pair{static_cast<QWidget*>(dbmDiary2), "text1"},
                                 std::pair{static_cast<QWidget*>(dbedFile2), "file_pic"},
                                 std::pair{static_cast<QWidget*>(dbedComment2), "test"}}) {
        auto* binding = new data::FieldBinding(d, QString::fromLatin1(field), editor);
        connect(binding, &data::FieldBinding::failed, this, [this](const QString& m) { ctx_.messages->error(m); });
    }

    connect(&d, &Dataset::dataReset, this, &TfmPntData1::updateRecordCount);
    connect(&d, &Dataset::rowInserted, this, &TfmPntData1::updateRecordCount);
    connect(&d, &Dataset::rowRemoved, this, &TfmPntData1::updateRecordCount);
    connect(&d, &Dataset::stateChanged, this, &TfmPntData1::updateRecordCount);
    updateRecordCount();
}

// ---------------------------------------------------------------------------------------------
// Showing and closing

void TfmPntData1::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (showing_ || event->spontaneous())
        return;
    showing_ = true;
    FormShow();
}

int TfmPntData1::execOnRecord(qint64 key)
{
    recordOnShow_ = key;
    const int result = exec();
    recordOnShow_ = 0;
    return result;
}

void TfmPntData1::done(int result)
{
    if (showing_) {
        if (!FormClose())
            return;  // stays open with what was typed
        showing_ = false;
    }
    QDialog::done(result);
}

void TfmPntData1::FormShow()
{
    TdmDoctor& dm = *ctx_.dm;
    const bool hasPatient = dm.fdqMain->isOpen() && dm.fdqMain->currentRow() >= 0;
    // A birthday that is no date only leaves the age out; the card is where it gets corrected.
    setWindowTitle(hasPatient ? core::patientCaption(dm.fdqMain->asString(QStringLiteral("fam")),
                                                     dm.fdqMain->asString(QStringLiteral("name1")),
                                                     dm.fdqMain->asString(QStringLiteral("name2")),
                                                     dm.fdqMain->asString(QStringLiteral("birthday")),
                                                     QDate::currentDate())
                              : QStringLiteral("Данные"));
    qApp->installEventFilter(this);
    pDBGridEh1->horizontalHeader()->setSortIndicator(kDateColumn, Qt::DescendingOrder);
    // No transaction is held while the diary is open: a record posted (by leaving it, or by a
    // command) is stored at once, so a crash during a long visit loses at most the cell being typed.
    postedStore_ = connect(dm.fdqData, &Dataset::posted, this, [this] { storeWork(); });
    try {
        rereadNewestFirst();
        if (recordOnShow_ != 0)
            goToRecord(std::exchange(recordOnShow_, 0));
        labelValueRows();
        // No edit() here: the bound editors start editing when typed into, and an edit posted
        // unchanged would only move the record within the list.
    } catch (const std::exception& e) {
        ctx_.messages->error(errorText(e));
    }
    pDBGridEh1->setFocus();
}

bool TfmPntData1::storeDiary()
{
    if (storing_)
        return true;  // a post inside the store itself
    storing_ = true;
    TdmDoctor& dm = *ctx_.dm;
    bool stored = true;
    try {
        // Records copied into the buffer belong to the diary's work as well.
        data::storeTogether(dm.myFDConnection1, {dm.fdqData, dm.fdqMain, dm.fdqBuffer});
    } catch (const std::exception& e) {
        ctx_.messages->error(errorText(e));
        stored = false;
    }
    storing_ = false;
    return stored;
}

void TfmPntData1::storeWork()
{
    if (showing_)
        storeDiary();
}

bool TfmPntData1::FormClose()
{
    widgets::commitOpenEditors(this);
    TdmDoctor& dm = *ctx_.dm;
    if (!storeDiary()) {
        // Staying open keeps the typed work for another try; closing anyway is the physician's
        // choice.
        if (!ctx_.messages->confirm(QStringLiteral("Изменения дневника не сохранены. Закрыть дневник без сохранения?")))
            return false;
        try {
            for (Dataset* ds : {dm.fdqData, dm.fdqMain, dm.fdqBuffer}) {
                if (ds->isOpen())
                    ds->cancelUpdates();
            }
        } catch (...) {
        }
    }
    disconnect(postedStore_);
    qApp->removeEventFilter(this);
    // Re-read in any case: after giving the work up memory must show what the file holds.
    run([this] { rereadNewestFirst(); });
    if (ctx_.showAllDiaryRecords)
        ctx_.showAllDiaryRecords();
    return true;
}

// The window sees its hot keys before the control with the focus does.
bool TfmPntData1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->window() == this) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (handleHotKey(key->key(), key->modifiers()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool TfmPntData1::handleHotKey(int key, Qt::KeyboardModifiers modifiers)
{
    const char* name = nullptr;
    switch (key) {
    case Qt::Key_F5: name = "tbtnGraph"; break;
    case Qt::Key_F6: name = "tbtnCalc"; break;
    case Qt::Key_F9: name = "tbtnCureSyndrom1"; break;
    case Qt::Key_F10: name = "tbtnCenters"; break;
    case Qt::Key_F11: name = "tbtnDocShow"; break;
    case Qt::Key_H:
        if (modifiers & Qt::ControlModifier)
            name = "tbtnHyst";
        break;
    default: break;
    }
    if (!name)
        return false;
    if (auto* button = findChild<QToolButton*>(QString::fromLatin1(name)); button && button->isEnabled())
        button->click();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Shared steps

void TfmPntData1::run(const std::function<void()>& command)
{
    widgets::commitOpenEditors(this);
    try {
        command();
    } catch (const std::exception& e) {
        ctx_.messages->error(errorText(e));
    }
    // What the command changed is in the file when it returns.
    storeWork();
}

void TfmPntData1::requirePatient() const
{
    const Dataset& m = *ctx_.dm->fdqMain;
    if (!m.isOpen() || m.currentRow() < 0)
        throw data::DbError(QStringLiteral("Пациент не выбран."));
}

bool TfmPntData1::hasCurrentRecord() const
{
    const Dataset& d = *ctx_.dm->fdqData;
    return d.isOpen() && d.currentRow() >= 0;
}

void TfmPntData1::stampPatient()
{
    ctx_.dm->fdqMain->setFieldValue(QStringLiteral("data_last"), TdmDoctor::today());
}

qint64 TfmPntData1::appendDiaryRow()
{
    requirePatient();
    Dataset& d = *ctx_.dm->fdqData;
    if (isEditing(d))
        d.post();
    // The data module stores the new row at once, dated today, of kind "advice".
    d.append();
    return d.asInt(QStringLiteral("number1"));
}

void TfmPntData1::reread(const QString& sql)
{
    ctx_.dm->fdqData->open(sql);
}

void TfmPntData1::rereadNewestFirst()
{
    setFilterSilently(core::kAllRecordsIndex);
    pDBGridEh1->horizontalHeader()->setSortIndicator(kDateColumn, Qt::DescendingOrder);
    reread(QString::fromLatin1(core::kDiaryNewestFirstSql));
}

void TfmPntData1::goToRecord(qint64 key)
{
    Dataset& d = *ctx_.dm->fdqData;
    if (!d.locate(QStringLiteral("number1"), key))
        d.first();
}

void TfmPntData1::setFilterSilently(int index)
{
    const QSignalBlocker blocker(DBComboBoxEh2);
    DBComboBoxEh2->setCurrentIndex(index);
}

void TfmPntData1::labelValueRows()
{
    const Dataset& m = *ctx_.dm->fdqMain;
    QStringList names;
    const bool hasPatient = m.isOpen() && m.currentRow() >= 0;
    for (int i = 1; i <= 10; ++i)
        names << (hasPatient ? m.asString(QStringLiteral("p%1_").arg(i)) : QString());
    firstValues_->setLabels(names.mid(0, 5));
    lastValues_->setLabels(names.mid(5, 5));
}

void TfmPntData1::updateRecordCount()
{
    const Dataset& d = *ctx_.dm->fdqData;
    lblRecordCount->setText(QStringLiteral("Записи: %1").arg(d.isOpen() ? d.viewRowCount() : 0));
}

QString TfmPntData1::documentsFolder() const
{
    return ctx_.settings ? ctx_.settings->DocCatalog : QString();
}

// The memo's text as the record holds it: the editor shows line breaks as LF only, and the
// stored text keeps the ones it was written with.
QString TfmPntData1::recordText() const
{
    return hasCurrentRecord() ? ctx_.dm->fdqData->asString(QStringLiteral("text1")) : QString();
}

void TfmPntData1::setText1(const QString& text)
{
    ctx_.dm->fdqData->setFieldValue(QStringLiteral("text1"), text);
}

void TfmPntData1::refuseValue(const QString& message)
{
    ctx_.messages->warning(message);
}

namespace {

void requireRecord(bool present)
{
    if (!present)
        throw data::DbError(QStringLiteral("В дневнике нет записи: сначала добавьте запись."));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Records

void TfmPntData1::tbtnAddRec21Click()
{
    run([this] {
        Dataset& d = *ctx_.dm->fdqData;
        const qint64 key = appendDiaryRow();
        d.edit();
        d.setFieldValue(QStringLiteral("type1"), QStringLiteral("inform"));
        stampPatient();
        rereadNewestFirst();
        goToRecord(key);
    });
}

void TfmPntData1::tbtnDeleteRec21Click()
{
    run([this] {
        if (hasCurrentRecord())
            ctx_.dm->fdqData->deleteRecord();  // the data module asks "Удалить?"
    });
}

void TfmPntData1::tbtnDouble1Click()
{
    run([this] {
        requireRecord(hasCurrentRecord());
        Dataset& d = *ctx_.dm->fdqData;
        const QVector<QVariant> source = d.currentValues();
        const qint64 key = appendDiaryRow();
        d.edit();
        for (int i = 0; i < d.fieldCount() && i < source.size(); ++i) {
            if (d.field(i).tableColumn && !d.field(i).autoIncrement)
                d.setFieldValue(i, source[i]);
        }
        stampPatient();
        setFilterSilently(core::kAllRecordsIndex);
        reread(kNewestFirstThenKindSql);
        goToRecord(key);
    });
}

void TfmPntData1::DBComboBoxEh2Change(int index)
{
    run([this, index] {
        const Qt::SortOrder order = Qt::DescendingOrder;
        pDBGridEh1->horizontalHeader()->setSortIndicator(index == core::kAllRecordsIndex ? kDateColumn : -1, order);
        reread(core::diaryFilterSql(index));
    });
}

void TfmPntData1::sortBy(const QString& field, int column)
{
    const bool wasAscending = IsASCSort2;
    IsASCSort2 = !IsASCSort2;
    run([&] {
        setFilterSilently(core::kAllRecordsIndex);
        pDBGridEh1->horizontalHeader()->setSortIndicator(column,
                                                         wasAscending ? Qt::DescendingOrder : Qt::AscendingOrder);
        reread(QStringLiteral("select * from fdata order by ") + field
               + (wasAscending ? QStringLiteral(" DESC") : QStringLiteral(" ASC")));
    });
}

void TfmPntData1::tbtnSortDateClick()
{
    sortBy(QStringLiteral("dateinvest"), kDateColumn);
}

void TfmPntData1::tbtnSortTypeClick()
{
    sortBy(QStringLiteral("type1"), kKindColumn);
}

// ---------------------------------------------------------------------------------------------
// Text

void TfmPntData1::tbtnSendToConcl2Click()
{
    run([this] {
        requirePatient();
        // An empty diary has no text to send; the old conclusion must not be wiped by it.
        requireRecord(hasCurrentRecord());
        if (dbmDiary2->textCursor().hasSelection())
            dbmDiary2->copy();
        TdmDoctor& dm = *ctx_.dm;
        dm.fdqMain->setFieldValue(QStringLiteral("conclusion"), recordText());
    });
}

void TfmPntData1::tbtnPasteHistoryClick()
{
    run([this] {
        requirePatient();
        const QString history = ctx_.dm->fdqMain->asString(QStringLiteral("ar_hyst"));
        if (history.trimmed().isEmpty()) {
            ctx_.messages->warning(QStringLiteral("Запись истории болезни пациента отсутствует!"));
            return;
        }
        requireRecord(hasCurrentRecord());
        setText1(core::withHistoryInFront(history, recordText()));
    });
}

void TfmPntData1::tbtnAddPharmClick()
{
    run([this] {
        Dataset& d = *ctx_.dm->fdqData;
        const qint64 key = appendDiaryRow();
        stampPatient();
        rereadNewestFirst();
        goToRecord(key);
        d.edit();
        d.setFieldValue(QStringLiteral("type1"), QStringLiteral("drug"));
        const QString cure = ctx_.dm->fdqMain->asString(QStringLiteral("cure"));
        if (cure.trimmed().isEmpty()) {
            ctx_.messages->warning(QStringLiteral("Запись лечения пациента отсутствует!"));
            return;
        }
        setText1(cure + QStringLiteral("\r\n") + recordText());
    });
}

void TfmPntData1::tbtnCancel2Click()
{
    dbmDiary2->undo();
}

void TfmPntData1::tbtnClear2Click()
{
    run([this] {
        requireRecord(hasCurrentRecord());
        // Through the editor, so "Отменить" brings the text back.
        QTextCursor cursor = dbmDiary2->textCursor();
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        dbmDiary2->setTextCursor(cursor);
        dbmDiary2->setFocus();
    });
}

void TfmPntData1::tbtnDelHyphenClick()
{
    run([this] {
        requireRecord(hasCurrentRecord());
        setText1(core::joinLines(recordText()));
    });
}

// ---------------------------------------------------------------------------------------------
// Documents

void TfmPntData1::openDocument(const QString& fileName)
{
    widgets::FileView(ctx_, widgets::documentPath(documentsFolder(), fileName), fileName);
}

void TfmPntData1::tbtnDocShowClick()
{
    run([this] {
        requireRecord(hasCurrentRecord());
        const QString fileName = ctx_.dm->fdqData->asString(QStringLiteral("file_pic"));
        if (fileName.trimmed().isEmpty()) {
            ctx_.messages->warning(QStringLiteral("К записи не прикреплен документ."));
            return;
        }
        const QString path = widgets::documentPath(documentsFolder(), fileName);
        const QFileInfo info(path);
        if (!info.isFile()) {
            ctx_.messages->warning(QStringLiteral("Файл ") + path + QStringLiteral(" не найден!"));
            return;
        }
        if (!info.isReadable()) {
            ctx_.messages->warning(QStringLiteral("Файл ") + path + QStringLiteral(" недоступен для чтения!"));
            return;
        }
        openDocument(fileName);
    });
}

void TfmPntData1::pDBGridEh1DblClick()
{
    run([this] {
        if (!hasCurrentRecord())
            return;
        const QString fileName = ctx_.dm->fdqData->asString(QStringLiteral("file_pic"));
        if (!fileName.trimmed().isEmpty() && QFileInfo(widgets::documentPath(documentsFolder(), fileName)).isFile())
            openDocument(fileName);
    });
}

void TfmPntData1::sbtnFileClick()
{
    run([this] {
        requireRecord(hasCurrentRecord());
        const QString folder = documentsFolder();
        const QString chosen = ctx_.files->openFile(QStringLiteral("Выбор файла"), folder, kDocumentFilter);
        // A cancelled dialog keeps the record's document: dropping the link would lose it.
        if (chosen.isEmpty())
            return;
        const QFileInfo info(chosen);
        const QString folderPath = QFileInfo(folder).canonicalFilePath();
        if (folderPath.isEmpty() || info.absoluteDir().canonicalPath() != folderPath) {
            ctx_.messages->warning(QStringLiteral("Документ должен лежать в папке документов %1. "
                                                  "Положите файл %2 в эту папку и выберите его снова.")
                                       .arg(QDir::toNativeSeparators(folder), QDir::toNativeSeparators(chosen)));
            return;
        }
        // Names are kept in lower case; where the file system tells cases apart, a name that
        // would then point nowhere is kept as it is.
        const QString name = info.fileName();
        const QString lower = name.toLower();
        const bool lowerFound = lower == name || QFileInfo::exists(widgets::documentPath(folder, lower));
        ctx_.dm->fdqData->setFieldValue(QStringLiteral("file_pic"), lowerFound ? lower : name);
    });
}

// The viewer, the buffer and the document window are made once at start-up.
void TfmPntData1::tbtnPicsShowClick() { run([this] { ctx_.showPictureViewer(); }); }

void TfmPntData1::tbtnBufferClick() { run([this] { ctx_.showBuffer(); }); }

void TfmPntData1::sbtnRenameClick()
{
    run([this] {
        requireRecord(hasCurrentRecord());
        ctx_.showDocumentWindow();
    });
}

void TfmPntData1::sbtnAddRenameClick()
{
    run([this] {
        const qint64 key = appendDiaryRow();
        ctx_.dm->fdqData->edit();
        ctx_.dm->fdqData->setFieldValue(QStringLiteral("type1"), QStringLiteral("inform"));
        stampPatient();
        rereadNewestFirst();
        goToRecord(key);
        ctx_.showDocumentWindow();
    });
}

void TfmPntData1::tbtnGraphCatalogClick()
{
    const QString chosen =
        ctx_.files->openFile(QStringLiteral("Каталог файлов"), documentsFolder(), QStringLiteral("*.*|*.*|*.jpg"));
    if (!chosen.isEmpty() && !ctx_.desktop->openFile(chosen))
        ctx_.messages->warning(QStringLiteral("Не удалось открыть файл ") + chosen);
}

// ---------------------------------------------------------------------------------------------
// Windows opened from the diary

void TfmPntData1::tbtnCalcClick()
{
    TfmCalc calc(*ctx_.messages, this);
    calc.exec();
}

void TfmPntData1::tbtnGraphClick()
{
    // A value still being typed belongs to this record, not to the one the graph leaves current.
    widgets::commitOpenEditors(this);
    // The record list stops redrawing while the graph walks through the records.
    if (TfmGraphCfg::showModal(ctx_, this, true)) {
        setFilterSilently(core::kAllRecordsIndex);  // the graph left the diary unfiltered
        updateRecordCount();
    }
}

void TfmPntData1::tbtnHystClick()
{
    TfmTextFieldShow history(ctx_, this);
    history.exec();
}

// The new names label the value rows the next time the diary is shown.
void TfmPntData1::tbtnParamEdit2Click()
{
    TfmPrmNameEdit names(ctx_, this);
    names.exec();
}

// ---------------------------------------------------------------------------------------------
// Transfer buffer

void TfmPntData1::tbtnMoveToBufClick()
{
    run([this] {
        requireRecord(hasCurrentRecord());
        Dataset& d = *ctx_.dm->fdqData;
        Dataset& b = *ctx_.dm->fdqBuffer;
        if (!b.isOpen())
            b.open();
        b.append();
        b.setFieldValue(QStringLiteral("number"), d.asInt(QStringLiteral("number")));
        b.setFieldValue(QStringLiteral("number1"), d.asInt(QStringLiteral("number1")));
        for (const QString& field : kCopiedFields)
            b.setFieldValue(field, d.fieldByName(field));
        b.post();
    });
}

void TfmPntData1::tbtnAddFromBufferClick()
{
    run([this] {
        requirePatient();
        Dataset& d = *ctx_.dm->fdqData;
        Dataset& b = *ctx_.dm->fdqBuffer;
        if (!b.isOpen())
            b.open();
        // An empty buffer adds nothing: a blank record would only have to be deleted again.
        if (b.recordCount() == 0) {
            ctx_.messages->information(QStringLiteral("Буфер пуст: добавлять нечего."));
            return;
        }
        b.first();
        while (!b.eof()) {
            appendDiaryRow();
            d.edit();
            for (const QString& field : kCopiedFields)
                d.setFieldValue(field, b.fieldByName(field));
            d.post();
            b.next();
        }
        rereadNewestFirst();
        d.first();
        d.edit();
    });
}
