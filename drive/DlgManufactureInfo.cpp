/*
 * Shows four product values read from the drive in read-only edits. The constructor builds a label
 * and an edit for each value and ties the reader's Read signal to ReadInfo. The first show
 * translates the dialog and starts the reader only when connected; an unconnected dialog shows a
 * message and leaves the edits empty. ReadInfo puts each value into its edit, or logs the failure
 * and puts the placeholder there instead.
 */
#include "drive/DlgManufactureInfo.h"

#include "platform/UserPrompt.h"
#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"
#include "shell/core/VelmoraApp.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Edit i shows the reader's item i, so these ids, kLabelIds and kLabels must follow the reader's
// item order and hold at least kFields entries each.
constexpr int kEditIds[] = {CDlgManufactureInfo::IDC_DRIVE_MODEL, CDlgManufactureInfo::IDC_VERSION,
                            CDlgManufactureInfo::IDC_MOTOR_MODEL, CDlgManufactureInfo::IDC_ENCODER};
// The labels beside the edits.
constexpr int kLabelIds[] = {1150, 1151, 1152, 1153};
const char* const kLabels[] = {"Drive model", "Software version", "Motor model", "Encoder resolution (bits)"};

}  // namespace

CDlgManufactureInfo::CDlgManufactureInfo(QWidget* parent)
    : QDialog(parent)
    , m_sys(theApp.m_SysParam)
    , m_reader(theApp.m_SysParam)
{
    setWindowTitle(QStringLiteral("Product information"));
    auto* fields = new QFormLayout;
    for (int i = 0; i < kFields; ++i) {
        auto* label = new QLabel(QString::fromLatin1(kLabels[i]), this);
        auto* edit = new QLineEdit(this);
        edit->setReadOnly(true);
        SetDlgCtrlID(label, kLabelIds[i]);
        SetDlgCtrlID(edit, kEditIds[i]);
        fields->addRow(label, edit);
        m_editInfo[i] = edit;
    }
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    SetDlgCtrlID(ok, IDC_OK);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(&m_reader, &CProductInfoReader::Read, this, &CDlgManufactureInfo::ReadInfo);
}

CDlgManufactureInfo::~CDlgManufactureInfo() = default;

void CDlgManufactureInfo::showEvent(QShowEvent* event)
{
    // The base handler runs before the one-time setup here.
    QDialog::showEvent(event);
    if (!m_bInitDone) {
        m_bInitDone = true;
        OnInitDialog();
    }
}

bool CDlgManufactureInfo::OnInitDialog()
{
    TranslateDialog(this, IDD);
    // Fetched before the connection check and the reader's start, so ReadInfo always finds the
    // placeholder ready.
    m_strUnreadable = GetLangString(QStringLiteral("IDS_DlgManufactureInfo_1"));
    if (!m_sys.m_bConnected) {
        prompt::MessageBox(GetLangString(QStringLiteral("IDS_DlgManufactureInfo_2")),
                           GetLangString(QStringLiteral("IDS_DlgManufactureInfo_3")), prompt::MB_OK, this);
        return true;
    }
    m_reader.Start();
    return true;
}

void CDlgManufactureInfo::ReadInfo()
{
    const CProductInfoReader::Items& items = m_reader.Result();
    for (int i = 0; i < kFields; ++i) {
        const CProductInfoReader::Item& item = items[static_cast<size_t>(i)];
        if (item.ok) {
            m_strInfo[i] = QString::number(static_cast<int>(item.value));  // "%d", a pair as a signed 32-bit value
        } else {
            // Uses key _5 for a pair and _4 otherwise, each with the item's address and link
            // error. Each read writes one log line per failed item.
            m_sys.AppendLog(LangFormat(item.pair ? "IDS_DlgManufactureInfo_5" : "IDS_DlgManufactureInfo_4",
                                       item.address, item.error));
            m_strInfo[i] = m_strUnreadable;
        }
        // Failed items also overwrite their edit, so a later read replaces any earlier value.
        m_editInfo[i]->setText(m_strInfo[i]);
    }
}
