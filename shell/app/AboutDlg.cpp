/*
 * Builds the about box in a grid: the icon, drawn at 48 by 48 pixels, spans the first two rows,
 * the two text labels sit beside it, and the OK button, aligned right in the third row, accepts
 * the dialog. Each widget is tagged with its control ID before TranslateDialog runs last, once
 * every widget exists.
 */
#include "shell/app/AboutDlg.h"

#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Velmora"));
    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/res/velmora.svg")).pixmap(48, 48));
    auto* product = new QLabel(QStringLiteral("Velmora 3.15"), this);
    auto* line2 = new QLabel(QStringLiteral("Commissioning and service tool for AC servo drives"), this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    SetDlgCtrlID(icon, IDC_ICON);
    SetDlgCtrlID(product, IDC_PRODUCT);
    SetDlgCtrlID(line2, IDC_LINE2);
    SetDlgCtrlID(ok, IDC_OK);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->addWidget(icon, 0, 0, 2, 1);
    layout->addWidget(product, 0, 1);
    layout->addWidget(line2, 1, 1);
    layout->addWidget(ok, 2, 1, Qt::AlignRight);

    TranslateDialog(this, IDD);
}
