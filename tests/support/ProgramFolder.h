#pragma once
#include <QString>
#include <QTemporaryDir>

// A temporary program folder for one test: a copy of the built program's data
// files (VELMORA_PROGRAM_DIR: the ini files, Language/, data/, config/, res/),
// or an empty folder, made the program folder (paths::ProgramDir) for the life
// of the object. The previous program folder comes back on destruction.
class ProgramFolder {
public:
    enum class Contents { CopyOfProgram, Empty };

    explicit ProgramFolder(Contents contents = Contents::CopyOfProgram);
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    // False when the temporary folder could not be made or the copy failed.
    bool IsValid() const { return m_valid; }
    // The folder with a trailing '/'.
    QString Path() const;
    // The full path of a file in it; relative may be written the Windows way.
    QString File(const QString& relative) const;
    // Writes text as UTF-8, creating folders on the way; false on failure.
    bool Write(const QString& relative, const QString& text) const;
    // The file's text, empty when it is missing.
    QString Read(const QString& relative) const;
    // Removes a file or a folder; true when it is gone.
    bool Remove(const QString& relative) const;

private:
    QTemporaryDir m_dir;
    QString m_previousOverride;
    bool m_valid = false;
};
