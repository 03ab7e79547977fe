#pragma once
#include "shell/db/ADODataBase.h"
#include "shell/db/ADORecordset.h"
#include "shell/core/CommLock.h"
#include "shell/core/DatabaseCheck.h"
#include "shell/core/IniFile.h"
#include "platform/drivelink/ModbusRTU.h"
#include "shell/core/ParamRecord.h"
#include "shell/core/StopCheck.h"
#include "platform/drivelink/SeriesPort.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

// What one status refresh learned from the drive (CSysParam::ReadDriveInfo),
// for CSysParam::ApplyDriveInfo on the GUI thread. An empty field: its read
// failed, or was not made because the drive did not answer 0x0100.
struct CDriveInfo {
    int connected = 0;                  // 1: register 0x0100 answered
    int funcCodeVersion = 0;            // register 0x0100, when connected
    std::optional<uint8_t> newDrive;    // register 0x3209 >= 1000
    std::optional<int> fpgaVersion;     // register 0x0101
    std::optional<QString> nonStdNo;    // parameter H0002 as text
};

// What the connection check learned: whether the drive answered 0x0100, and its version.
struct CConnectCheck {
    int connected = 0;        // 1: register 0x0100 answered
    int funcCodeVersion = 0;  // register 0x0100, when connected
};

// What stopping the drive's stream before the port closes came to (CSysParam::StopRunningStream).
struct CStreamStop {
    bool needed = false;      // a stream ran, or its stop was still unconfirmed
    bool confirmed = true;    // the drive confirmed the stop, or none was needed
    unsigned long error = 0;  // the link's code of the last try when it did not
};

// Where the program talks to the drive: port, slave address, baud rate and frame format.
struct CLinkSettings {
    int comNum = 0;
    uint8_t slave = 1;
    int baud = 0;
    QString protocol;
};

// What the program learns while it runs, apart from the link and the
// configuration: the in-memory tables, the drive's identity as the status poll
// keeps it, and the login. All of it belongs to the GUI thread. A value, so
// CSysParam::ResetRuntimeState puts it back as a whole: a new field of this
// kind joins it here and is reset with it.
struct CSysRuntimeState {
    // The tables, loaded from the parameter database.
    QList<CParamRecord> m_arrParams;       // every parameter, ascending address
    QList<CParamReadResult> m_arrReadResults;
    QList<CGroupRecord> m_arrGroups;
    QList<CParamRecord> m_arrSelParams;    // ticked in the editor
    QList<CParamRecord> m_arrRecipeParams;
    QStringList m_arrCustoms;

    // The identity the status poll and the connection check keep. A value
    // never read is unknown (kUnknownValue, an empty text), never 0: the
    // status bar shows it as "----".
    static constexpr int kUnknownValue = -1;  // no 16-bit register reads as it
    int m_nFuncCodeVersion = kUnknownValue;   // register 0x0100
    uint8_t m_bNewDrive = 0;                  // register 0x3209 >= 1000
    int m_nFpgaVersion = kUnknownValue;       // register 0x0101
    QString m_strNonStdNo;                    // parameter H0002 as text; empty until read
    // The status polls in a row whose read of 0x0100 went unanswered
    // (ApplyDriveInfo); m_bConnected falls only at kPollsUnansweredBeforeNotConnected.
    int m_nUnansweredPolls = 0;
    // The emergency stop (register 0x0D05) as the drive last reported it, to
    // the status poll or to the stop's own read or confirmed write: 0
    // released, 1 engaged, kUnknownValue before any report. The main frame
    // keeps it; the parameter editor's row of H0D05 shows it.
    int m_nEStopReported = kUnknownValue;

    int m_bLoggedIn = 0;
};

// The flags shared between threads, as atomics. ResetFlags stands beside
// them and puts each back; a new flag joins both (the size check below
// reminds whoever forgets).
struct CSysSharedFlags {
    std::atomic<int> m_bConnected{0};  // 1 while the drive answers register 0x0100
    // 1 while the program's port is open and no request has found it lost:
    // set by the link operations that open it, cleared by those that close
    // it and by a request of CDriveIo that fails with drivelink::kPortNotOpen
    // (a USB adapter unplugged). Whether the emergency stop can be sent.
    std::atomic<int> m_bPortOpen{0};

