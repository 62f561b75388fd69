/*
 * Builds the version note: a 96-pixel icon at the top left and, beside it, one mouse-selectable
 * label per line. The first line is enlarged and bold as a heading. An OK button accepts the
 * dialog.
 */
#include "handbooks/versionnote.h"

#include "widgets/icons.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

VersionNote::VersionNote(const QString& caption, const QStringList& lines, const QString& icon, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(caption);
    auto* picture = new QLabel;
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(widgets::commandIcon(icon).pixmap(96, 96));
    picture->setAlignment(Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    for (int i = 0; i < lines.size(); ++i) {
        auto* label = new QLabel(lines[i]);
        // Labels are numbered from one, so the third line is named Label3.
        label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        if (i == 0) {
            QFont big = label->font();
            // The heading is 1.8 times the label's default size, so 9 pt becomes 16.2 pt.
            big.setPointSizeF(big.pointSizeF() * 1.8);
            big.setBold(true);
            label->setFont(big);
        }
        texts->addWidget(label);
    }
    // The stretch keeps the labels packed at the top, level with the top-aligned picture.
    texts->addStretch();

    auto* row = new QHBoxLayout;
    row->addWidget(picture);
    row->addSpacing(16);
    row->addLayout(texts, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    buttons->setObjectName(QStringLiteral("btnOK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    setMinimumWidth(380);
}
