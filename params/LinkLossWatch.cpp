#include "params/LinkLossWatch.h"

#include "platform/drivelink/LinkError.h"
#include "shell/core/LangText.h"
#include "shell/core/LinkErrorWords.h"

CLinkLossWatch::CLinkLossWatch(int comNum)
    : m_nComNum(comNum)
{
}

bool CLinkLossWatch::Note(int index, bool ok, unsigned long error)
{
    if (m_loss != Loss::None)
        return true;
    if (!ok && (error == drivelink::kPortNotOpen || error == drivelink::kNoPermission)) {
        m_loss = Loss::Port;
        m_nError = error;
        m_nReached = m_nSilent > 0 ? m_nSilentFrom : index;
        m_held.clear();
        return true;
    }
    if (!ok && drivelink::IsLostAnswer(static_cast<uint32_t>(error))) {
        if (m_nSilent++ == 0)
            m_nSilentFrom = index;
        if (m_nSilent >= kSilentLimit) {
            m_loss = Loss::Silent;
            m_nReached = m_nSilentFrom;
            m_held.clear();
            return true;
        }
        return false;
    }
    // An answer (a value, or a refusal the drive sent) or a request that could
    // not be sent: the drive is not silent, as far as this parameter tells.
    if (ok || (error >= 1 && error <= 255))
        m_nSilent = 0;
    return false;
}

QStringList CLinkLossWatch::TakeHeld()
{
    QStringList held;
    held.swap(m_held);
    return held;
}

QString CLinkLossWatch::Text(const char* progressKey, int count) const
{
    QString what;
    if (m_loss == Loss::Port)
        what = LangFormat("IDS_ParamLinkLoss_1", m_nComNum, m_nError, qUtf8Printable(LinkErrorWords(m_nError)));
    else
        what = LangFormat("IDS_ParamLinkLoss_2", m_nComNum, kSilentLimit);
    // The language joins the two sentences: a space in English, none after a full-width stop.
    const QByteArray first = what.toUtf8();
    const QByteArray second = LangFormat(progressKey, m_nReached, count).toUtf8();
    return LangFormat("IDS_ParamLinkLoss_7", first.constData(), second.constData());
}

QString CLinkLossWatch::Caption()
{
    return GetLangString(QStringLiteral("IDS_ParamLinkLoss_3"));
}