    // Coordination flags; each has one owner at a time, which sets it and
    // clears it on stop, on failure and when its window goes.
    std::atomic<int> m_bBusy{0};              // a long exchange runs: the status poll pauses
    std::atomic<int> m_nExclusiveMode{0};     // 1 test run has the servo on, 2 the scope streams
    std::atomic<int> m_bScopeSampling{0};     // a single capture is armed: no 0x3214 stop write
    std::atomic<int> m_bKeepAliveWriting{0};  // a keep-alive write runs: pollers skip a cycle (owner bits)

    // Register 0x0C1A, passed to every double-register request; stored by
    // CDriveIo under the same hold as the read or write of the register.
    std::atomic<int> m_nWordOrder{0};

    // The owners of m_bBusy, one bit each, so that one owner's release never
    // ends another's claim; the status poll pauses while any bit is set.
    // Several may hold it at once (the gain adjustment's monitor watches the
    // test run's moves).
    enum BusyOwner : int {
        kBusyTestRun = 1 << 1,
        kBusyGainMonitor = 1 << 2,
        kBusyAnalysis = 1 << 3,
        kBusyScopeStream = 1 << 4,
    };
    void ClaimBusy(int owner) { m_bBusy.fetch_or(owner); }
    void ReleaseBusy(int owner) { m_bBusy.fetch_and(~owner); }
    bool HoldsBusy(int owner) const { return (m_bBusy.load() & owner) != 0; }

    // The owners of m_bKeepAliveWriting, one bit each as for m_bBusy: a
    // window that goes clears its own write, never another's in progress.
    enum KeepAliveOwner : int {
        kKeepAliveTestRun = 1 << 1,
        kKeepAliveAnalysis = 1 << 2,
    };
    void ClaimKeepAliveWriting(int owner) { m_bKeepAliveWriting.fetch_or(owner); }
    void ReleaseKeepAliveWriting(int owner) { m_bKeepAliveWriting.fetch_and(~owner); }

    // The owners of m_nExclusiveMode: one at a time.
    enum ExclusiveOwner : int { kExclusiveTestRun = 1, kExclusiveScopeStream = 2 };
    // Takes the mode for owner when nobody holds it (or owner does already);
    // false while another owner holds it.
    bool ClaimExclusiveMode(int owner)
    {
        int held = 0;
        return m_nExclusiveMode.compare_exchange_strong(held, owner) || held == owner;
    }
    // Gives the mode back when owner holds it; another owner's claim stays.
    void ReleaseExclusiveMode(int owner)
    {
        int held = owner;
        m_nExclusiveMode.compare_exchange_strong(held, 0);
    }

    void ResetFlags()
    {
        m_bConnected = 0;
        m_bPortOpen = 0;
        m_bBusy = 0;
        m_nExclusiveMode = 0;
        m_bScopeSampling = 0;
        m_bKeepAliveWriting = 0;
        m_nWordOrder = 0;
    }
};
static_assert(sizeof(CSysSharedFlags) == 7 * sizeof(std::atomic<int>), "a new shared flag joins ResetFlags");

// The one system object (theApp.m_SysParam): configuration, drive link,
// identity of the connected drive, coordination flags, parameter database and
// its in-memory tables. Every feature reads and writes its members directly.
//
// Threads: the GUI thread owns the object. A worker reaches the drive only
// through CDriveIo (DriveIo.h), which holds m_csComm for exactly one request
// on m_ModbusRTU, never across a retry, a sleep or a message box; the port is
// opened, closed and moved only by the link operations below, under the same
// lock. The flags shared between threads are atomics; every other field a
// worker touches names its lock; everything else, the in-memory tables first
// of all, belongs to the GUI thread: a worker copies what it needs when it is
// built and hands its results back by queued signals.
class CSysParam : public CSysRuntimeState, public CSysSharedFlags {
public:
    CSysParam();
    virtual ~CSysParam();
    CSysParam(const CSysParam&) = delete;
    CSysParam& operator=(const CSysParam&) = delete;

    // The tables, the identity and the login: CSysRuntimeState. The shared
    // flags, m_bConnected and m_nWordOrder: CSysSharedFlags.

