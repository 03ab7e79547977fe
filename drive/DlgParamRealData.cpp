#include "drive/DlgParamRealData.h"

#include "drive/RealDataFormat.h"
#include "platform/UserPrompt.h"
#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"
#include "shell/core/VelmoraApp.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kValueIds[] = {CDlgParamRealData::IDC_VALUE0, CDlgParamRealData::IDC_VALUE1,
                             CDlgParamRealData::IDC_VALUE2};
constexpr int kFrameIds[] = {CDlgParamRealData::IDC_FRAME0, CDlgParamRealData::IDC_FRAME1,
                             CDlgParamRealData::IDC_FRAME2};
constexpr int kSelectIds[] = {CDlgParamRealData::IDC_SELECT0, CDlgParamRealData::IDC_SELECT1,
                              CDlgParamRealData::IDC_SELECT2};

// The window's colours: blue figures on a grey-green field, red frame titles
// on a light blue background.
const QColor kFigureText(0, 0, 255);
const QColor kFigureBack(167, 206, 207);
const QColor kFrameText(255, 0, 0);
const QColor kDialogBack(167, 206, 247);
constexpr int kFigurePointSize = 26;
// Wide enough for a 32-bit value with its sign, or sixteen I/O bits.
constexpr int kSlotMinWidth = 230;
constexpr int kSelectorChars = 24;
constexpr int kMaxSelectorWidth = 420;  // a longer name scrolls in its field

QFont FigureFont()
{
    QFont font;
    // The product's face first; the others where it is not installed.
    font.setFamilies({QStringLiteral(u"\u9ED1\u4F53"), QStringLiteral("SimHei"), QStringLiteral("Noto Sans CJK SC")});
    font.setPointSize(kFigurePointSize);
    return font;
}

}  // namespace

CDlgParamRealData::CDlgParamRealData(QWidget* parent)
    : QDialog(parent)
    , m_monitor(theApp.m_SysParam)
{
    setWindowTitle(QStringLiteral("Real-time data"));
    setModal(false);
    QPalette back = palette();
    back.setColor(QPalette::Window, kDialogBack);
    back.setColor(QPalette::WindowText, kFrameText);
    setPalette(back);
    setAutoFillBackground(true);

    const QFont figureFont = FigureFont();
    auto* layout = new QHBoxLayout(this);
    for (int slot = 0; slot < kSlots; ++slot) {
        auto* frame = new QGroupBox(QStringLiteral("Monitor %1").arg(slot + 1), this);
        QPalette framePalette = frame->palette();
        framePalette.setColor(QPalette::WindowText, kFrameText);
        frame->setPalette(framePalette);

        // A list to choose from: a typed text would stand over the figure of another code.
        auto* select = new QComboBox(this);
        select->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        select->setMinimumContentsLength(kSelectorChars);
        QPalette selectPalette = select->palette();  // the controls keep the dialog's default colours
        selectPalette.setColor(QPalette::WindowText, palette().color(QPalette::Text));
        select->setPalette(selectPalette);

        auto* value = new QLabel(QStringLiteral("--"), this);
        value->setFont(figureFont);
        value->setAlignment(Qt::AlignCenter);
        value->setAutoFillBackground(true);
        QPalette valuePalette = value->palette();
        valuePalette.setColor(QPalette::Window, kFigureBack);
        valuePalette.setColor(QPalette::WindowText, kFigureText);
        value->setPalette(valuePalette);
        value->setMinimumHeight(value->sizeHint().height() * 2);
        value->setMinimumWidth(kSlotMinWidth);

        SetDlgCtrlID(frame, kFrameIds[slot]);
        SetDlgCtrlID(select, kSelectIds[slot]);
        SetDlgCtrlID(value, kValueIds[slot]);
        auto* inner = new QVBoxLayout(frame);
        inner->addWidget(select);
        inner->addWidget(value, 1);
        layout->addWidget(frame);
        m_grpFrame[slot] = frame;
        m_cmbSelect[slot] = select;
        m_stcValue[slot] = value;
        connect(select, &QComboBox::activated, this, [this, slot] { OnSelChange(slot); });
    }

    m_pTimer = new QTimer(this);
    m_pTimer->setInterval(kRefreshMs);
    connect(m_pTimer, &QTimer::timeout, this, &CDlgParamRealData::OnTimer);
    // The figures change on this thread, in the order the worker read them.
    connect(&m_monitor, &CRealDataMonitor::ValueRead, this, &CDlgParamRealData::OnValueRead);
    OnInitDialog();
}

CDlgParamRealData::~CDlgParamRealData()
{
    m_pTimer->stop();
    m_monitor.Stop();
}

bool CDlgParamRealData::OnInitDialog()
{
    InitMonitorList();
    TranslateDialog(this, IDD);
    m_pTimer->start();
    return true;
}

bool CDlgParamRealData::InitMonitorList()
{
    for (QComboBox* select : m_cmbSelect)
        select->clear();
    const bool found = m_monitor.Rebuild();
    if (!found) {
        prompt::MessageBox(GetLangString(QStringLiteral("IDS_DlgParamRealData_1")), QString(), prompt::MB_OK, this);
        return false;
    }
    const QList<CParamRecord>& shown = m_monitor.Shown();
    int widest = 0;
    for (int slot = 0; slot < kSlots; ++slot) {
        QComboBox* select = m_cmbSelect[slot];
        QString current;
        for (const CParamRecord& record : m_monitor.MonitorParams()) {
            const QString text = StrFormat("%s %s", qUtf8Printable(record.m_strNum), qUtf8Printable(record.m_strName));
            select->addItem(text);
            widest = std::max(widest, select->fontMetrics().horizontalAdvance(text));
            if (record.m_strNum == shown[slot].m_strNum)
                current = text;
        }
        select->model()->sort(0);  // a sorted list, as the codes' order
        select->setCurrentIndex(select->findText(current));
    }
    // Every name whole in its field, in the language at hand.
    const int arrow = m_cmbSelect[0]->sizeHint().height() + 16;  // the drop-down button and the frame
    for (QComboBox* select : m_cmbSelect)
        select->setMinimumWidth(std::min(widest + arrow, kMaxSelectorWidth));
    return true;
}

void CDlgParamRealData::OnTimer()
{
    m_monitor.Refresh();
}

void CDlgParamRealData::OnSelChange(int slot)
{
    QComboBox* select = m_cmbSelect[slot];
    const QString text = select->currentText();
    m_monitor.SelectSlot(slot, text);
}

void CDlgParamRealData::OnValueRead(int slot, const QString& code, quint32 raw)
{
    const QList<CParamRecord>& shown = m_monitor.Shown();
    if (slot >= shown.size() || shown[slot].m_strNum != code)
        return;  // the slot changed while its value was read
    m_stcValue[slot]->setText(realdata::MonitorText(shown[slot], raw));
}
