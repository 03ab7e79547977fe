#include "tuning/LinkLossTelling.h"

#include "platform/drivelink/LinkError.h"
#include "shell/core/DriveIo.h"
#include "shell/core/LangText.h"
#include "shell/core/LinkErrorWords.h"
#include "shell/core/VelmoraApp.h"
#include "tuning/TuningLog.h"
#include "tuning/TuningUi.h"

namespace {

bool IsPortLost(unsigned long error)
{
    return error == drivelink::kPortNotOpen || error == drivelink::kNoPermission;
}

}  // namespace

CLinkLossTelling::CLinkLossTelling(const char* who, Keys keys)
    : m_who(who)
    , m_keys(keys)
{
}

bool CLinkLossTelling::IsLinkFailure(unsigned long error)
{
    return IsPortLost(error) || drivelink::IsLostAnswer(static_cast<uint32_t>(error));
}

bool CLinkLossTelling::IsLost(CDriveIo& io, unsigned probe, unsigned long* error)
{
    if (IsPortLost(*error))
        return true;
    if (!drivelink::IsLostAnswer(static_cast<uint32_t>(*error)))
        return false;  // the drive answered (a refusal): the link holds
    // Answers lost to these writes: lost to everything, or only to them (a noisy register)?
    const RegResult answer = io.Read(probe);
    if (answer)
        return false;
    *error = answer.error;
    return !answer.stopped;
}

std::optional<CLinkLossTelling::Box> CLinkLossTelling::Tell(unsigned long error, const DriveWrites& notDone)
{
    qCWarning(lcTuning).nospace().noquote() << m_who << ": link lost, error " << error
                                            << " - not confirmed: " << DriveWritesText(notDone);
    if (m_bTold)
        return std::nullopt;  // told once: the same loss goes on
    m_bTold = true;
    // The words of what was lost are the same in every window that tells a loss.
    const QByteArray words = LinkErrorWords(error).toUtf8();
    // A port that went is named as the user chose it.
    const QByteArray lost = (IsPortLost(error) ? LangFormat("IDS_UsabilityJog_171", theApp.m_SysParam.m_nComNum,
                                                             error, words.constData())
                                               : LangFormat("IDS_UsabilityJog_172", error, words.constData()))
                                .toUtf8();
    const QByteArray steps = DriveWritesWords(notDone).toUtf8();
    return Box{LangFormat(m_keys.text, lost.constData(), steps.constData()),
               tuningui::Text(m_keys.caption)};
}

bool CLinkLossTelling::Report(CDriveIo& io, unsigned probe, unsigned long error, const DriveWrites& notDone,
                              const std::function<void(const Box&)>& show)
{
    if (!IsTold(error) && !IsLost(io, probe, &error))
        return false;
    if (const std::optional<Box> box = Tell(error, notDone))
        show(*box);
    return true;
}

QString CLinkLossTelling::ClosingWords(const DriveWrites& failed, unsigned long error)
{
    if (failed.empty())
        return QString();
    if (IsTold(error)) {
        Tell(error, failed);  // logged only
        return QString();
    }
    return DriveWritesWords(failed);
}
