/*
 * Empties six in-memory lists of the system object and sets its logged-in flag to 0.
 */
#include "tests/support/SystemReset.h"

#include "shell/core/SysParam.h"

void ClearSystemTables(CSysParam& sys)
{
    sys.m_arrParams.clear();
    sys.m_arrSelParams.clear();
    sys.m_arrReadResults.clear();
    sys.m_arrRecipeParams.clear();
    sys.m_arrGroups.clear();
    sys.m_arrCustoms.clear();
    sys.m_bLoggedIn = 0;
}
