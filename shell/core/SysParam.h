#pragma once
#include "shell/db/ADODataBase.h"
#include "shell/db/ADORecordset.h"
#include "shell/core/IniFile.h"
#include "platform/drivelink/ModbusRTU.h"
#include "shell/core/ParamRecord.h"
#include "platform/drivelink/SeriesPort.h"

#include <QList>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

// The one system object (theApp.m_SysParam): configuration, drive link,
// identity of the connected drive, coordination flags, parameter database and
// its in-memory tables. Every feature reads and writes its members directly.
//
// Drive access rule: hold m_csComm for exactly one request on m_ModbusRTU, never
// across a retry, a sleep or a message box; judge the result after releasing it.
class CSysParam {
public:
    CSysParam();
    virtual ~CSysParam();
    CSysParam(const CSysParam&) = delete;
    CSysParam& operator=(const CSysParam&) = delete;

    // --- database and tables -------------------------------------------------
    CADODataBase m_Database;
    CADORecordset m_Recordset;  // shared by every loader and statement; rebuilt each time
    QString m_strDSN;           // database file name inside the data folder
    QString m_strDBUser;
    QString m_strDBPsw;
    QList<CParamRecord> m_arrParams;       // every parameter, ascending address
    QList<CParamReadResult> m_arrReadResults;
    QList<CGroupRecord> m_arrGroups;
    QList<CParamRecord> m_arrSelParams;    // ticked in the editor
    QList<CParamRecord> m_arrRecipeParams;
    QStringList m_arrCustoms;

    // --- drive link -----------------------------------------------------------
    CSeriesPort m_SeriesPort;
    CModbusRTU m_ModbusRTU;
    int m_nComNum = 0;
    uint8_t m_nModAddr = 1;
    QString m_strProtocol;  // "8-N-2", "8-E-1", "8-O-1", "8-N-1" (the write may store "8-E-2", "8-O-2")
    int m_nComBaud = 0;
    int m_bConnected = 0;   // 1 while the drive answers register 0x0100

    CIniFile m_IniFile;     // config.ini
    QString m_strDataDir;   // program folder + "data/"
    QString m_strRecipePath;
    int m_nFuncCodeVersion = 0;  // register 0x0100
    QRecursiveMutex m_csComm;    // the comm lock: one request per hold

    // Coordination flags; each has one owner at a time (see docs/drive-link.md).
    int m_bBusy = 0;              // a long exchange runs: the status poll pauses
    int m_nExclusiveMode = 0;     // 1 test run has the servo on, 2 the scope streams
    int m_bScopeSampling = 0;     // a single capture is armed: no 0x3214 stop write
    int m_bKeepAliveWriting = 0;  // a keep-alive write runs: pollers skip a cycle

    int m_nWordOrder = 0;         // register 0x0C1A, passed to every double-register request
    uint8_t m_bNewDrive = 0;      // register 0x3209 >= 1000
    int m_nFpgaVersion = 0;       // register 0x0101
    QString m_strNonStdNo;        // parameter H0002 as text

    int m_bLoggedIn = 0;
    QString m_strLoginUser;
    QString m_strLoginPsw;        // salted hash (see PasswordHash.h), never the clear text; empty: the empty password
    int m_bClose1s = 0;

    // --- start-up, configuration, shutdown ------------------------------------
    int Init();
    int Close();
    static QString GetExeDir();
    void SetConfigPath();
    int ReadConfig();
    int WriteConfig();
    int WriteClose1s();
    void ReadDatabaseKeys();
    // 1 when the database file exists and can serve as the parameter database
    // (see dbcheck::Problem), or the user chose one that can; 0 when none was
    // chosen. A file that cannot serve is named in a message first.
    int EnsureDatabaseFile();
    void RunPortSearch();
    // The port search dialog of the application layer; none: the search is skipped.
    std::function<void(CSysParam&)> m_pfnPortSearch;

    // Appends "(yyyy-mm-dd hh:mm:ss):text" CR LF to Velmora.log in the program
    // folder. False when the file cannot be opened.
    bool AppendLog(const QString& text);
    bool AppendLog(const char* text) { return AppendLog(QString::fromUtf8(text)); }

    // --- drive link operations ------------------------------------------------
    int OpenSerialPort();
    int ConnectCheck();
    int RefreshDriveInfo();
    int ReadMotorModel(int& errorCode, int& value);
    // Parity (0 none, 1 odd, 2 even) and stop bits (0 one, 2 two) of a frame format text.
    static void ParseProtocol(const QString& protocol, int& parity, int& stopBits);

    // --- parameter database ---------------------------------------------------
    // Opens m_strDSN of the data folder; 0 when it cannot be opened. A database
    // that can only be read opens as well, with a message that says so.
    int OpenDatabase();
    // Every Parameter row in address order with its options (one query for all
    // of them). A row with a number column that holds no number, and an option
    // whose value is no number, are left out and shown in one message with
    // their codes and columns. 0 when the table cannot be read.
    int LoadParameters();
    int LoadGroups();
    int LoadCustoms();
    int CheckRanges(const QList<CParamRecord>& params, int show);
    int ExcuteSqlCommand(const QString& sql);
    int FindParameterByCode(const QString& code, CParamRecord& record) const;
    int HasProtectedParams(const QList<CParamRecord>& params) const;
    int HasMotorParamsBeyondModel(const QList<CParamRecord>& params) const;
    int HasDriveAndMotorModel(const QList<CParamRecord>& params) const;
    int RestoreDatabase();
    // Opens m_strDSN and loads the three tables; each failure is logged and the
    // next step still runs. Returns 1 when all succeeded.
    int OpenAndLoadDatabase();
    // Full path of the database file, or empty when m_strDSN leaves the data folder.
    QString DatabasePath() const;

private:
    // Hands the options of table SELECTS to the selectable records of
    // m_arrParams; an option whose value is not a number joins refused.
    void LoadOptions(QStringList& refused);
    // Logs each row the loader refused and shows them in one box.
    void ReportRefusedRows(const QStringList& refused);
    // Logs and shows that the file at path cannot serve as the database, and why.
    void ReportUnusableDatabase(const QString& path, const QString& problem);
};
