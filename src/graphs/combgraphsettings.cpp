/*
 * Builds the chart window's settings dialog from four groups of captioned fields. Each field is
 * wired to a handler that passes its change straight to the TfmCombGraph or its ChartView.
 * addCheck and addSpin append a row to whichever group grid_ points at, so a group's fields must
 * follow the assignment of grid_ to that group. On each non-spontaneous show, FormShow copies the
 * view's state into the fields while loading_ keeps the handlers from writing back. Value labels
 * and canvas size are applied only by the OK button.
 */
#include "graphs/combgraphsettings.h"

#include "graphs/combgraphwindow.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

TfmCombGrafCfg::TfmCombGrafCfg(TfmCombGraph& graph, QWidget* parent) : QDialog(parent), graph_(graph)
{
    setObjectName(QStringLiteral("fmCombGrafCfg"));
    setWindowTitle(QStringLiteral("Вид графика"));
    auto* axes = new QGroupBox(QStringLiteral("Оси"), this);
    auto* margins = new QGroupBox(QStringLiteral("Поля"), this);
    auto* view3D = new QGroupBox(QStringLiteral("Объём"), this);
    auto* canvas = new QGroupBox(QStringLiteral("Полотно"), this);

    // From here on, fields go into the axes group, until grid_ is pointed at the next group.
    grid_ = new QGridLayout(axes);
    cbxGridX = addCheck("cbxGridX", QStringLiteral("Сетка по X:"), true, &TfmCombGrafCfg::cbxGridClick);
    cbxGridY = addCheck("cbxGridY", QStringLiteral("Сетка по Y:"), true, &TfmCombGrafCfg::cbxGridClick);
    cbxAxYzero = addCheck("cbxAxYzero", QStringLiteral("Ось Y от 0:"), true, &TfmCombGrafCfg::cbxAxYzeroClick);
    sedFontSizeX = addSpin("sedFontSizeX", QStringLiteral("Шрифт оси X:"), 1, 18, 12, &TfmCombGrafCfg::sedFontSizeXChange);
    sedFontSizeY = addSpin("sedFontSizeY", QStringLiteral("Шрифт оси Y:"), 1, 18, 12, &TfmCombGrafCfg::sedFontSizeYChange);
    // No handler: btnOKClick reads this box.
    cbxMarks = addCheck("cbxMarks", QStringLiteral("Значения:"), false, nullptr);

    grid_ = new QGridLayout(margins);
    seTop = addSpin("seTop", QStringLiteral("Верхнее поле:"), 1, 50, 3, &TfmCombGrafCfg::seMarginChange);
    seBottom = addSpin("seBottom", QStringLiteral("Нижнее поле:"), 1, 50, 6, &TfmCombGrafCfg::seMarginChange);
    seRight = addSpin("seRight", QStringLiteral("Правое поле:"), 1, 50, 3, &TfmCombGrafCfg::seMarginChange);
    seLeft = addSpin("seLeft", QStringLiteral("Левое поле:"), 1, 50, 3, &TfmCombGrafCfg::seMarginChange);

    grid_ = new QGridLayout(view3D);
    cbx3D = addCheck("cbx3D", QStringLiteral("Объёмный вид:"), false, &TfmCombGrafCfg::view3DChange);
    cbxOrtogonal = addCheck("cbxOrtogonal", QStringLiteral("Прямая проекция:"), true, &TfmCombGrafCfg::view3DChange);
    // The label is handed back so updateEnabled can grey it together with its spin box.
    sedChart3DPercent = addSpin("sedChart3DPercent", QStringLiteral("Глубина:"), 1, 50, 10, &TfmCombGrafCfg::view3DChange,
                                &lblChart3DPercent);
    sedAngle = addSpin("sedAngle", QStringLiteral("Наклон:"), 1, 600, 345, &TfmCombGrafCfg::view3DChange, &lblAngle);
    sedRotation = addSpin("sedRotation", QStringLiteral("Поворот:"), 1, 600, 345, &TfmCombGrafCfg::view3DChange, &lblRotation);

    grid_ = new QGridLayout(canvas);
    // The canvas fields share the X font's handler; the size itself waits for "Готово".
    seCanvasWidth = addSpin("seCanvasWidth", QStringLiteral("Длина полотна:"), 1, 3000, 900,
                            &TfmCombGrafCfg::sedFontSizeXChange);
    seCanvasHeight = addSpin("seCanvasHeight", QStringLiteral("Высота полотна:"), 1, 2000, 600,
                             &TfmCombGrafCfg::sedFontSizeXChange);

    btnOK = new QPushButton(QStringLiteral("Готово"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &TfmCombGrafCfg::btnOKClick);

    auto* layout = new QGridLayout(this);
    layout->addWidget(axes, 0, 0);
    layout->addWidget(view3D, 0, 1);
    layout->addWidget(margins, 1, 0);
    layout->addWidget(canvas, 1, 1);
    layout->addWidget(btnOK, 2, 1, Qt::AlignRight);
    // 3D starts off, so the depth and angle fields start greyed.
    updateEnabled();
}

// The row is appended below the group's existing rows. The box has no text of its own, so the
// caption becomes its accessible name. A null slot leaves the box unconnected.
QCheckBox* TfmCombGrafCfg::addCheck(const char* name, const QString& caption, bool checked,
                                    void (TfmCombGrafCfg::*slot)())
{
    // Caption on the left, box on the right, as the other fields.
    auto* label = new QLabel(caption, this);
    auto* box = new QCheckBox(this);
    box->setObjectName(QString::fromLatin1(name));
    box->setText(QString());
    box->setAccessibleName(caption);
    box->setChecked(checked);
    label->setBuddy(box);
    const int row = grid_->rowCount();
    grid_->addWidget(label, row, 0);
    grid_->addWidget(box, row, 1);
    if (slot)
        connect(box, &QCheckBox::toggled, this, slot);
    return box;
}

QSpinBox* TfmCombGrafCfg::addSpin(const char* name, const QString& caption, int min, int max, int value,
                                  void (TfmCombGrafCfg::*slot)(), QLabel** labelOut)
{
    auto* label = new QLabel(caption, this);
    auto* spin = new QSpinBox(this);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setRange(min, max);
    spin->setValue(value);
    label->setBuddy(spin);
    const int row = grid_->rowCount();
    grid_->addWidget(label, row, 0);
    grid_->addWidget(spin, row, 1);
    if (labelOut)
        *labelOut = label;
    // Unlike addCheck, the slot is connected without a null check.
    connect(spin, &QSpinBox::valueChanged, this, slot);
    return spin;
}

void TfmCombGrafCfg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())  // inputs not yet applied stay when restored from minimised
        FormShow();
}

