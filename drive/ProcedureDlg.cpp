/*
 * Builds the shared face of the procedure dialogs: a hint label and a progress bar stacked in one
 * grid cell, with Start and Cancel in a row below. ShowBar decides which of the two is visible.
 * The dialog's translation, keyed by its template id, runs through the virtual OnInitDialog on the
 * first show.
 */
#include "drive/ProcedureDlg.h"

#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Room for a hint of three lines.
constexpr int kHintWidth = 360;
constexpr int kStartId = 1;
constexpr int kCancelId = 2;

}  // namespace

CProcedureDlg::CProcedureDlg(QWidget* parent, const QString& title, const QString& hint, const Ids& ids)
    : QDialog(parent)
    , m_nIDD(ids.dialog)
{
    setWindowTitle(title);
    m_stcHint = new QLabel(hint, this);
    m_stcHint->setWordWrap(true);
    m_stcHint->setMinimumWidth(kHintWidth);
    m_ctlProgress = new QProgressBar(this);
    m_ctlProgress->setRange(0, 100);
    m_ctlProgress->setTextVisible(false);
    m_btnStart = new QPushButton(QStringLiteral("Start"), this);
    m_btnStart->setDefault(true);
    m_btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_btnCancel->setAutoDefault(false);
    SetDlgCtrlID(m_stcHint, ids.hint);
    SetDlgCtrlID(m_ctlProgress, ids.progress);
    SetDlgCtrlID(m_btnStart, kStartId);
    SetDlgCtrlID(m_btnCancel, kCancelId);

    // Hint and bar share one place; one of them shows at a time.
    auto* place = new QGridLayout;
    place->addWidget(m_stcHint, 0, 0);
    // The bar sits in the same cell as the hint. ShowBar hides one of them, so only one takes the
    // place.
    place->addWidget(m_ctlProgress, 0, 0, Qt::AlignVCenter);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnStart);
    buttons->addWidget(m_btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(place, 1);
    layout->addLayout(buttons);
    // The dialog opens with the hint, and the bar waits for the procedure.
    ShowBar(false);
}

void CProcedureDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // showEvent comes on every show, for example after a hide. The flag keeps initialisation to
    // the first one. Running it here rather than in the constructor lets a derived OnInitDialog
    // override take effect, which a virtual call made from a base constructor would not.
    if (!m_bInitDone) {
        m_bInitDone = true;
        OnInitDialog();
    }
}

bool CProcedureDlg::OnInitDialog()
{
    TranslateDialog(this, m_nIDD);
    return true;
}

void CProcedureDlg::ShowBar(bool bar)
{
    m_stcHint->setVisible(!bar);
    m_ctlProgress->setVisible(bar);
}
