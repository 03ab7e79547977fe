#pragma once

// While it lives, file permissions hold for the calling thread as they do for
// a user without privileges, so a test can meet a read-only file or folder
// even when the tests run as root: root's thread then works with the files as
// user and group "nobody" (65534). What the test makes must then be readable
// (and folders searchable) by others.
class UnprivilegedFiles {
public:
    UnprivilegedFiles();
    ~UnprivilegedFiles();
    UnprivilegedFiles(const UnprivilegedFiles&) = delete;
    UnprivilegedFiles& operator=(const UnprivilegedFiles&) = delete;

    // False when root's privileges could not be set aside.
    bool Active() const { return m_active; }

private:
    bool m_active = true;
    bool m_dropped = false;
};
