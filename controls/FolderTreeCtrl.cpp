/*
 * Shows the disk as a QTreeWidget, where a folder's item has only a marker child until it is
 * expanded. Expanding fills it through FillItem; collapsing deletes its children and puts a marker
 * back. Top-level item texts are full paths and lower texts are single names, so GetFullPath can
 * rebuild a path by joining the texts upward. SetSelPath walks a path down this structure, forcing
 * each level to be re-read.
 */
#include "controls/FolderTreeCtrl.h"

#include "controls/FolderListing.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace {

// Switches the tree's painting off and shows the wait cursor for one block of
// disk reads and item changes.
class BusyTree {
public:
    // Remembers whether painting was on so that the destructor restores that state, not simply on,
    // which lets blocks nest.
    BusyTree(QWidget* tree, bool waitCursor)
        : m_tree(tree)
        , m_wasEnabled(tree->updatesEnabled())
        , m_waitCursor(waitCursor)
    {
        m_tree->setUpdatesEnabled(false);
        if (m_waitCursor)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyTree()
    {
        if (m_waitCursor)
            QApplication::restoreOverrideCursor();
        m_tree->setUpdatesEnabled(m_wasEnabled);
    }
    BusyTree(const BusyTree&) = delete;
    BusyTree& operator=(const BusyTree&) = delete;

private:
    QWidget* m_tree;
    bool m_wasEnabled;
    bool m_waitCursor;
};

// Whether path equals top or lies below it. Top-level texts are full paths.
bool IsUnder(const QString& path, const QString& top, Qt::CaseSensitivity cs)
{
    // Example: with top "/home", "/home/ann" lies under it but "/homework" does not, because the
    // character after "/home" is 'w'. A top of "/" already ends with '/'.
    if (path.compare(top, cs) == 0)
        return true;
    return path.startsWith(top, cs)
           && (top.endsWith(QLatin1Char('/')) || path.at(top.size()) == QLatin1Char('/'));
}

}  // namespace

CFolderTreeCtrl::CFolderTreeCtrl(QWidget* parent)
    : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    // A folder's own .directory file is not worth a read per listed folder.
    m_iconProvider.setOptions(QFileIconProvider::DontUseCustomDirectoryIcons);
    connect(this, &QTreeWidget::itemExpanded, this, &CFolderTreeCtrl::OnItemExpanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &CFolderTreeCtrl::OnItemCollapsed);
}

CFolderTreeCtrl::~CFolderTreeCtrl() = default;

bool CFolderTreeCtrl::DisplayTree(const QString& strRoot, bool bShowFiles)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);  // names are the disk's, not for editing
    clear();
    m_bShowFiles = bShowFiles;

    // An empty root gives the system's top-level folders; any other root's own subfolders become
    // top-level items, holding full paths.
    QStringList tops;
    if (strRoot.isEmpty()) {
        tops = folderlist::TopLevelFolders();
        if (tops.isEmpty())
            return false;
    } else {
        const QString root = folderlist::WithoutTrailingSlash(QDir::fromNativeSeparators(strRoot));
        if (!QFileInfo(root).isDir())
            return false;
        tops = folderlist::SubfolderPaths(root);
        if (bShowFiles)
            tops += folderlist::FilePaths(root);
    }
    // No wait cursor here, since the disk has already been read above.
    BusyTree busy(this, false);
    for (const QString& path : tops)
        AddItem(nullptr, path);
    return true;
}

QString CFolderTreeCtrl::GetFullPath(const QTreeWidgetItem* item) const
{
    QStringList texts;
    // Texts are collected from the item up to its top-level item, so they end up in top-down
    // order.
    for (; item; item = item->parent())
        texts.prepend(item->text(0));
    return folderlist::JoinItemTexts(texts);
}

