// The folder tree: ordering and path building as plain functions, then the
// tree on a temporary folder: lazy filling, re-reading on every expansion, and
// opening a path.
#include "controls/FolderListing.h"
#include "controls/FolderTreeCtrl.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Seven names with case-insensitive ties. Each pair that differs only in case keeps its input
// order. "A" came before "a", and "b" came before "B", so both pairs stay that way. The whole list
// is still ordered as if every letter were lower case.
TEST(SortStringArrayNoCase, OrdersWithoutCaseAndKeepsEqualNamesInTheirOrder)
{
    QStringList names = {QStringLiteral("gamma"), QStringLiteral("b"), QStringLiteral("Beta"),
                         QStringLiteral("A"),     QStringLiteral("B"), QStringLiteral("alpha"),
                         QStringLiteral("a")};
    SortStringArrayNoCase(names);
    EXPECT_THAT(names, ElementsAre(QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("alpha"),
                                   QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("Beta"),
                                   QStringLiteral("gamma")));
}

// One row of the join table. name becomes the test's name, texts are the item texts from the
// top-level item down, and path is the expected result.
struct JoinRow {
    const char* name;
    QStringList texts;
    QString path;
};

class JoinItemTexts : public ::testing::TestWithParam<JoinRow> {};

// The rows show the rule. A slash goes between texts unless the text before already ends in one.
// So "/" and "home" give "/home", not "//home", and "C:" and "Data" give "C:/Data". No texts at
// all gives a null QString.
TEST_P(JoinItemTexts, FromTheTopLevelWithSlashes)
{
    EXPECT_EQ(folderlist::JoinItemTexts(GetParam().texts), GetParam().path);
}

// Each instance is named after row.name, so every row's name must be unique and usable as a gtest
// name.
INSTANTIATE_TEST_SUITE_P(
    Rows, JoinItemTexts,
    ::testing::Values(JoinRow{"Nothing", {}, QString()},
                      JoinRow{"RootAlone", {QStringLiteral("/")}, QStringLiteral("/")},
                      JoinRow{"UnderTheRoot", {QStringLiteral("/"), QStringLiteral("home")}, QStringLiteral("/home")},
                      JoinRow{"UnderHome",
                              {QStringLiteral("/home/ann"), QStringLiteral("Data"), QStringLiteral("Sub")},
                              QStringLiteral("/home/ann/Data/Sub")},
                      JoinRow{"DriveLetter", {QStringLiteral("C:"), QStringLiteral("Data")}, QStringLiteral("C:/Data")}),
    [](const auto& info) { return std::string(info.param.name); });

// The list of top-level folders must be non-empty, begin with "/", hold the home folder, repeat no
// entry and end no entry other than the root with a slash.
TEST(TopLevelFolders, RootThenHomeEachOnceWithoutTrailingSlash)
{
    const QStringList tops = folderlist::TopLevelFolders();
    ASSERT_FALSE(tops.isEmpty());
    EXPECT_EQ(tops.first(), QStringLiteral("/"));
    EXPECT_TRUE(tops.contains(QDir::homePath()));
    // Building a QSet drops repeats, so equal sizes mean that each entry occurs once.
    EXPECT_EQ(tops.size(), QSet<QString>(tops.begin(), tops.end()).size());
    for (const QString& top : tops)
        EXPECT_TRUE(top == QStringLiteral("/") || !top.endsWith(QLatin1Char('/'))) << qPrintable(top);
}

