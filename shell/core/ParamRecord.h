#pragma once
#include <QList>
#include <QString>

// One enumerated choice of a parameter.
struct CParamOption {
    int m_nValue = -1;  // raw register value
    QString m_strText;  // "value-name" as the database holds it
};

// One drive parameter as the parameter database describes it. A value type:
// copies carry every field and the whole option list. Values are raw register
// units; the unit text's leading number gives the display scale.
struct CParamRecord {
    int m_nSign = 0;          // 1: a 16-bit value read from the drive is sign-extended
    int m_nCurValue = 0;
    int m_nDefaultValue = 0;
    int m_nMax = 0;           // inclusive signed limits
    int m_nMin = 0;
    int m_nWidth = 0;         // 16: one register, 32: two registers, else never transferred
    int m_nAddress = 0;       // register address (Hggii -> gg * 256 + ii)
    int m_nInput = 0;         // 1: the value is chosen from m_arrOptions
    QString m_strGroupNo;     // "H00"
    QString m_strNum;         // "H0002", the record's key
    QString m_strName;
    QString m_strUnit;
    QList<CParamOption> m_arrOptions;  // ascending m_nValue
};

// One row of the GROUPS table.
struct CGroupRecord {
    QString m_strGroupNo;  // upper-cased when loaded
    QString m_strGroupName;
};

// The result of reading one parameter from the drive.
struct CParamReadResult {
    int m_nValue = 0;
    unsigned long m_nErrorCode = 0;  // 0: read; else the link's error code
    QString m_strNum;
};