bool CFolderTreeCtrl::SetSelPath(const QString& strPath)
{
    const QString path = QDir::fromNativeSeparators(strPath);
    // As a search for it would: a folder is named without a trailing separator.
    if (path.isEmpty() || (path.endsWith(QLatin1Char('/')) && path != QDir::rootPath()))
        return false;
    if (!QFileInfo::exists(path))
        return false;

    // The deepest top-level item the path lies under; the exact spelling first.
    QTreeWidgetItem* top = nullptr;
    // Two passes: exact case first, then case-insensitive. Within a pass the longest top text
    // wins, so with tops "/" and "/home", the path "/home/ann" starts from "/home".
    for (const Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        for (int i = 0; i < topLevelItemCount(); ++i) {
            QTreeWidgetItem* candidate = topLevelItem(i);
            if (!IsMarker(candidate) && IsUnder(path, candidate->text(0), cs)
                && (!top || candidate->text(0).size() > top->text(0).size()))
                top = candidate;
        }
        if (top)
            break;
    }
    if (!top)
        return false;

    BusyTree busy(this, false);
    QTreeWidgetItem* current = top;
    ReExpand(current);
    // The rest of the path after the top's text, split into names. For example, top "/home" and
    // path "/home/ann/Data" give "ann" and "Data".
    const QStringList parts = path.mid(top->text(0).size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        // Each level was just re-read by ReExpand, so its children match the disk.
        current = FindChild(current, part);
        if (!current)
            return false;
        ReExpand(current);
    }
    setCurrentItem(current);
    scrollToItem(current);
    return true;
}

bool CFolderTreeCtrl::IsMarker(const QTreeWidgetItem* item)
{
    // Only a marker has empty text and no children; real items have a name.
    return item && item->text(0).isEmpty() && item->childCount() == 0;
}

void CFolderTreeCtrl::OnItemExpanded(QTreeWidgetItem* item)
{
    FillItem(item);
}

void CFolderTreeCtrl::OnItemCollapsed(QTreeWidgetItem* item)
{
    // Emptied, so that the next expansion shows the disk as it is then.
    DeleteChildren(item);
    // The marker keeps the expand button on the emptied item.
    AddMarker(item);
}

QTreeWidgetItem* CFolderTreeCtrl::AddItem(QTreeWidgetItem* parent, const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return nullptr;  // gone since it was listed
    const bool topLevel = parent == nullptr;
    // The text is the full path at the top level and the last name below it, which is the layout
    // GetFullPath joins back together.
    auto* item = new QTreeWidgetItem(QStringList(topLevel ? path : folderlist::LastPart(path)));
    // A top-level path that is the root of its storage gets the drive icon.
    const bool volume = topLevel && QStorageInfo(path).rootPath() == path;
    item->setIcon(0, volume ? m_iconProvider.icon(QAbstractFileIconProvider::Drive) : m_iconProvider.icon(info));
    if (topLevel)
        addTopLevelItem(item);
    else
        parent->addChild(item);
    if (info.isDir() && HasContents(path))
        AddMarker(item);
    return item;
}

void CFolderTreeCtrl::AddMarker(QTreeWidgetItem* item)
{
    item->addChild(new QTreeWidgetItem(QStringList(QString())));
}

bool CFolderTreeCtrl::HasContents(const QString& path) const
{
    if (folderlist::HasSubfolders(path))
        return true;
    // Files make a folder expandable only when the tree shows files.
    return m_bShowFiles && !QDir(path).isEmpty(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

void CFolderTreeCtrl::FillItem(QTreeWidgetItem* item)
{
    const QString path = GetFullPath(item);
    QStringList entries = folderlist::SubfolderPaths(path);
    if (m_bShowFiles)
        entries += folderlist::FilePaths(path);
    BusyTree busy(this, true);
    // This also removes the marker, which is replaced by the folder's current entries.
    DeleteChildren(item);
    for (const QString& entry : entries)
        AddItem(item, entry);
}

void CFolderTreeCtrl::DeleteChildren(QTreeWidgetItem* item)
{
    // The children are detached first, then deleted.
    qDeleteAll(item->takeChildren());
}

QTreeWidgetItem* CFolderTreeCtrl::FindChild(QTreeWidgetItem* parent, const QString& part) const
{
    for (const Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive})
        for (int i = 0; i < parent->childCount(); ++i)
            if (!IsMarker(parent->child(i)) && parent->child(i)->text(0).compare(part, cs) == 0)
                return parent->child(i);
    return nullptr;
}

void CFolderTreeCtrl::ReExpand(QTreeWidgetItem* item)
{
    // Collapsing runs OnItemCollapsed, which empties the item; expanding runs OnItemExpanded,
    // which fills it from the disk.
    if (item->isExpanded())
        item->setExpanded(false);  // empties it
    item->setExpanded(true);       // reads it from the disk
}
