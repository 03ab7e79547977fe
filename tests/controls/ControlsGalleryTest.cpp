// One dialog holding one of each of the program's controls, each under a label
// with its class name, painted offscreen. With VELMORA_WRITE_DOCS_PICTURES=1
// the picture goes to docs/controls.png of the source tree; otherwise the test
// only checks that the dialog paints, so a normal run writes nothing there.
#include "controls/ColorRef.h"
#include "controls/ColourPicker.h"
#include "controls/EditAdjust.h"
#include "controls/EditUsability.h"
#include "controls/EnterEdit.h"
#include "controls/FolderTreeCtrl.h"
#include "controls/GradientProgressCtrl.h"
#include "controls/HoldButton.h"
#include "controls/HoldOffButton.h"
#include "controls/ImageButton.h"
#include "controls/ListInPlaceCombo.h"
#include "controls/ListInPlaceEdit.h"
#include "controls/MyListCtrl.h"
#include "controls/MySlider.h"
#include "controls/PercentProgressCtrl.h"
#include "controls/PictureStatic.h"
#include "controls/RegisterComboBox.h"
#include "controls/SplitterBar.h"
#include "controls/TipComboBox.h"
#include "controls/TipListBox.h"
#include "controls/UsabilityListCtrl.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gmock/gmock.h>

namespace {

// Columns of label-and-control cells in the gallery.
constexpr int kGalleryColumns = 3;

// Dialog whose constructor builds the whole gallery. Each control is created without a parent and,
// once Add puts it in a cell, belongs to that cell and so to the dialog.
class Gallery : public QDialog {
public:
    // scratchDir receives the bitmap shown by CPictureStatic, so it must still exist whenever the
    // dialog paints. The Add calls below fill cells in order: 20 controls at three per row fill
    // rows 0 to 5, and the last two go in row 6, columns 0 and 1.
    explicit Gallery(const QString& scratchDir)
    {
        setWindowTitle(QStringLiteral("Velmora controls"));
        m_grid = new QGridLayout(this);
        m_grid->setHorizontalSpacing(18);
        m_grid->setVerticalSpacing(10);
        // Equal stretch makes the three columns share spare width evenly instead of giving it all
        // to the widest cell.
        for (int column = 0; column < kGalleryColumns; ++column)
            m_grid->setColumnStretch(column, 1);

        // The two lists and the tree come first, so together they take row 0.
        AddMyListCtrl();
        AddUsabilityListCtrl();
        AddFolderTree();

        auto* edit = new CListInPlaceEdit;
        edit->setText(QStringLiteral("1500"));
        Add(QStringLiteral("CListInPlaceEdit"), edit);
        auto* combo = new CListInPlaceCombo;
        combo->addItems({QStringLiteral("0: Position mode"), QStringLiteral("1: Speed mode")});
        Add(QStringLiteral("CListInPlaceCombo"), combo);
        auto* adjust = new CEditAdjust;
        adjust->setText(QStringLiteral("12"));
        Add(QStringLiteral("CEditAdjust"), adjust);

        auto* registerCombo = new CRegisterComboBox;
        registerCombo->addItems({QStringLiteral("0: Internal"), QStringLiteral("1: External pulse")});
        Add(QStringLiteral("CRegisterComboBox"), registerCombo);
        auto* usabilityEdit = new CEditUsability(QStringLiteral("H0800"), 0x0800, 0, 30000, 1);
        usabilityEdit->setText(QStringLiteral("400"));
        Add(QStringLiteral("CEditUsability"), usabilityEdit);
        auto* enter = new CEnterEdit;
        enter->setText(QStringLiteral("Enter ends"));
        Add(QStringLiteral("CEnterEdit"), enter);

        auto* gradient = new CGradientProgressCtrl;
        // The range is set before the position inside it. The minimum size leaves room for cells
        // inside the margin the bar keeps, which BarRect in the drawing test shows.
        gradient->SetRange(0, 30);
        gradient->SetPos(19);
        gradient->setMinimumSize(240, 30);
        Add(QStringLiteral("CGradientProgressCtrl"), gradient);
        auto* percent = new CPercentProgressCtrl;
        percent->setRange(0, 200);
        percent->setValue(84);
        Add(QStringLiteral("CPercentProgressCtrl"), percent);
        auto* slider = new CMySlider;
        slider->SetMaxValue(100);
        // The maximum is set before the minimum and the current value last, giving an axis from
        // -100 to 100 with the marker at 35.
        slider->SetMinValue(-100);
        slider->SetCurValue(35);
        slider->setMinimumSize(240, 70);
        Add(QStringLiteral("CMySlider"), slider);

        auto* tipCombo = new CTipComboBox;
        tipCombo->addItems({QStringLiteral("A choice far too long to fit the box it sits in"),
                            QStringLiteral("Short")});
        // Capping the width at 200 pixels keeps the box narrower than its long first item.
        tipCombo->setMaximumWidth(200);
        Add(QStringLiteral("CTipComboBox"), tipCombo);
        auto* tipList = new CTipListBox;
        // The model has tipList as its parent, so it is deleted with the list.
        tipList->setModel(new QStringListModel({QStringLiteral("Speed loop gain"),
                                                QStringLiteral("Position loop gain"),
                                                QStringLiteral("An item wider than the list shows a tip")},
                                               tipList));
        tipList->setMaximumHeight(70);
        Add(QStringLiteral("CTipListBox"), tipList);
        Add(QStringLiteral("CSplitterBar"), SplitterBetweenPanes());

        auto* holdOff = new CHoldOffButton(QStringLiteral("Apply"));
        Add(QStringLiteral("CHoldOffButton"), holdOff);
        auto* image = new CImageButton;
        image->SetIcons(217, 218);
        image->setText(QStringLiteral("Simulate"));
        image->SetFlat(false);
        image->setMinimumHeight(40);
        Add(QStringLiteral("CImageButton"), image);
        auto* hold = new CHoldButton;
        hold->SetIcons(405);
        hold->setText(QStringLiteral("Forward"));
        hold->SetFlat(false);
        hold->setMinimumHeight(40);
        Add(QStringLiteral("CHoldButton"), hold);

        auto* picker = new CColourPicker;
        picker->SetColour(MakeColorRef(0, 0, 255));
        picker->setText(QStringLiteral("颜色"));
        picker->SetTextColour(MakeColorRef(255, 255, 255));
        picker->setMaximumWidth(120);
        Add(QStringLiteral("CColourPicker"), picker);
        auto* picture = new CPictureStatic;
        // The bitmap is written into scratchDir before the control shows it, and the fixed size
        // matches the 160 by 70 picture WritePicture draws.
        picture->SetImagePath(WritePicture(scratchDir));
        picture->setFixedSize(160, 70);
        Add(QStringLiteral("CPictureStatic"), picture);
    }

private:
    // Puts a bold label with the class name above the control in one cell, and puts the cell at
    // row m_nCount / 3, column m_nCount % 3. For example, the fifth control (m_nCount 4) lands in
    // row 1, column 1. The trailing stretch keeps label and control at the top when a taller cell
    // sets the row's height.
    void Add(const QString& name, QWidget* control)
    {
        auto* cell = new QWidget;
        auto* column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(3);
        auto* label = new QLabel(name);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        column->addWidget(label);
        column->addWidget(control);
        column->addStretch(1);
        m_grid->addWidget(cell, m_nCount / kGalleryColumns, m_nCount % kGalleryColumns);
        ++m_nCount;
    }