    // --- database (GUI thread only) -------------------------------------------
    CADODataBase m_Database;
    CADORecordset m_Recordset;  // shared by every loader and statement; rebuilt each time
    QString m_strDSN;           // database file name inside the data folder
    QString m_strDBUser;
    QString m_strDBPsw;

    // --- drive link -----------------------------------------------------------
    CSeriesPort m_SeriesPort;  // guarded by m_csComm
    CModbusRTU m_ModbusRTU;    // guarded by m_csComm
    // The link settings: guarded by m_csComm once the port is open (written
    // through SetLinkSettings and MoveLink; read by every request).
    int m_nComNum = 0;
    uint8_t m_nModAddr = 1;
    QString m_strProtocol;  // "8-N-2", "8-E-1", "8-O-1", "8-N-1" (the write may store "8-E-2", "8-O-2")
    int m_nComBaud = 0;
    CCommLock m_csComm;  // the comm lock: one request per hold (DriveIo.h)

    // --- configuration (GUI thread only) ----------------------------------------
    CIniFile m_IniFile;     // config.ini
    QString m_strDataDir;   // program folder + "data/"
    QString m_strRecipePath;
    QString m_strLoginUser;
    QString m_strLoginPsw;        // salted hash (see PasswordHash.h), never the clear text; empty: the empty password
    int m_bClose1s = 0;

    // Puts back what a run changes, as after construction: the port closed,
    // the master's response time-out, the link settings, the shared flags
    // and the whole CSysRuntimeState (tables emptied, identity forgotten,
    // logged out). The database, the configuration and the hooks stay. For
    // the tests' fixtures.
    void ResetRuntimeState();

    // --- start-up, configuration, shutdown ------------------------------------
    int Init();
    int Close();
    static QString GetExeDir();
    void SetConfigPath();
    int ReadConfig();
    // 0 when config.ini could not be written: the earlier file is kept whole
    // and the event log says why.
    int WriteConfig();
    int WriteClose1s();
    void ReadDatabaseKeys();
    // 1 when the database file exists and can serve as the parameter database
    // (see dbcheck::Problem), or the user chose one that can; 0 when none was
    // chosen. A file that cannot serve is named in a message first. An Access
    // file, named in config.ini or chosen, is imported when the user agrees
    // (PrepareDatabase), and config.ini then names the imported database.
    int EnsureDatabaseFile();
    // Whether the file at path can serve as the parameter database, and which
    // database that is. A file that is no Access database is itself checked
    // (dbcheck::Problem). For an Access database the user is asked once
    // (question, Yes/No); on Yes it is imported into target (empty: a new file
    // beside it, accessdb::NewImportPath) and the import is checked like any
    // other database. The Access file is never changed; an import that fails
    // or cannot serve leaves no file behind, and problem says why. Each import
    // and its failures go to the event log.
    dbcheck::Choice PrepareDatabase(const QString& path, const QString& target, const QString& question,
                                    QWidget* owner = nullptr);
    // The question PrepareDatabase asks before it imports the Access file at
    // path into a new database beside it.
    static QString ImportQuestion(const QString& path);
    void RunPortSearch();
    // The port search dialog of the application layer; none: the search is skipped.
    std::function<void(CSysParam&)> m_pfnPortSearch;

    // Appends "(yyyy-mm-dd hh:mm:ss):text" CR LF to Velmora.log in the program
    // folder. False when the file cannot be opened.
    bool AppendLog(const QString& text);
    bool AppendLog(const char* text) { return AppendLog(QString::fromUtf8(text)); }

