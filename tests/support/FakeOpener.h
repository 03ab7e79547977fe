#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// The desktop's opener (xdg-open) as a script in a folder of its own that is
// the whole PATH while the object lives: it notes the file it was asked to
// open and ends with the given exit code (3: no program for the file, as
// xdg-open says it), or keeps running like a browser in its foreground.
class FakeOpener {
public:
    enum { kKeepsRunning = -1 };

    explicit FakeOpener(int exitCode)
        : m_path(qgetenv("PATH"))
    {
        const QString script = m_dir.filePath(QStringLiteral("xdg-open"));
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly))
            return;
        const QByteArray asked = m_dir.filePath(QStringLiteral("asked")).toLocal8Bit();
        QByteArray text = "#!/bin/sh\nprintf '%s' \"$1\" > '" + asked + "'\n";
        text += exitCode == kKeepsRunning ? QByteArray("exec /bin/sleep 8\n") : "exit " + QByteArray::number(exitCode) + "\n";
        file.write(text);
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("PATH", m_dir.path().toLocal8Bit());
    }
    ~FakeOpener() { qputenv("PATH", m_path); }
    FakeOpener(const FakeOpener&) = delete;
    FakeOpener& operator=(const FakeOpener&) = delete;

    bool IsValid() const { return m_dir.isValid() && QFile::exists(m_dir.filePath(QStringLiteral("xdg-open"))); }
    // The file the opener was asked to open; empty before it ran.
    QString Asked() const
    {
        QFile file(m_dir.filePath(QStringLiteral("asked")));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
};