    // InsertItem leaves each row's column 0 empty, and SetItemText fills columns 1 to 3 from the
    // three lists. Those lists are indexed together by row, so they must be equal in length.
    // SetCheck then marks the second row.
    void AddMyListCtrl()
    {
        auto* list = new CMyListCtrl;
        list->InsertColumn(0, QStringLiteral(""), Qt::AlignLeft, 24);
        list->InsertColumn(1, QStringLiteral("Code"), Qt::AlignLeft, 60);
        list->InsertColumn(2, QStringLiteral("Name"), Qt::AlignLeft, 140);
        list->InsertColumn(3, QStringLiteral("Value"), Qt::AlignLeft, 60);
        const QStringList codes = {QStringLiteral("H0000"), QStringLiteral("H0200"), QStringLiteral("H0815")};
        const QStringList names = {QStringLiteral("Motor model"), QStringLiteral("Control mode"),
                                   QStringLiteral("Inertia ratio")};
        const QStringList values = {QStringLiteral("14000"), QStringLiteral("1"), QStringLiteral("300")};
        for (int row = 0; row < codes.size(); ++row) {
            list->InsertItem(row, QString());
            list->SetItemText(row, 1, codes[row]);
            list->SetItemText(row, 2, names[row]);
            list->SetItemText(row, 3, values[row]);
        }
        list->SetCheck(1, true);
        list->verticalHeader()->hide();
        list->setMinimumSize(300, 130);
        Add(QStringLiteral("CMyListCtrl"), list);
    }

