#include "params/DlgParamCompare.h"

#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"
#include "controls/ListCells.h"
#include "params/LinkLossWatch.h"
#include "params/ParamCompare.h"
#include "platform/UserPrompt.h"
#include "shell/core/VelmoraApp.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Room for the four columns and a screenful of rows.
constexpr int kInitialWidth = 440;
constexpr int kInitialHeight = 320;

}  // namespace

CDlgParamCompare::CDlgParamCompare(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Compare parameters"));
    resize(kInitialWidth, kInitialHeight);
    OnInitDialog();
}

CDlgParamCompare::~CDlgParamCompare()
{
    m_worker.Stop();
}

bool CDlgParamCompare::OnInitDialog()
{
    SetupList();
    FillList();
    TranslateDialog(this, IDD);
    ReadDriveValues();
    return true;
}

void CDlgParamCompare::ReadDriveValues()
{
    CSysParam& sys = theApp.m_SysParam;
    sys.m_arrReadResults.clear();
    if (sys.m_arrSelParams.isEmpty())
        return;
    m_pJob = std::make_unique<CParamCompare>(sys);
    // The job reports from the worker's thread; the rows change on this one.
    connect(m_pJob.get(), &CParamCompare::ResultRead, this, &CDlgParamCompare::OnResultRead, Qt::QueuedConnection);
    connect(m_pJob.get(), &CParamCompare::LinkLost, this, [this](const QString& text) { m_strLinkLost = text; },
            Qt::QueuedConnection);
    connect(&m_worker, &CDriveWorker::Finished, this, &CDlgParamCompare::OnReadsEnded);
    m_worker.Start([this] { return m_pJob->Run(m_worker.StopCheck()); }, QStringLiteral("compare"));
}

void CDlgParamCompare::OnResultRead(int row, const CParamReadResult& result)
{
    // The rows come in order, so the table's results match the rows by position.
    theApp.m_SysParam.m_arrReadResults.append(result);
    if (row < m_listCompare->rowCount())
        SetRowTexts(row, &result);
}

void CDlgParamCompare::done(int result)
{
    if (!m_worker.IsRunning()) {
        m_strLinkLost.clear();  // the user is leaving: no box after the dialog
        QDialog::done(result);
        return;
    }
    // Waiting here for the request in progress would hold the window (up to a
    // time-out on a silent drive): the dialog ends once the reads have.
    m_nPendingResult = result;
    m_listCompare->setEnabled(false);
    m_worker.RequestStop();
}

void CDlgParamCompare::OnReadsEnded()
{
    if (m_nPendingResult) {
        const int result = *m_nPendingResult;
        m_nPendingResult.reset();
        m_strLinkLost.clear();
        QDialog::done(result);
        return;
    }
    // Told once the reads have ended, never from inside them; the rows read stay.
    if (!m_strLinkLost.isEmpty())
        prompt::MessageBox(m_strLinkLost, CLinkLossWatch::Caption(), prompt::MB_OK | prompt::MB_ICONWARNING, this);
}

void CDlgParamCompare::SetupList()
{
    if (!m_listCompare) {
        m_listCompare = new QTableWidget(this);
        SetDlgCtrlID(m_listCompare, IDC_LIST_COMPARE);
        // The list fills the whole dialog.
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_listCompare);
    }
    QTableWidget* list = m_listCompare;
    SetupReportView(list);
    list->setShowGrid(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    const char* const headings[4] = {"IDS_DlgParamCompare_1", "IDS_DlgParamCompare_2", "IDS_DlgParamCompare_3",
                                     "IDS_DlgParamCompare_4"};
    list->setColumnCount(4);
    for (int column = 0; column < 4; ++column) {
        list->setHorizontalHeaderItem(column, new QTableWidgetItem(GetLangString(QLatin1String(headings[column]))));
        list->setColumnWidth(column, kColumnWidths[column]);
    }
}

void CDlgParamCompare::FillList()
{
    const CSysParam& sys = theApp.m_SysParam;
    m_listCompare->setRowCount(0);
    m_listCompare->setRowCount(int(sys.m_arrSelParams.size()));
    for (int row = 0; row < sys.m_arrSelParams.size(); ++row)
        SetRowTexts(row, nullptr);
}

void CDlgParamCompare::SetRowTexts(int row, const CParamReadResult* result)
{
    const CSysParam& sys = theApp.m_SysParam;
    if (row >= sys.m_arrSelParams.size())
        return;
    const QString failed = GetLangString(QStringLiteral("IDS_DlgParamCompare_5"));
    const QStringList texts = CParamCompare::RowTexts(sys.m_arrSelParams[row], result, failed);
    for (int column = 0; column < texts.size(); ++column) {
        auto* item = new QTableWidgetItem(texts[column]);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_listCompare->setItem(row, column, item);
    }
}

void CDlgParamCompare::keyPressEvent(QKeyEvent* event)
{
    // The dialog has no buttons; Enter ends it as OK does in any dialog.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
