#pragma once
#include <string>

// A pseudo-terminal: the test holds the master end, the code under test opens
// the slave path like a serial device.
class PtyPair {
public:
    PtyPair() = default;
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    // Opens a new pty in raw mode. False (errno set) when the system has none to give.
    bool Open();
    // Closes the master end: whoever holds the slave sees a hang-up.
    void CloseMaster();

    int MasterFd() const { return m_master; }
    const std::string& SlavePath() const { return m_slavePath; }

private:
    int m_master = -1;
    std::string m_slavePath;
};
