#pragma once

class CSysParam;

// Empties the system object's in-memory tables and logs the user out, so the
// next test starts from the tables of a fresh program.
void ClearSystemTables(CSysParam& sys);
