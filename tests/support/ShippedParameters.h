#pragma once
#include "shell/core/ParamRecord.h"

#include <QList>
#include <QString>

// The parameter table as the program loads it from the shipped English
// database (loaded once per test run).
const QList<CParamRecord>& ShippedParameters();
// The shipped record with this code; a test failure (and an empty record) when there is none.
CParamRecord ShippedRecord(const QString& code);
