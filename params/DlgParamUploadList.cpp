/*
 * Fills the confirmation list from m_arrRecords the first time the dialog is shown, one numbered
 * line per record. MessageLines lets the caller read the lines back.
 */
#include "params/DlgParamUploadList.h"

#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CDlgParamUploadList::CDlgParamUploadList(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Parameters to write"));
    m_listMessages = new QListWidget(this);
    // The list sorts its lines by text, so LineFor starts each line with a zero-padded position.
    m_listMessages->setSortingEnabled(true);
    auto* ok = new QPushButton(QStringLiteral("Write"), this);
    auto* cancel = new QPushButton(QStringLiteral("Return"), this);
    ok->setDefault(true);
    SetDlgCtrlID(m_listMessages, IDC_MESSAGES);
    SetDlgCtrlID(ok, IDC_OK);
    SetDlgCtrlID(cancel, IDC_CANCEL);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_listMessages);
    layout->addLayout(buttons);
    resize(420, 360);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The padding keeps text order equal to number order: index 9 gives "010", which sorts after
// "009", whereas a plain "10" would sort before "9".
QString CDlgParamUploadList::LineFor(int index, const CParamRecord& record)
{
    // Full-width brackets; the three-digit number keeps the sorted list in record order.
    return StrFormat("\u3010%03d\u3011\u3010%s\u3011 \u3010%s\u3011", index + 1, qUtf8Printable(record.m_strNum),
                     qUtf8Printable(record.m_strName));
}

QStringList CDlgParamUploadList::MessageLines() const
{
    QStringList lines;
    // Lines come back in the list's sorted order.
    for (int i = 0; i < m_listMessages->count(); ++i)
        lines << m_listMessages->item(i)->text();
    return lines;
}

void CDlgParamUploadList::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs once, on the first show, because the caller fills m_arrRecords after construction and
    // the dialog may be shown again.
    if (!m_bInitDone) {
        m_bInitDone = true;
        OnInitDialog();
    }
}

bool CDlgParamUploadList::OnInitDialog()
{
    TranslateDialog(this, IDD);
    for (int j = 0; j < m_arrRecords.size(); ++j)
        m_listMessages->addItem(LineFor(j, m_arrRecords.at(j)));
    // When there are no records, the list stays empty and a language text is added to the title.
    if (m_arrRecords.isEmpty())
        setWindowTitle(windowTitle() + GetLangString(QStringLiteral("IDS_DlgParamUploadList_2")));
    return true;
}
