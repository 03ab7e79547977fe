#pragma once
#include <cstdint>

class CSysParam;

// The drive requests of the mechanical analysis. Each try is one request under
// one hold of the comm lock; a call repeats it at once up to `tries` times and
// stops at the first success. On failure *error holds the link's code of the
// last try (docs/drive-link.md) and the outputs are untouched.
class CAnalysisDriveLink {
public:
    virtual ~CAnalysisDriveLink() = default;

    virtual bool Connected() const = 0;
    virtual bool ReadRegister(uint16_t address, int tries, uint16_t* value, unsigned long* error) = 0;
    virtual bool WriteRegister(uint16_t address, uint16_t value, int tries, unsigned long* error) = 0;
    // One 128-byte block of the capture buffer (CModbusRTU::SingleSampling128).
    virtual bool ReadCaptureBlock(uint16_t block, int tries, uint8_t* bytes, unsigned long* error) = 0;
};

// The analysis's requests on the program's one link: the system object's
// port, master, slave address and comm lock.
class CSysParamAnalysisLink : public CAnalysisDriveLink {
public:
    explicit CSysParamAnalysisLink(CSysParam& sys) : m_sys(sys) {}

    bool Connected() const override;
    bool ReadRegister(uint16_t address, int tries, uint16_t* value, unsigned long* error) override;
    bool WriteRegister(uint16_t address, uint16_t value, int tries, unsigned long* error) override;
    bool ReadCaptureBlock(uint16_t block, int tries, uint8_t* bytes, unsigned long* error) override;

private:
    CSysParam& m_sys;
};