// A small folder tree on disk:
//   alpha/sub/deeper     Beta/ (files only)     gamma/.hidden/     Data/  data/
class FolderTree : public ::testing::Test {
protected:
    // Every test starts from a fresh temporary folder. An ASSERT failing here stops the test
    // before its body runs. Beta gets a file but no subfolder. Data and data are separate folders,
    // so the five mkpath calls succeed only where names differ by case.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.path();
        for (const char* folder : {"gamma/.hidden", "alpha/sub/deeper", "Beta", "Data", "data"})
            ASSERT_TRUE(QDir().mkpath(Path(folder)));
        // Opening for writing creates an empty file, which is closed when file leaves scope at the
        // end of SetUp.
        QFile file(Path("Beta/notes.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Absolute path of a fixture folder, joined with a forward slash, the form the tree's full
    // paths are compared against.
    QString Path(const char* relative) const { return m_root + QLatin1Char('/') + QLatin1String(relative); }
    // Column-0 texts of the direct children only, in display order. Grandchildren are not visited.
    static QStringList Texts(const QTreeWidgetItem* item)
    {
        QStringList texts;
        for (int i = 0; i < item->childCount(); ++i)
            texts << item->child(i)->text(0);
        return texts;
    }
    // Top-level items show their full path, so the lookup is by the absolute path. Without
    // MatchRecursive, findItems searches top-level items only. Returns nullptr when no item
    // matches.
    QTreeWidgetItem* Top(const char* name) const
    {
        const auto found = m_tree.findItems(Path(name), Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }
    // A folder whose contents have not been read yet holds exactly one marker child, which is what
    // gives it an expand button.
    static bool HasOnlyMarker(const QTreeWidgetItem* item)
    {
        return item->childCount() == 1 && CFolderTreeCtrl::IsMarker(item->child(0));
    }

    // Members are destroyed in reverse order, so m_tree is gone before m_dir deletes the folder on
    // disk.
    QTemporaryDir m_dir;
    QString m_root;
    CFolderTreeCtrl m_tree;
};

// The five top-level items are alpha, Beta, the twins Data and data, and gamma. Only the first two
// and the last are checked, because the twins' order relative to each other is not fixed.
TEST_F(FolderTree, RootListsItsFoldersWithoutCaseAndMarksThoseWithSubfolders)
{
    ASSERT_TRUE(m_tree.DisplayTree(m_root, false));
    ASSERT_EQ(m_tree.topLevelItemCount(), 5);
    QStringList tops;
    for (int i = 0; i < m_tree.topLevelItemCount(); ++i)
        tops << m_tree.topLevelItem(i)->text(0);
    EXPECT_EQ(tops.mid(0, 2), (QStringList{Path("alpha"), Path("Beta")}));
    EXPECT_EQ(tops.last(), Path("gamma"));

    EXPECT_TRUE(HasOnlyMarker(Top("alpha"))) << "not read until expanded";
    // Beta has no children at all, not even a marker, because it holds only a file and files are
    // not shown.
    EXPECT_EQ(Top("Beta")->childCount(), 0) << "files only: no expand button";
    EXPECT_TRUE(HasOnlyMarker(Top("gamma"))) << "a hidden subfolder counts";
    EXPECT_EQ(m_tree.GetFullPath(Top("alpha")), Path("alpha"));
    // A null item gives an empty path rather than a crash.
    EXPECT_EQ(m_tree.GetFullPath(nullptr), QString());
}

// Children show only their own name, while GetFullPath rebuilds the absolute path by joining the
// texts up to the top-level item.
TEST_F(FolderTree, ExpandingReadsTheDiskAndCollapsingEmpties)
{
    ASSERT_TRUE(m_tree.DisplayTree(m_root, false));
    QTreeWidgetItem* gamma = Top("gamma");
    gamma->setExpanded(true);
    EXPECT_THAT(Texts(gamma), ElementsAre(QStringLiteral(".hidden")));
    EXPECT_EQ(m_tree.GetFullPath(gamma->child(0)), Path("gamma/.hidden"));

    QTreeWidgetItem* alpha = Top("alpha");
    alpha->setExpanded(true);
    ASSERT_THAT(Texts(alpha), ElementsAre(QStringLiteral("sub")));
    // Expanding alpha reads one level only: sub gets its own marker instead of its real child
    // deeper.
    EXPECT_TRUE(HasOnlyMarker(alpha->child(0))) << "one level at a time";

    // Collapsing throws the read children away and puts the marker back. A folder created in the
    // meantime therefore shows up on the next expansion, sorted before "sub" without regard to
    // case.
    alpha->setExpanded(false);
    EXPECT_TRUE(HasOnlyMarker(alpha));
    ASSERT_TRUE(QDir().mkpath(Path("alpha/Added")));
    alpha->setExpanded(true);
    EXPECT_THAT(Texts(alpha), ElementsAre(QStringLiteral("Added"), QStringLiteral("sub")))
        << "a folder made while collapsed appears";
}

// With files shown, Beta's folders come first and its files after them, so inner precedes
// notes.txt.
TEST_F(FolderTree, ShowFilesListsFilesAfterFolders)
{
    ASSERT_TRUE(QDir().mkpath(Path("Beta/inner")));
    ASSERT_TRUE(m_tree.DisplayTree(m_root, true));
    QTreeWidgetItem* beta = Top("Beta");
    beta->setExpanded(true);
    EXPECT_THAT(Texts(beta), ElementsAre(QStringLiteral("inner"), QStringLiteral("notes.txt")));
}

// A file or a missing path makes DisplayTree return false, and the items from the earlier
// successful fill are gone as well.
TEST_F(FolderTree, RootThatIsNotAFolderGivesAnEmptyTree)
{
    ASSERT_TRUE(m_tree.DisplayTree(m_root, false));
    EXPECT_FALSE(m_tree.DisplayTree(Path("Beta/notes.txt"), false));
    EXPECT_FALSE(m_tree.DisplayTree(Path("missing"), false));
    EXPECT_EQ(m_tree.topLevelItemCount(), 0);
}

// An empty root shows the whole file system. The first top-level item is "/", and it is not read
// until expanded.
TEST_F(FolderTree, WholeFileSystemFromTheRootItem)
{
    ASSERT_TRUE(m_tree.DisplayTree(QString(), false));
    QTreeWidgetItem* root = m_tree.topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(m_tree.GetFullPath(root), QStringLiteral("/"));
    EXPECT_TRUE(HasOnlyMarker(root));

    // Open the temporary folder from the top, then walk back up its items.
    ASSERT_TRUE(m_tree.SetSelPath(Path("alpha/sub")));
    // SetSelPath made the found item current and expanded it, so sub's real child deeper is
    // listed.
    QTreeWidgetItem* sub = m_tree.currentItem();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(m_tree.GetFullPath(sub), Path("alpha/sub"));
    EXPECT_EQ(sub->text(0), QStringLiteral("sub"));
    EXPECT_TRUE(sub->isExpanded());
    EXPECT_THAT(Texts(sub), ElementsAre(QStringLiteral("deeper")));
    // Every ancestor up to the top-level item must have been expanded on the way down. The
    // top-level item reached is one of the top-level folders, and its text must begin the
    // temporary folder's path.
    const QTreeWidgetItem* top = sub;
    while (top->parent()) {
        EXPECT_TRUE(top->parent()->isExpanded());
        top = top->parent();
    }
    EXPECT_TRUE(m_root.startsWith(top->text(0))) << qPrintable(top->text(0));
}

// One SetSelPath case. ok is the expected return value, and on success the current item's full
// path must equal the path given.
struct SelRow {
    const char* name;
    const char* relative;  // under the temporary folder; nullptr for absolute
    const char* absolute;
    bool ok;
};

// Mixing the fixture with WithParamInterface gives a parameterised test the temporary tree from
// SetUp.
class FolderTreeSelPath : public FolderTree, public ::testing::WithParamInterface<SelRow> {};

TEST_P(FolderTreeSelPath, SelectsOnlyExistingFoldersUnderATopLevelItem)
{
    ASSERT_TRUE(m_tree.DisplayTree(m_root, false));
    const SelRow& row = GetParam();
    // The empty row gives an empty QString, and the relative row passes "alpha" unchanged, not
    // joined to the temporary folder.
    const QString path = row.relative ? Path(row.relative) : QString::fromUtf8(row.absolute);
    EXPECT_EQ(m_tree.SetSelPath(path), row.ok);
    if (row.ok) {
        ASSERT_NE(m_tree.currentItem(), nullptr);
        EXPECT_EQ(m_tree.GetFullPath(m_tree.currentItem()), path);
    } else {
        EXPECT_EQ(m_tree.currentItem(), nullptr);
    }
}

// The full path has to match exactly. The wrong case, a trailing slash, a missing folder, a file,
// an empty path and a relative path all fail with no current item.
INSTANTIATE_TEST_SUITE_P(
    Rows, FolderTreeSelPath,
    ::testing::Values(SelRow{"TopLevelItem", "Beta", nullptr, true},
                      SelRow{"TwoLevelsDown", "alpha/sub/deeper", nullptr, true},
                      SelRow{"HiddenFolder", "gamma/.hidden", nullptr, true},
                      // Folders that differ only in case are different folders here.
                      SelRow{"ExactCaseAmongTwins", "data", nullptr, true},
                      SelRow{"OtherCaseOfTwin", "Data", nullptr, true},
                      SelRow{"WrongCaseDoesNotExist", "ALPHA/sub", nullptr, false},
                      SelRow{"TrailingSlash", "alpha/sub/", nullptr, false},
                      SelRow{"Missing", "alpha/none", nullptr, false},
                      SelRow{"AFileIsNotAFolderItem", "Beta/notes.txt", nullptr, false},
                      SelRow{"Empty", nullptr, "", false},
                      SelRow{"RelativePath", nullptr, "alpha", false}),
    [](const auto& info) { return std::string(info.param.name); });

// With alpha as the root, the only top-level item is alpha/sub. A path outside it, or the root
// itself, is refused, and none of the top-level items gets expanded while trying.
TEST_F(FolderTree, PathUnderNoTopLevelItemExpandsNothing)
{
    ASSERT_TRUE(m_tree.DisplayTree(Path("alpha"), false));
    EXPECT_FALSE(m_tree.SetSelPath(Path("gamma/.hidden")));
    EXPECT_FALSE(m_tree.SetSelPath(QDir::rootPath()));
    for (int i = 0; i < m_tree.topLevelItemCount(); ++i)
        EXPECT_FALSE(m_tree.topLevelItem(i)->isExpanded());
}

// Opening a path re-reads every level it passes. So zeta, made under alpha after the first open,
// appears, and Also under sub can be found even though sub had been read before it existed.
TEST_F(FolderTree, OpeningAgainRereadsEveryLevel)
{
    ASSERT_TRUE(m_tree.DisplayTree(m_root, false));
    ASSERT_TRUE(m_tree.SetSelPath(Path("alpha/sub")));
    ASSERT_TRUE(QDir().mkpath(Path("alpha/zeta")));
    ASSERT_TRUE(QDir().mkpath(Path("alpha/sub/Also")));
    ASSERT_TRUE(m_tree.SetSelPath(Path("alpha/sub/Also")));
    EXPECT_THAT(Texts(Top("alpha")), ElementsAre(QStringLiteral("sub"), QStringLiteral("zeta")));
    EXPECT_EQ(m_tree.GetFullPath(m_tree.currentItem()), Path("alpha/sub/Also"));
}

// The file exists, but files are not items. SetSelPath returns false and sets no current item, yet
// alpha and sub stay expanded from the walk down.
TEST_F(FolderTree, PartNotInTheTreeLeavesTheLevelsOpenedOnTheWay)
{
    QFile file(Path("alpha/sub/readme.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(m_tree.DisplayTree(m_root, false));
    EXPECT_FALSE(m_tree.SetSelPath(Path("alpha/sub/readme.txt")));  // exists, but files are not listed
    QTreeWidgetItem* alpha = Top("alpha");
    EXPECT_TRUE(alpha->isExpanded());
    ASSERT_THAT(Texts(alpha), ElementsAre(QStringLiteral("sub")));
    EXPECT_TRUE(alpha->child(0)->isExpanded());
    EXPECT_EQ(m_tree.currentItem(), nullptr);
}

}  // namespace