    // --- drive link operations ------------------------------------------------
    // Opens m_SeriesPort from m_nComNum, m_nComBaud and m_strProtocol, under
    // the comm lock. Non-zero when open; else m_SeriesPort says why.
    int OpenSerialPort();
    // Closes the port under the comm lock, so a request another thread has
    // under way finishes first. Returns 1 when it was open, with *baud (when
    // given) the rate it had; 0 when it was closed already. A stream the
    // drive sends outlives the port: its stop stays pending and goes out
    // before the next request once the port is open again (the callers stop
    // it first, StopRunningStream).
    int ClosePort(int* baud = nullptr);
    // Whether the port is open, read under the comm lock.
    bool IsPortOpen();
    // True while the link is in its stream state: the drive streams and the
    // link takes no other request (docs/drive-link.md, "Streams"). Any thread.
    bool IsStreaming() const { return m_ModbusRTU.IsStreaming(); }
    // Before the port closes or moves, and before a request that must reach
    // the drive at once (the emergency stop): a stream the drive sends, or
    // may still send because it did not confirm its stop, is stopped with
    // the user's tries, the stop found among the stream bytes. The link's
    // stream state ends either way; the stream's reader notices and ends
    // without a stop of its own. Waits for the drive: a worker's thread only.
    CStreamStop StopRunningStream();
    // Closes and reopens the port with the current settings, in one hold of
    // the comm lock. Non-zero when open; *portError (when given) gets the
    // port's error code of the open. The user's Connect: every slave starts
    // in step, whatever the line did before (CSeriesPort::StartInStep).
    int ReopenSerialPort(unsigned long* portError = nullptr);
    // The link settings, read under the comm lock.
    CLinkSettings CurrentLink();
    // Stores the link settings under the comm lock; the port stays as it is
    // (the caller reopens it when it wants the new settings).
    void SetLinkSettings(const CLinkSettings& link);
    // Moves the program to where the drive went (link's port number is not
    // used): the slave address, and for a new rate or frame format the port
    // reopened, all in one hold of the comm lock, so no request of another
    // thread meets the port half reopened. False when the port would not reopen.
    bool MoveLink(const CLinkSettings& link);
    // The connection check in one call, on the GUI thread: ReadConnectCheck,
    // then ApplyConnectCheck. 1 when the drive answered.
    int ConnectCheck();
    // The requests of the connection check, any thread: the capture stop that
    // frees a busy drive (up to 20 tries, its outcome not judged), then one
    // read of 0x0100. Touches no field; a stop (stop check) ends it before the
    // next request, and its result is then not to be applied.
    CConnectCheck ReadConnectCheck(const CStopCheck& stop = CStopCheck());
    // Stores what the check learned (GUI thread): m_bConnected, and the
    // version when the drive answered. The user's check is taken as it is:
    // not connected at once when the drive did not answer it.
    void ApplyConnectCheck(const CConnectCheck& check);
    // The status refresh in one call, on the GUI thread: ReadDriveInfo with
    // the width of H0002 from the table, then ApplyDriveInfo. 1 when the
    // drive answered 0x0100.
    int RefreshDriveInfo();
    // The requests of the status refresh, in their order, one try each; any
    // thread. The word order it reads is stored under the hold of its read;
    // everything else comes back in the result. nonStdWidth: the width of
    // H0002 in the table (NonStdNoWidth), 32 reads it as a pair. A stop
    // (stop check) ends it before the next request; its result is then not
    // to be applied.
    CDriveInfo ReadDriveInfo(int nonStdWidth, const CStopCheck& stop = CStopCheck());
    // Stores what a refresh learned (GUI thread): the identity fields that
    // were read (the others keep their values), and m_bConnected. One
    // unanswered poll changes nothing the user sees (a reply lost or late, a
    // drive busy for a moment): m_bConnected falls only once
    // kPollsUnansweredBeforeNotConnected polls in a row went unanswered, or
    // at once when the port is closed or lost (m_bPortOpen).
    void ApplyDriveInfo(const CDriveInfo& info);
    // Three polls in a row: about two seconds of silence with the poll's own
    // time-outs, which no lost or late reply makes and a drive busy for a
    // moment seldom does; a dead drive shows as not connected within about
    // three seconds. Everything that follows the connected flag (the status
    // bar, the commands' enabling, the editor's drive buttons, the windows
    // that refuse without a drive) follows it together.
    static constexpr int kPollsUnansweredBeforeNotConnected = 3;
    // The width of H0002 in the parameter table; 16 when it has none (GUI thread).
    int NonStdNoWidth() const;
    // The message that names the drive's word order: low word first for 0,
    // high word first for any other value, unknown ("----") when the read
    // failed (read false; order is then not looked at).
    static QString WordOrderText(bool read, int order);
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
