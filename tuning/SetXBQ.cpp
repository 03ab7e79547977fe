#include "tuning/SetXBQ.h"

#include "controls/UsabilityListCtrl.h"
#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"
#include "tuning/TuningUi.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tuningui;

namespace {

struct NotchRow {
    unsigned address;
    const char* nameKey;
    int value;  // shown until the first read
    int lower;
    int upper;
    const char* unit;
};

// H0912..H0917: the first and the second notch, frequency, width and attenuation.
constexpr NotchRow kRows[] = {
    {0x090C, "IDS_SetXBQ_5", 4000, 50, 4000, "1Hz"}, {0x090D, "IDS_SetXBQ_6", 2, 0, 20, "1"},
    {0x090E, "IDS_SetXBQ_7", 0, 0, 99, "1"},         {0x090F, "IDS_SetXBQ_8", 4000, 50, 4000, "1Hz"},
    {0x0910, "IDS_SetXBQ_9", 2, 0, 20, "1"},         {0x0911, "IDS_SetXBQ_10", 0, 0, 99, "1"},
};
constexpr int kSingleRegister = 1;

}  // namespace

CSetXBQ::CSetXBQ(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Notch filters"));
    m_listNotch = new CUsabilityListCtrl(this);
    SetDlgCtrlID(m_listNotch, IDC_LIST);
    m_listNotch->setShowGrid(true);
    m_listNotch->setMinimumSize(500, 200);
    QPushButton* read = Button(this, IDC_READ, "Read");
    QPushButton* write = Button(this, IDC_WRITE, "Write");
    QPushButton* close = Button(this, 2, "Close");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_listNotch);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(read);
    buttons->addWidget(write);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(read, &QPushButton::clicked, this, &CSetXBQ::OnReadParams);
    connect(write, &QPushButton::clicked, this, &CSetXBQ::OnWriteParams);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    OnInitDialog();
}

CSetXBQ::~CSetXBQ() = default;

bool CSetXBQ::OnInitDialog()
{
    const int widths[] = {200, 80, 100, 100};  // the names of the rows in every language
    for (int c = 0; c < 4; ++c)
        m_listNotch->InsertColumn(c, GetLangString(QStringLiteral("IDS_SetXBQ_%1").arg(c + 1)),
                                  c == 1 ? Qt::AlignRight : Qt::AlignLeft, widths[c]);
    for (const NotchRow& row : kRows)
        m_listNotch->AddRow(GetLangString(QString::fromLatin1(row.nameKey)), row.value, int(row.address), row.lower,
                            row.upper, QString::fromLatin1(row.unit), kSingleRegister);
    if (!m_listNotch->ReadAll())
        Message(this, Text("IDS_SetXBQ_13"));
    TranslateDialog(this, IDD);
    return true;
}

void CSetXBQ::OnWriteParams()
{
    if (!m_listNotch->WriteAll())
        Message(this, Text("IDS_SetXBQ_15"));
}

void CSetXBQ::OnReadParams()
{
    if (!m_listNotch->ReadAll())
        Message(this, Text("IDS_SetXBQ_16"));
}
