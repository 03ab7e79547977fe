#pragma once
#include "shell/core/DriveWorker.h"

#include <QObject>

#include <array>
#include <cstdint>

class CSysParam;

// The product information of the drive: drive model 0x0102, function-code
// version 0x0100, motor model 0x0000 (one register each) and encoder
// resolution 0x001F (a pair in the drive's word order), each read once on a
// worker. The end reaches the owner's thread.
class CProductInfoReader : public QObject {
    Q_OBJECT
public:
    struct Item {
        unsigned address = 0;
        bool pair = false;        // a 32-bit pair
        bool ok = false;
        uint32_t value = 0;
        unsigned long error = 0;  // the link's code when the read failed
    };
    static constexpr int kItems = 4;
    using Items = std::array<Item, kItems>;

    explicit CProductInfoReader(CSysParam& sys, QObject* parent = nullptr);
    ~CProductInfoReader() override;

    // The four items in the order the dialog shows them, not read yet.
    static Items Layout();

    bool Start();
    bool IsRunning() const { return m_worker.IsRunning(); }
    const Items& Result() const { return m_items; }

signals:
    // Every item has been read or has failed.
    void Read();

private:
    CSysParam& m_sys;
    Items m_items = Layout();  // written by the job, read once it has ended
    CDriveWorker m_worker;     // last: stops before the fields its job writes go
};
