/*
 * Shows the manual's HTML pages in a window of its own. A QTextBrowser subclass rewrites figure
 * tags as each page loads, and three tool buttons drive the browser's history. The buttons'
 * enabled state follows the browser's backward and forward signals, and the window's title follows
 * the page's title on each change of source. ShowManual checks that the file opens before handing
 * it over, so a file that cannot be read changes nothing.
 */
#include "shell/app/HelpWindow.h"

#include "shell/core/LangText.h"

#include <QFile>
#include <QHBoxLayout>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// A page of the manual reads well at about 90 characters a line.
constexpr int kInitialWidth = 900;
constexpr int kInitialHeight = 700;

// The manual's pages as Qt's rich text can show them: it knows no figure
// element and would lay a figure's picture into the line before it, so a
// figure and its caption become blocks of their own.
class CManualBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

    QVariant loadResource(int type, const QUrl& name) override
    {
        QVariant resource = QTextBrowser::loadResource(type, name);
        // Only HTML delivered as bytes is rewritten; pictures and other resources pass as loaded.
        if (type != QTextDocument::HtmlResource || resource.typeId() != QMetaType::QByteArray)
            return resource;
        QString html = QString::fromUtf8(resource.toByteArray());  // the manual is UTF-8
        // Plain text replacement: only the bare tags match, and a tag that carries attributes
        // passes as written.
        html.replace(QLatin1String("<figure>"), QLatin1String("<div>"))
            .replace(QLatin1String("</figure>"), QLatin1String("</div>"))
            .replace(QLatin1String("<figcaption>"), QLatin1String("<p>"))
            .replace(QLatin1String("</figcaption>"), QLatin1String("</p>"));
        return html;
    }
};

}  // namespace

CHelpWindow::CHelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("CHelpWindow"));
    m_pBrowser = new CManualBrowser(this);
    m_pBrowser->setOpenLinks(true);
    m_pBack = new QToolButton(this);
    m_pForward = new QToolButton(this);
    m_pHome = new QToolButton(this);
    m_pBack->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    m_pForward->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    m_pHome->setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
    // There is no history yet, so both buttons start disabled; the availability signals connected
    // below enable them later.
    m_pBack->setEnabled(false);
    m_pForward->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pBack);
    buttons->addWidget(m_pForward);
    buttons->addWidget(m_pHome);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_pBrowser, 1);

    connect(m_pBack, &QToolButton::clicked, m_pBrowser, &QTextBrowser::backward);
    connect(m_pForward, &QToolButton::clicked, m_pBrowser, &QTextBrowser::forward);
    connect(m_pHome, &QToolButton::clicked, m_pBrowser, &QTextBrowser::home);
    connect(m_pBrowser, &QTextBrowser::backwardAvailable, m_pBack, &QToolButton::setEnabled);
    connect(m_pBrowser, &QTextBrowser::forwardAvailable, m_pForward, &QToolButton::setEnabled);
    // documentTitle is read once the new source has loaded, so the title is the shown page's own.
    connect(m_pBrowser, &QTextBrowser::sourceChanged, this, [this] { setWindowTitle(m_pBrowser->documentTitle()); });
    resize(kInitialWidth, kInitialHeight);
    // Sets the tooltips in the current language.
    Relabel();
}

bool CHelpWindow::ShowManual(const QString& path)
{
    QFile file(path);
    // Opening only tests that the file can be read; it is closed at once, and the browser loads it
    // itself.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    file.close();
    // The history is cleared first, so the new page becomes the first entry, the one that home()
    // returns to.
    m_pBrowser->clearHistory();
    m_pBrowser->setSource(QUrl::fromLocalFile(path));
    Relabel();
    return true;
}

QString CHelpWindow::PagePath() const
{
    // Empty until a page has been shown.
    return m_pBrowser->source().toLocalFile();
}

void CHelpWindow::Relabel()
{
    m_pBack->setToolTip(GetLangString(QStringLiteral("IDS_MainFrm_85")));
    m_pForward->setToolTip(GetLangString(QStringLiteral("IDS_MainFrm_86")));
    m_pHome->setToolTip(GetLangString(QStringLiteral("IDS_MainFrm_87")));
}
