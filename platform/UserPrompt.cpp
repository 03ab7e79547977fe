#include "platform/UserPrompt.h"

#include "platform/PlatformLog.h"
#include "platform/ProgramDir.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QMutex>
#include <QMutexLocker>
#include <QPushButton>
#include <QThread>


namespace prompt {

namespace {

constexpr unsigned kButtonMask = 0x0F;
constexpr unsigned kIconMask = 0xF0;

QString Caption(const QString& caption)
{
    return caption.isEmpty() ? QStringLiteral("Velmora") : caption;
}

bool HaveWidgets()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// The width a window needs for its caption in the title bar: the text in a
// bold face (as most title bars draw it) and room for the window's icon and
// its three buttons.
int TitleBarWidth(const QWidget& window, const QString& caption)
{
    constexpr int kIconAndButtons = 4 * 32 + 24;
    QFont font = window.font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(caption) + kIconAndButtons;
}

int ShowQtMessage(QWidget* owner, const MessageRequest& request)
{
    QMessageBox box(owner);
    box.setWindowTitle(Caption(request.caption));
    box.setText(request.text);
    switch (request.type & kIconMask) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }

    // Buttons in the system's order; the first is the default one, or the second (MB_DEFBUTTON2).
    struct Button {
        QMessageBox::StandardButton qt;
        int id;
    };
    QList<Button> buttons;
    switch (request.type & kButtonMask) {
    case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_YESNOCANCEL:
        buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: buttons = {{QMessageBox::Ok, IDOK}}; break;
    }
    for (const Button& b : buttons)
        box.addButton(b.qt);
    box.setDefaultButton((request.type & MB_DEFBUTTON2) && buttons.size() > 1 ? buttons[1].qt : buttons.front().qt);
    // A box sizes itself to its text: a short one ("请输入整数。") would be
    // narrower than its title bar, which then cuts the caption. A spacer as
    // wide as the caption and the title bar's icon and buttons keeps it whole.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(TitleBarWidth(box, box.windowTitle()), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());

    box.exec();
    const QMessageBox::StandardButton clicked = box.standardButton(box.clickedButton());
    for (const Button& b : buttons) {
        if (b.qt == clicked)
            return b.id;
    }
    return HarmlessAnswer(request.type);
}

QString ShowQtFileDialog(QWidget* owner, const FileRequest& request)
{
    QFileDialog dialog(owner, request.title);
    // The program's own dialog, not the desktop's: F4 (the emergency stop)
    // reaches the program from inside it, where a native dialog keeps its keys.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(request.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    if (!request.defaultExt.isEmpty())
        dialog.setDefaultSuffix(request.defaultExt);
    const QString filter = ToQtFilter(request.filter);
    if (!filter.isEmpty())
        dialog.setNameFilters(filter.split(QStringLiteral(";;")));
    if (!request.initialDir.isEmpty())
        dialog.setDirectory(paths::NativePath(request.initialDir));
    if (!request.fileName.isEmpty())
        dialog.selectFile(paths::NativePath(request.fileName));
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.front();
}

// The program's own handler: Qt dialogs.
class QtDialogs final : public Handler {
public:
    int Message(QWidget* owner, const MessageRequest& request) override
    {
        if (!HaveWidgets()) {
            qCWarning(lcPlatform) << "no GUI to show" << request.text;
            return HarmlessAnswer(request.type);
        }
        return ShowQtMessage(owner, request);
    }
    QString File(QWidget* owner, const FileRequest& request) override
    {
        if (!HaveWidgets()) {
            qCWarning(lcPlatform) << "no GUI to show a file dialog" << request.title;
            return QString();
        }
        return ShowQtFileDialog(owner, request);
    }
    void Withdraw(QWidget* owner) override
    {
        if (!owner)
            return;
        // No button clicked: ShowQtMessage returns the harmless answer.
        for (QMessageBox* box : owner->findChildren<QMessageBox*>(Qt::FindDirectChildrenOnly))
            if (box->isVisible())
                box->done(0);
    }
};

QMutex g_handlerMutex;
std::shared_ptr<Handler> g_handler;  // guarded by g_handlerMutex; null: QtDialogs

std::shared_ptr<Handler> CurrentHandler()
{
    {
        QMutexLocker lock(&g_handlerMutex);
        if (g_handler)
            return g_handler;
    }
    static const std::shared_ptr<Handler> qtDialogs = std::make_shared<QtDialogs>();
    return qtDialogs;
}

// Runs f on the GUI thread and waits for its result.
template <typename Result, typename F>
Result OnGuiThread(F f)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return f();
    Result result{};
    // Blocking: the worker must not go on before the user has answered.
    QMetaObject::invokeMethod(app, [&result, &f] { result = f(); }, Qt::BlockingQueuedConnection);
    return result;
}

QStringList CaseVariants(const QString& pattern)
{
    if (pattern == QLatin1String("*.*"))
        return {QStringLiteral("*")};
    QStringList variants{pattern};
    for (const QString& v : {pattern.toLower(), pattern.toUpper()}) {
        if (!variants.contains(v))
            variants.append(v);
    }
    return variants;
}

}  // namespace

int MessageBox(const QString& text, const QString& caption, unsigned type, QWidget* owner)
{
    const MessageRequest request{text, caption, type};
    return OnGuiThread<int>([&] { return CurrentHandler()->Message(owner, request); });
}

void WithdrawMessage(QWidget* owner)
{
    CurrentHandler()->Withdraw(owner);
}

QString FileDialog(const FileRequest& request, QWidget* owner)
{
    return OnGuiThread<QString>([&] { return CurrentHandler()->File(owner, request); });
}

std::shared_ptr<Handler> SetHandler(std::shared_ptr<Handler> handler)
{
    QMutexLocker lock(&g_handlerMutex);
    std::swap(g_handler, handler);
    return handler;
}

QString ToQtFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString text = parts[i].trimmed();
        const QString pattern = parts[i + 1].trimmed();
        if (text.isEmpty() && pattern.isEmpty())
            break;  // the closing "||"
        QStringList patterns;
        for (const QString& p : pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            for (const QString& v : CaseVariants(p.trimmed())) {
                if (!patterns.contains(v))
                    patterns.append(v);
            }
        }
        if (patterns.isEmpty())
            continue;
        // Qt reads the patterns from the text's last parentheses, so the
        // caller's own parenthesised list is replaced by the real one.
        if (text.endsWith(QLatin1Char(')'))) {
            const qsizetype open = text.lastIndexOf(QLatin1Char('('));
            if (open >= 0)
                text = text.left(open).trimmed();
        }
        const QString list = patterns.join(QLatin1Char(' '));
        filters.append(text.isEmpty() ? list : QStringLiteral("%1 (%2)").arg(text, list));
    }
    return filters.join(QStringLiteral(";;"));
}

int HarmlessAnswer(unsigned type)
{
    switch (type & kButtonMask) {
    case MB_OK: return IDOK;
    case MB_YESNO: return IDNO;
    default: return IDCANCEL;
    }
}

}  // namespace prompt
