/*
 * Keeps window factories in three maps keyed by command id, plus two single slots for login and
 * communication settings. Each Set call overwrites the earlier entry, and each lookup returns a
 * copy, or an empty entry when the id is unknown.
 */
#include "shell/app/WindowRegistry.h"

CWindowRegistry& CWindowRegistry::Instance()
{
    // A function-local static is built on the first call, and C++ makes that first build
    // thread-safe.
    static CWindowRegistry registry;
    return registry;
}

void CWindowRegistry::SetChild(int commandId, Child child)
{
    m_children[commandId] = std::move(child);
}

void CWindowRegistry::SetModeless(int commandId, Modeless modeless)
{
    m_modeless[commandId] = std::move(modeless);
}

void CWindowRegistry::SetModal(int commandId, Modal run)
{
    m_modal[commandId] = std::move(run);
}

void CWindowRegistry::SetLogin(Modal run)
{
    m_login = std::move(run);
}

void CWindowRegistry::SetCommSetting(Modal run)
{
    m_commSetting = std::move(run);
}

CWindowRegistry::Child CWindowRegistry::ChildOf(int commandId) const
{
    const auto it = m_children.find(commandId);
    // Uses find rather than operator[], so looking up an unknown id never inserts an empty entry
    // into the map.
    return it == m_children.end() ? Child() : it->second;
}

CWindowRegistry::Modeless CWindowRegistry::ModelessOf(int commandId) const
{
    const auto it = m_modeless.find(commandId);
    return it == m_modeless.end() ? Modeless() : it->second;
}

CWindowRegistry::Modal CWindowRegistry::ModalOf(int commandId) const
{
    const auto it = m_modal.find(commandId);
    return it == m_modal.end() ? Modal() : it->second;
}

bool CWindowRegistry::HasWindow(int commandId) const
{
    // Only create is tested, so an entry that has relabel callbacks but no create counts as no
    // window.
    return ChildOf(commandId).create || ModelessOf(commandId).create || ModalOf(commandId);
}

void CWindowRegistry::Clear()
{
    m_children.clear();
    m_modeless.clear();
    m_modal.clear();
    m_login = nullptr;
    m_commSetting = nullptr;
}