    // Same layout as the other list, but each row comes from a single AddRow call.
    void AddUsabilityListCtrl()
    {
        auto* list = new CUsabilityListCtrl;
        list->InsertColumn(0, QStringLiteral("Name"), Qt::AlignLeft, 110);
        list->InsertColumn(1, QStringLiteral("Value"), Qt::AlignLeft, 55);
        list->InsertColumn(2, QStringLiteral("Range"), Qt::AlignLeft, 80);
        list->InsertColumn(3, QStringLiteral("Unit"), Qt::AlignLeft, 45);
        list->AddRow(QStringLiteral("Speed gain"), 400, 0x0800, 10, 20000, QStringLiteral("0.1Hz"), 1);
        list->AddRow(QStringLiteral("Position gain"), 480, 0x0801, 0, 20000, QStringLiteral("0.1Hz"), 1);
        list->AddRow(QStringLiteral("Pulses per turn"), 10000, 0x0500, 0, 1048576, QString(), 2);
        list->verticalHeader()->hide();
        list->setMinimumSize(300, 130);
        Add(QStringLiteral("CUsabilityListCtrl"), list);
    }

    void AddFolderTree()
    {
        auto* tree = new CFolderTreeCtrl;
        tree->DisplayTree(QString(), false);
        tree->SetSelPath(QStringLiteral("/usr"));
        tree->setMinimumSize(240, 130);
        Add(QStringLiteral("CFolderTreeCtrl"), tree);
    }

    // Two panes with the bar between them, as the parameter editor has.
    static QWidget* SplitterBetweenPanes()
    {
        // The host has no layout, so the panes are placed by hand. The left pane runs from x 0 to
        // 80, the right from 84 to the host's edge at 220, and the bar is created at x 80,
        // CSplitterBar::kThickness wide and the full 60 high.
        auto* host = new QWidget;
        host->setFixedSize(220, 60);
        auto* left = new QLabel(QStringLiteral("Groups"), host);
        left->setFrameShape(QFrame::Box);
        left->setAlignment(Qt::AlignCenter);
        left->setGeometry(0, 0, 80, 60);
        auto* right = new QLabel(QStringLiteral("Parameters"), host);
        right->setFrameShape(QFrame::Box);
        right->setAlignment(Qt::AlignCenter);
        right->setGeometry(84, 0, 136, 60);
        auto* bar = new CSplitterBar;
        bar->Create(QRect(80, 0, CSplitterBar::kThickness, 60), host, 1200);
        return host;
    }

    // A small picture file for the picture static, which reads its file at every paint.
    static QString WritePicture(const QString& dir)
    {
        // The image matches the control's 160 by 70 size. The painter is ended before save, so all
        // drawing is in the image when it is written.
        QImage image(160, 70, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 160, 70);
        gradient.setColorAt(0, QColor(30, 80, 160));
        gradient.setColorAt(1, QColor(150, 210, 240));
        painter.fillRect(image.rect(), gradient);
        painter.setPen(Qt::white);
        painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("picture.bmp"));
        painter.end();
        const QString path = dir + QStringLiteral("/picture.bmp");
        image.save(path, "BMP");
        return path;
    }

    // Created with the dialog as its parent, so it is the dialog's layout. Add fills it.
    QGridLayout* m_grid = nullptr;
    // Cells added so far, which is also the index of the next free slot.
    int m_nCount = 0;
};

TEST(ControlsGallery, PaintsEveryControlAndWritesThePictureOnRequest)
{
    // The scratch directory lives until the test ends, after the grab, so the picture file exists
    // while the dialog paints.
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    Gallery gallery(scratch.path());
    gallery.show();
    // Lets the events pending from show run before grab.
    QCoreApplication::processEvents();
    const QPixmap picture = gallery.grab();
    ASSERT_FALSE(picture.isNull());
    // These bounds only check that the seven rows of cells took room; they do not pin exact sizes.
    EXPECT_GT(picture.width(), 600);
    EXPECT_GT(picture.height(), 400);

    // Any value other than exactly "1", an unset variable included, ends the test here without
    // touching the source tree.
    if (qEnvironmentVariable("VELMORA_WRITE_DOCS_PICTURES") != QStringLiteral("1"))
        return;
    const QString source = qEnvironmentVariable("VELMORA_SOURCE_DIR");
    ASSERT_FALSE(source.isEmpty()) << "VELMORA_SOURCE_DIR names the source tree to write docs/ into";
    // mkpath also succeeds when docs already exists, so a later run overwrites controls.png.
    ASSERT_TRUE(QDir().mkpath(source + QStringLiteral("/docs")));
    EXPECT_TRUE(picture.save(source + QStringLiteral("/docs/controls.png"), "PNG"));
}

}  // namespace
