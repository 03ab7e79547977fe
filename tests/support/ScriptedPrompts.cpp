/*
 * ScriptedPrompts keeps a queue of expected message texts with their answers and a queue of file
 * paths, and records every request it is handed; each member holds the one mutex for its whole
 * body. ScopedPrompts installs a fresh ScriptedPrompts as the handler and forwards the scripting
 * calls, returning itself so they chain. On destruction it restores the previous handler, then
 * reports what was never used. UnscriptedPrompts answers from no script and fails every request.
 */
#include "tests/support/ScriptedPrompts.h"

#include <QMutexLocker>
#include <gtest/gtest.h>

namespace {

// The equality test is covered by contains, so a shown text "Cannot open the Database file"
// matches an expectation of "Database".
bool TextMatches(const QString& shown, const QString& expected)
{
    return shown == expected || shown.contains(expected);
}

}  // namespace

void ScriptedPrompts::Expect(const QString& text, int answer)
{
    QMutexLocker lock(&m_mutex);
    m_expected.append({text, answer});
}

void ScriptedPrompts::ExpectFile(const QString& answerPath)
{
    QMutexLocker lock(&m_mutex);
    m_fileAnswers.append(answerPath);
}

void ScriptedPrompts::AllowUnexpected(bool allow)
{
    QMutexLocker lock(&m_mutex);
    m_allowUnexpected = allow;
}

QList<ScriptedPrompts::Box> ScriptedPrompts::Shown() const
{
    QMutexLocker lock(&m_mutex);
    return m_shown;
}

QStringList ScriptedPrompts::Texts() const
{
    QMutexLocker lock(&m_mutex);
    QStringList texts;
    for (const Box& b : m_shown)
        texts.append(b.text);
    return texts;
}

QStringList ScriptedPrompts::Captions() const
{
    QMutexLocker lock(&m_mutex);
    QStringList captions;
    for (const Box& b : m_shown)
        captions.append(b.caption);
    return captions;
}

QList<prompt::FileRequest> ScriptedPrompts::FileRequests() const
{
    QMutexLocker lock(&m_mutex);
    return m_files;
}

QStringList ScriptedPrompts::Unmet() const
{
    QMutexLocker lock(&m_mutex);
    QStringList unmet;
    for (const Expectation& e : m_expected)
        unmet.append(QStringLiteral("message box \"%1\" (answer %2)").arg(e.text).arg(e.answer));
    for (const QString& path : m_fileAnswers)
        unmet.append(QStringLiteral("file dialog (answer \"%1\")").arg(path));
    return unmet;
}

int ScriptedPrompts::Message(QWidget*, const prompt::MessageRequest& request)
{
    QMutexLocker lock(&m_mutex);
    // Recorded before matching, so Shown lists every box, whether or not a script answered it.
    m_shown.append({request.text, request.caption, request.type});
    // The scan runs from the front, so the oldest matching expectation wins, and takeAt removes
    // it. With Expect("Save", IDYES) then Expect("Save", IDNO), the first box containing "Save"
    // gets IDYES and the second gets IDNO.
    for (qsizetype i = 0; i < m_expected.size(); ++i) {
        if (TextMatches(request.text, m_expected[i].text))
            return m_expected.takeAt(i).answer;
    }
    if (m_allowUnexpected)
        return prompt::IDOK;
    // The remaining texts are listed in the failure so a near miss in the wording can be spotted.
    QStringList pending;
    for (const Expectation& e : m_expected)
        pending.append(e.text);
    ADD_FAILURE() << "unexpected message box: \"" << request.text.toStdString() << "\" (caption \""
                  << request.caption.toStdString() << "\", type 0x" << std::hex << request.type << std::dec
                  << "); still expected: [" << pending.join(QStringLiteral(" | ")).toStdString() << "]";
    return prompt::HarmlessAnswer(request.type);
}

QString ScriptedPrompts::File(QWidget*, const prompt::FileRequest& request)
{
    QMutexLocker lock(&m_mutex);
    // Recorded before answering, so FileRequests also holds dialogs that were answered from the
    // queue.
    m_files.append(request);
    if (!m_fileAnswers.isEmpty())
        return m_fileAnswers.takeFirst();
    // When unexpected dialogs are allowed, the empty path below reads to the caller as a cancelled
    // dialog, and no failure is added.
    if (!m_allowUnexpected)
        ADD_FAILURE() << "unexpected file dialog: \"" << request.title.toStdString() << "\" (filter \""
                      << request.filter.toStdString() << "\")";
    return QString();
}

ScopedPrompts::ScopedPrompts() : m_prompts(std::make_shared<ScriptedPrompts>())
{
    // The returned handler is kept so the destructor can reinstall it; nested scopes therefore
    // restore in reverse order.
    m_previous = prompt::SetHandler(m_prompts);
}

ScopedPrompts::~ScopedPrompts()
{
    // The previous handler is back before the check, and each leftover message or file expectation
    // becomes its own failure.
    prompt::SetHandler(m_previous);
    for (const QString& line : m_prompts->Unmet())
        ADD_FAILURE() << "expected but never shown: " << line.toStdString();
}

ScopedPrompts& ScopedPrompts::Expect(const QString& text, int answer)
{
    m_prompts->Expect(text, answer);
    return *this;
}

ScopedPrompts& ScopedPrompts::ExpectFile(const QString& answerPath)
{
    m_prompts->ExpectFile(answerPath);
    return *this;
}

ScopedPrompts& ScopedPrompts::AllowUnexpected(bool allow)
{
    m_prompts->AllowUnexpected(allow);
    return *this;
}

// No script is consulted: every box fails the running test and gets the type-based harmless
// answer.
int UnscriptedPrompts::Message(QWidget*, const prompt::MessageRequest& request)
{
    ADD_FAILURE() << "a message box no test scripted: \"" << request.text.toStdString() << "\" (caption \""
                  << request.caption.toStdString() << "\", type 0x" << std::hex << request.type << std::dec
                  << "); expect it with a ScopedPrompts";
    return prompt::HarmlessAnswer(request.type);
}

QString UnscriptedPrompts::File(QWidget*, const prompt::FileRequest& request)
{
    ADD_FAILURE() << "a file dialog no test scripted: \"" << request.title.toStdString() << "\" (filter \""
                  << request.filter.toStdString() << "\"); expect it with a ScopedPrompts";
    return QString();
}
