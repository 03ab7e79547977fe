#pragma once
#include <QFileIconProvider>
#include <QTreeWidget>

// A tree of folders, read from the disk only when a node is expanded and read
// again at every expansion; a collapsed node is emptied. A folder with
// subfolders carries one empty marker child so that it shows an expand
// button. The top level lists the file-system root, the home folder and the
// mounted volumes; an item's path is the texts from its top-level item down,
// joined with '/'.
class CFolderTreeCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit CFolderTreeCtrl(QWidget* parent = nullptr);
    ~CFolderTreeCtrl() override;

    // Rebuilds the whole tree. An empty root lists the top-level folders; any
    // other root lists its subfolders as top-level items (texts: full paths).
    // bShowFiles also lists the files of each filled folder, after its
    // subfolders. Returns false, leaving the tree empty, when no top-level
    // folder is found or the root is not a folder.
    bool DisplayTree(const QString& strRoot, bool bShowFiles);
    // The item's path: "/" for the root item, "/home/ann/Data" below it, never
    // with a trailing '/'. Empty for a null item.
    QString GetFullPath(const QTreeWidgetItem* item) const;
    // Expands the tree along an existing folder's path, reading each level
    // from the disk again, and selects its last item. Returns false, and
    // selects nothing, for a path that does not exist, ends with '/' (other
    // than the root), lies under no top-level item, or has a part that is not
    // in the tree; levels opened on the way stay open.
    bool SetSelPath(const QString& strPath);

    // True for the empty child that stands for an unread folder's contents.
    static bool IsMarker(const QTreeWidgetItem* item);

private:
    void OnItemExpanded(QTreeWidgetItem* item);
    void OnItemCollapsed(QTreeWidgetItem* item);
    // Adds an item for path under parent (top level for nullptr), with a
    // marker when it has contents to show. Returns nullptr, with nothing
    // added, when the path is gone.
    QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, const QString& path);
    void AddMarker(QTreeWidgetItem* item);
    bool HasContents(const QString& path) const;
    // Replaces the item's children with its folder's current contents.
    void FillItem(QTreeWidgetItem* item);
    void DeleteChildren(QTreeWidgetItem* item);
    // The child whose text is part, an exact match before one without regard to case.
    QTreeWidgetItem* FindChild(QTreeWidgetItem* parent, const QString& part) const;
    // Collapses an expanded item and expands it again, so that it is re-read.
    void ReExpand(QTreeWidgetItem* item);

    QFileIconProvider m_iconProvider;
    bool m_bShowFiles = false;
};