void TfmCombGrafCfg::FormShow()
{
    // Loading the chart's state must not write it back half-loaded.
    loading_ = true;
    const ChartView* view = graph_.chartView();
    const View3D v = view->view3D();
    cbx3D->setChecked(v.on);
    // With 3D off the projection box keeps what it last showed. The axis-from-zero box, font sizes
    // and canvas size are not read back; they keep the dialog's own values.
    if (v.on)
        cbxOrtogonal->setChecked(v.orthogonal);
    sedChart3DPercent->setValue(v.depthPercent);
    sedAngle->setValue(v.elevation);
    sedRotation->setValue(v.rotation);
    const QMarginsF m = view->marginPercents();
    seTop->setValue(int(m.top()));
    seBottom->setValue(int(m.bottom()));
    seRight->setValue(int(m.right()));
    seLeft->setValue(int(m.left()));
    cbxGridX->setChecked(view->gridX());
    cbxGridY->setChecked(view->gridY());
    cbxMarks->setChecked(graph_.cMarks);
    loading_ = false;
    // Needed when nothing changed during loading, because then view3DChange never ran to update
    // the greying.
    updateEnabled();
}

void TfmCombGrafCfg::updateEnabled()
{
    const bool on = cbx3D->isChecked();
    const bool angles = on && !cbxOrtogonal->isChecked();
    // Depth and projection apply only in 3D. Tilt and rotation apply only in 3D without the
    // straight projection.
    for (QWidget* w : std::initializer_list<QWidget*>{sedChart3DPercent, lblChart3DPercent, cbxOrtogonal})
        w->setEnabled(on);
    for (QWidget* w : std::initializer_list<QWidget*>{sedAngle, lblAngle, sedRotation, lblRotation})
        w->setEnabled(angles);
}

void TfmCombGrafCfg::cbxGridClick()
{
    if (!loading_)
        graph_.chartView()->setGrid(cbxGridX->isChecked(), cbxGridY->isChecked());
}

void TfmCombGrafCfg::seMarginChange()
{
    if (!loading_)
        graph_.chartView()->setMarginPercents(
            QMarginsF(seLeft->value(), seTop->value(), seRight->value(), seBottom->value()));
}

void TfmCombGrafCfg::cbxAxYzeroClick()
{
    if (!loading_)
        graph_.setAxisYFromZero(cbxAxYzero->isChecked());
}

// The greying is updated before the loading_ check, so it follows the fields even while FormShow
// fills them. The whole View3D is rebuilt from every field.
void TfmCombGrafCfg::view3DChange()
{
    updateEnabled();
    if (loading_)
        return;
    View3D v;
    v.on = cbx3D->isChecked();
    v.orthogonal = cbxOrtogonal->isChecked();
    v.depthPercent = sedChart3DPercent->value();
    v.elevation = sedAngle->value();
    v.rotation = sedRotation->value();
    graph_.chartView()->setView3D(v);
}

void TfmCombGrafCfg::sedFontSizeXChange()
{
    if (!loading_)
        graph_.setAxisFontSize(Qt::Horizontal, sedFontSizeX->value());
}

void TfmCombGrafCfg::sedFontSizeYChange()
{
    if (!loading_)
        graph_.setAxisFontSize(Qt::Vertical, sedFontSizeY->value());
}

// The value-label choice goes to the window and is applied at once. The canvas size becomes the
// window's own size.
void TfmCombGrafCfg::btnOKClick()
{
    graph_.cMarks = cbxMarks->isChecked();
    graph_.applyMarks();
    graph_.setClientSize(seCanvasWidth->value(), seCanvasHeight->value());
    accept();
}
