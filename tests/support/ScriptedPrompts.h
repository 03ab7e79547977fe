#pragma once
#include "platform/UserPrompt.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>

// A prompt::Handler for tests: answers the boxes a test expects and records
// every box shown. A box nobody expected fails the test (unless
// AllowUnexpected) and gets a harmless answer: IDOK for a plain box, IDNO for
// Yes/No, IDCANCEL otherwise, and an empty path for a file dialog.
//
//     ScopedPrompts prompts;
//     prompts.Expect("Database", prompt::IDOK);
//     ... run the code ...
//     EXPECT_THAT(prompts.Texts(), ElementsAre(HasSubstr("Database")));
class ScriptedPrompts : public prompt::Handler {
public:
    struct Box {
        QString text;
        QString caption;
        unsigned type = prompt::MB_OK;
    };

    // The next box whose text equals or contains text gets answer. Each
    // expectation is used once; among several that match, the oldest wins.
    void Expect(const QString& text, int answer);
    // The next file dialog returns answerPath (empty: the user cancels).
    void ExpectFile(const QString& answerPath);
    // Unexpected boxes are answered IDOK (file dialogs: cancelled) and only recorded.
    void AllowUnexpected(bool allow = true);

    QList<Box> Shown() const;
    QStringList Texts() const;
    QStringList Captions() const;
    QList<prompt::FileRequest> FileRequests() const;
    // Expectations not met yet, as readable lines.
    QStringList Unmet() const;

    int Message(QWidget* owner, const prompt::MessageRequest& request) override;
    QString File(QWidget* owner, const prompt::FileRequest& request) override;

private:
    struct Expectation {
        QString text;
        int answer = prompt::IDOK;
    };

    mutable QMutex m_mutex;
    QList<Expectation> m_expected;      // guarded by m_mutex
    QStringList m_fileAnswers;          // guarded by m_mutex
    bool m_allowUnexpected = false;     // guarded by m_mutex
    QList<Box> m_shown;                 // guarded by m_mutex
    QList<prompt::FileRequest> m_files; // guarded by m_mutex
};

// Installs a ScriptedPrompts for the life of the object, then puts the previous
// handler back; an expectation still unmet at that point fails the test.
class ScopedPrompts {
public:
    ScopedPrompts();
    ~ScopedPrompts();
    ScopedPrompts(const ScopedPrompts&) = delete;
    ScopedPrompts& operator=(const ScopedPrompts&) = delete;

    ScopedPrompts& Expect(const QString& text, int answer);
    ScopedPrompts& ExpectFile(const QString& answerPath);
    ScopedPrompts& AllowUnexpected(bool allow = true);

    QList<ScriptedPrompts::Box> Shown() const { return m_prompts->Shown(); }
    QStringList Texts() const { return m_prompts->Texts(); }
    QStringList Captions() const { return m_prompts->Captions(); }
    QList<prompt::FileRequest> FileRequests() const { return m_prompts->FileRequests(); }
    ScriptedPrompts& Script() { return *m_prompts; }

private:
    std::shared_ptr<ScriptedPrompts> m_prompts;
    std::shared_ptr<prompt::Handler> m_previous;
};

// The handler every test runs with while it installs none of its own (the test
// main installs it, and a ScopedPrompts puts it back): a box or file dialog
// that no test scripted fails the running test at once, naming its text, and
// gets the harmless answer, instead of a real modal window that would wait
// for a click until the test's time-out.
class UnscriptedPrompts : public prompt::Handler {
public:
    int Message(QWidget* owner, const prompt::MessageRequest& request) override;
    QString File(QWidget* owner, const prompt::FileRequest& request) override;
};
