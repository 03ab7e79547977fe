#include "params/DlgParamCompare.h"

#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"
#include "controls/ListCells.h"
#include "params/ParamCompare.h"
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

CDlgParamCompare::~CDlgParamCompare() = default;

bool CDlgParamCompare::OnInitDialog()
{
    ReadDriveValues();
    SetupList();
    FillList();
    TranslateDialog(this, IDD);
    return true;
}

void CDlgParamCompare::ReadDriveValues()
{
    CParamCompare(theApp.m_SysParam).ReadDriveValues();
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
    const QString failed = GetLangString(QStringLiteral("IDS_DlgParamCompare_5"));
    m_listCompare->setRowCount(0);
    m_listCompare->setRowCount(int(sys.m_arrSelParams.size()));
    for (int row = 0; row < sys.m_arrSelParams.size(); ++row) {
        const CParamReadResult* result = row < sys.m_arrReadResults.size() ? &sys.m_arrReadResults[row] : nullptr;
        const QStringList texts = CParamCompare::RowTexts(sys.m_arrSelParams[row], result, failed);
        for (int column = 0; column < texts.size(); ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            m_listCompare->setItem(row, column, item);
        }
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
