// Draws the machine pictures of the flying-shear and chasing-shear designers:
// 600 x 370 pixels each, with the boxes that the designers make clickable and
// the box under their line-speed edit exactly where the views expect them.
//
//     velmora-machinepictures <folder>   writes 205, 226, 274 (flying shear) and 213, 227, 275 (chasing shear)
#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cmath>

namespace {

// Every picture is made at this size. The hint line sits 22 px above the bottom through kHeight,
// but all parts and boxes are placed at fixed pixels, so changing the size moves none of them.
constexpr int kWidth = 600;
constexpr int kHeight = 370;

// One language's label strings, with the font family to draw them in. The tables below fill it by
// position, so a new field must go into each table at the same place.
struct Texts {
    const char* font;
    const char* order;
    const char* wheel;
    const char* mark;
    const char* cutter;
    const char* machine;
    const char* speed;
    const char* flyingTitle;
    const char* chasingTitle;
    const char* material;
    const char* hint;
    const char* stroke;
    const char* motor;
    const char* drive;
};

// Each table is paired with picture ids in main, so one drawing routine serves all three
// languages.
const Texts kEnglish{"DejaVu Sans", "Order settings", "Measuring wheel", "Colour mark", "Cutter", "Machine",
                     "Simulation speed", "Flying shear (rotary knife)", "Chasing shear", "Material",
                     "Click a blue box to edit its settings.", "Stroke", "Servo motor", "Servo drive"};
const Texts kChineseS{"Noto Sans CJK SC", "订单设置", "测长轮", "色标", "刀辊", "机械设置", "仿真线速度",
                      "飞剪（旋切）", "追剪", "材料", "单击蓝色方框可编辑其设置。", "行程", "伺服电机", "伺服驱动器"};
const Texts kChineseT{"Noto Sans CJK TC", "訂單設定", "測長輪", "色標", "刀輥", "機械設定", "模擬線速度",
                      "飛剪（旋切）", "追剪", "材料", "按一下藍色方框可編輯其設定。", "行程", "伺服馬達", "伺服驅動器"};

// kBoxFill and kBoxEdge mark the clickable boxes (the blue boxes the hint speaks of); the leaders
// use the edge colour too, so each line matches its box.
const QColor kInk(40, 52, 70);
const QColor kBoxFill(214, 232, 250);
const QColor kBoxEdge(30, 90, 170);
const QColor kSteel(150, 160, 172);
const QColor kSteelDark(95, 105, 118);
const QColor kSheet(222, 190, 120);
const QColor kSheetEdge(160, 120, 50);

QFont Font(const Texts& t, double points, bool bold = false)
{
    QFont font(QString::fromUtf8(t.font));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// The tables hold UTF-8 literals, so they are decoded as UTF-8 and the Chinese labels do not
// depend on the locale.
QString Text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// A clickable box: (left, top) to (right, bottom), right and bottom outside.
void Box(QPainter& p, const Texts& t, int left, int top, int right, int bottom, const char* label)
{
    // Right and bottom lie outside the box, so the rectangle is moved in half a pixel and shrunk
    // by one. For box 11..107 this gives x 11.5 with width 95, so the outline ends at 106.5, on
    // the last pixel inside.
    const QRectF r(left + 0.5, top + 0.5, right - left - 1, bottom - top - 1);
    p.setPen(QPen(kBoxEdge, 1.2));
    p.setBrush(kBoxFill);
    p.drawRoundedRect(r, 4, 4);
    p.setPen(kBoxEdge.darker(130));
    QFont font = Font(t, 8.5, true);
    const QString text = Text(label);
    // Shrinks the bold label by 0.25 pt until it fits the width less 6 px, stopping at 6 pt. In a
    // 96 px box the text must measure at most 90 px.
    while (QFontMetrics(font).horizontalAdvance(text) > right - left - 6 && font.pointSizeF() > 6)
        font.setPointSizeF(font.pointSizeF() - 0.25);
    p.setFont(font);
    p.drawText(r, Qt::AlignCenter, text);
}

// The white box under the line-speed edit, its name before it and its unit after it.
void SpeedBox(QPainter& p, const Texts& t, int left, int top, int right, int bottom)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(Qt::white);
    // The border is centred half a pixel outside each given edge, so the whole area from left to
    // right and top to bottom stays white for the edit drawn over it.
    p.drawRect(QRectF(left - 0.5, top - 0.5, right - left + 1, bottom - top + 1));
    p.setFont(Font(t, 8.5));
    // The name is right-aligned in a 144 px strip ending 6 px before the box; for the flying
    // shear's box at 394 that strip is 244..388. The unit follows after a 5 px gap.
    p.drawText(QRect(left - 150, top, 144, bottom - top), Qt::AlignRight | Qt::AlignVCenter, Text(t.speed));
    p.drawText(QRect(right + 5, top, 60, bottom - top), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("m/min"));
}

void Leader(QPainter& p, QPointF from, QPointF to)
{
    p.setPen(QPen(kBoxEdge, 1, Qt::DashLine));
    p.drawLine(from, to);
}

// Puts the title top left and the hint along the bottom. ChasingShear does not call this; it
// places both itself.
void Title(QPainter& p, const Texts& t, const char* title)
{
    p.setPen(kInk);
    p.setFont(Font(t, 11, true));
    p.drawText(QRect(10, 6, 380, 24), Qt::AlignLeft | Qt::AlignVCenter, Text(title));
    p.setFont(Font(t, 8));
    p.setPen(kInk.lighter(160));
    p.drawText(QRect(10, kHeight - 22, 580, 18), Qt::AlignLeft | Qt::AlignVCenter, Text(t.hint));
}

// The running material from x0 to x1 at its top y, with direction arrows.
void Sheet(QPainter& p, const Texts& t, double x0, double x1, double y, double thickness)
{
    p.setPen(QPen(kSheetEdge, 1));
    p.setBrush(kSheet);
    p.drawRect(QRectF(x0, y, x1 - x0, thickness));
    p.setPen(QPen(kSheetEdge.darker(120), 1.5));
    // One arrow every 120 px, starting 30 px in and kept 20 px from the end. The 0..420 sheet gets
    // arrows at 30, 150, 270 and 390; each 52 px cut sheet gets one.
    for (double x = x0 + 30; x < x1 - 20; x += 120) {
        p.drawLine(QPointF(x, y - 8), QPointF(x + 22, y - 8));
        p.drawLine(QPointF(x + 22, y - 8), QPointF(x + 16, y - 12));
        p.drawLine(QPointF(x + 22, y - 8), QPointF(x + 16, y - 4));
    }
    Q_UNUSED(t);
}

void Roll(QPainter& p, QPointF centre, double radius, const QColor& colour)
{
    // Placing the gradient's centre a third of the radius up and to the left lights the roll from
    // the top left; the small dark disc is the axle.
    QRadialGradient shade(centre - QPointF(radius / 3, radius / 3), radius * 1.4);
    shade.setColorAt(0, colour.lighter(150));
    shade.setColorAt(1, colour.darker(120));
    p.setPen(QPen(kSteelDark, 1.2));
    p.setBrush(shade);
    p.drawEllipse(centre, radius, radius);
    p.setBrush(kSteelDark);
    p.drawEllipse(centre, 4, 4);
}

void Motor(QPainter& p, const Texts& t, QRectF body, bool labelAbove)
{
    // Dark, light, dark from top to bottom makes the body look round; the vertical lines every 6
    // px are its fins.
    QLinearGradient shade(body.topLeft(), body.bottomLeft());
    shade.setColorAt(0, QColor(120, 130, 145));
    shade.setColorAt(0.5, QColor(185, 192, 202));
    shade.setColorAt(1, QColor(100, 110, 125));
    p.setPen(QPen(kSteelDark, 1));
    p.setBrush(shade);
    p.drawRoundedRect(body, 3, 3);
    for (double x = body.left() + 6; x < body.right() - 4; x += 6)
        p.drawLine(QPointF(x, body.top() + 3), QPointF(x, body.bottom() - 3));
    p.setPen(kInk);
    p.setFont(Font(t, 7.5));
    // The label is 30 px wider than the body on each side, so a narrow motor can still carry the
    // longer names.
    const QRectF label = labelAbove ? QRectF(body.left() - 30, body.top() - 18, body.width() + 60, 16)
                                    : QRectF(body.left() - 30, body.bottom() + 2, body.width() + 60, 16);
    p.drawText(label, Qt::AlignCenter, Text(t.motor));
}

QImage FlyingShear(const Texts& t)
{
    // RGB32 has no alpha, so the white fill is the background the PNG is saved with.
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    Title(p, t, t.flyingTitle);

    // The material runs left to right between the feed rolls, past the mark
    // sensor, and through the rotary knife, leaving cut sheets.
    const double sheetTop = 168, sheetThick = 12;
    // The sheet stops at 420, before the knife at 450, and carries on as two 52 px cut pieces,
    // leaving gaps between the sheets.
    Sheet(p, t, 0, 420, sheetTop, sheetThick);
    for (double x : {480.0, 545.0})
        Sheet(p, t, x, x + 52, sheetTop, sheetThick);
    p.setPen(kInk);
    p.setFont(Font(t, 8));
    p.drawText(QRectF(120, 146, 120, 14), Qt::AlignLeft, Text(t.material));
    // Colour marks printed on the material.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 30));
    for (double x : {150.0, 330.0, 500.0})
        p.drawRect(QRectF(x, sheetTop + 1, 5, sheetThick - 2));

    // Measuring wheel under the material, with its encoder.
    Roll(p, QPointF(59, sheetTop + sheetThick + 22), 22, kSteel);
    p.setPen(QPen(kSteelDark, 1));
    p.setBrush(QColor(60, 70, 85));
    p.drawRect(QRectF(84, sheetTop + sheetThick + 14, 14, 16));
    Leader(p, QPointF(59, 240), QPointF(59, sheetTop + sheetThick + 44));
    Box(p, t, 11, 240, 107, 264, t.wheel);

    // Colour-mark sensor over the material, its light on the marks.
    p.setPen(QPen(kSteelDark, 1));
    p.setBrush(QColor(70, 80, 95));
    p.drawRoundedRect(QRectF(300, 106, 24, 30), 3, 3);
    p.setPen(QPen(QColor(230, 60, 60), 2));
    // The beam runs from the sensor's bottom at 136 to just above the sheet top at 168.
    p.drawLine(QPointF(312, 136), QPointF(312, sheetTop - 1));
    Leader(p, QPointF(311, 241), QPointF(311, sheetTop + sheetThick + 2));
    Box(p, t, 263, 241, 359, 265, t.mark);

    // Rotary knife: the knife roll over the material, the anvil roll under it.
    const QPointF knife(450, sheetTop - 44);
    // With radius 42 the knife roll ends at 166 and the anvil begins at 182, so the 168..180 sheet
    // passes between them with 2 px on each side.
    const QPointF anvil(450, sheetTop + sheetThick + 44);
    Roll(p, anvil, 42, kSteel);
    Roll(p, knife, 42, kSteel);
    p.setPen(QPen(QColor(40, 40, 40), 3));
    // Qt's y grows downwards, so 90° points at the sheet and 270° away from it. Each blade runs
    // from radius 38 to 48, standing 6 px out of the roll; the lower one reaches y 172, into the
    // sheet.
    for (double angle : {90.0, 270.0}) {  // two knives
        const double a = angle * M_PI / 180.0;
        const QPointF tip = knife + QPointF(std::cos(a) * 48, std::sin(a) * 48);
        p.drawLine(knife + QPointF(std::cos(a) * 38, std::sin(a) * 38), tip);
    }
    // Its servo motor behind the knife roll, and the drive.
    p.setPen(QPen(kSteelDark, 3));
    // The shaft runs from the knife roll's centre to the motor body, which is centred on the same
    // height.
    p.drawLine(knife, QPointF(530, knife.y()));
    Motor(p, t, QRectF(530, knife.y() - 16, 56, 32), true);
    Leader(p, QPointF(539, 213), QPointF(495, anvil.y()));
    Box(p, t, 492, 213, 587, 237, t.cutter);

    // The boxes come after the parts and leaders, so nothing is drawn over them.
    Box(p, t, 51, 42, 148, 66, t.order);
    SpeedBox(p, t, 394, 46, 472, 69);
    return image;
}

QImage ChasingShear(const Texts& t)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(kInk);
    p.setFont(Font(t, 11, true));
    // The title sits at the right, above the carriage. The hint strip is 290 px wide and ends at x
    // 300, so it stays clear of the machine box, which starts at 308.
    p.drawText(QRect(330, 76, 260, 22), Qt::AlignLeft | Qt::AlignVCenter, Text(t.chasingTitle));
    p.setFont(Font(t, 8));
    p.setPen(kInk.lighter(160));
    p.drawText(QRect(10, kHeight - 22, 290, 18), Qt::AlignLeft | Qt::AlignVCenter, Text(t.hint));

    const double sheetTop = 170, sheetThick = 12;
    // The whole width is uncut material: the cut happens at the carriage.
    Sheet(p, t, 0, 600, sheetTop, sheetThick);
    p.setPen(kInk);
    p.setFont(Font(t, 8));
    p.drawText(QRectF(130, sheetTop + sheetThick + 4, 120, 14), Qt::AlignLeft, Text(t.material));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 30));
    for (double x : {250.0, 470.0})
        p.drawRect(QRectF(x, sheetTop + 1, 5, sheetThick - 2));

    // Measuring wheel riding on the material.
    Roll(p, QPointF(67, sheetTop - 20), 20, kSteel);
    Leader(p, QPointF(67, 112), QPointF(67, sheetTop - 40));
    Box(p, t, 18, 88, 116, 112, t.wheel);

    // Colour-mark sensor.
    p.setPen(QPen(kSteelDark, 1));
    p.setBrush(QColor(70, 80, 95));
    p.drawRoundedRect(QRectF(248, 148, 22, 16), 3, 3);
    p.setPen(QPen(QColor(230, 60, 60), 2));
    p.drawLine(QPointF(259, 164), QPointF(259, sheetTop - 1));
    // This short leader spans only the gap from the box's bottom at 145 to the sensor's top at
    // 148.
    Leader(p, QPointF(260, 145), QPointF(259, 148));
    Box(p, t, 212, 122, 309, 145, t.mark);

    // The carriage on its rail under the material, driven by a ball screw.
    const double railY = 262;
    p.setPen(QPen(kSteelDark, 1));
    p.setBrush(kSteel);
    p.drawRect(QRectF(330, railY, 210, 8));
    p.setPen(QPen(kSteelDark, 2, Qt::DotLine));
    p.drawLine(QPointF(330, railY + 16), QPointF(540, railY + 16));
    Motor(p, t, QRectF(542, railY + 2, 50, 28), false);
    QLinearGradient carriageShade(QPointF(0, 200), QPointF(0, railY));
    carriageShade.setColorAt(0, QColor(120, 160, 205));
    carriageShade.setColorAt(1, QColor(70, 110, 160));
    p.setPen(QPen(QColor(40, 70, 110), 1.2));
    p.setBrush(carriageShade);
    // The carriage runs from 8 px under the sheet (y 190) down to the rail at 262, giving a height
    // of 72.
    p.drawRect(QRectF(390, sheetTop + sheetThick + 8, 90, railY - sheetTop - sheetThick - 8));
    // The cutter: a blade that drops through the material while the carriage runs with it.
    p.setBrush(QColor(60, 60, 65));
    p.drawRect(QRectF(398, sheetTop - 56, 74, 14));
    p.drawRect(QRectF(403, sheetTop - 42, 6, 36));
    p.drawRect(QRectF(461, sheetTop - 42, 6, 36));
    QPainterPath blade;
    blade.moveTo(412, sheetTop - 30);
    blade.lineTo(458, sheetTop - 30);
    blade.lineTo(458, sheetTop - 6);
    // The blade's lower edge slopes from y 156 at the left to 164 at the right, so it meets the
    // material at one end first.
    blade.lineTo(412, sheetTop - 14);
    blade.closeSubpath();
    p.setBrush(QColor(200, 205, 210));
    p.drawPath(blade);
    p.setPen(QPen(QColor(60, 60, 65), 2));
    // These posts run from the blade holder down through the sheet into the carriage, showing that
    // the cutter rides with it.
    p.drawLine(QPointF(405, sheetTop - 6), QPointF(405, sheetTop + sheetThick + 8));
    p.drawLine(QPointF(465, sheetTop - 6), QPointF(465, sheetTop + sheetThick + 8));

    // The stroke: how far the carriage may travel.
    p.setPen(QPen(kInk, 1));
    const double strokeY = 305;
    p.drawLine(QPointF(340, strokeY), QPointF(530, strokeY));
    for (double x : {340.0, 530.0}) {
        p.drawLine(QPointF(x, strokeY - 5), QPointF(x, strokeY + 5));
    }
    // The heads point outward at both ticks, making a double arrow over the carriage's travel.
    p.drawLine(QPointF(530, strokeY), QPointF(523, strokeY - 4));
    p.drawLine(QPointF(530, strokeY), QPointF(523, strokeY + 4));
    p.drawLine(QPointF(340, strokeY), QPointF(347, strokeY - 4));
    p.drawLine(QPointF(340, strokeY), QPointF(347, strokeY + 4));
    p.setFont(Font(t, 8));
    p.drawText(QRectF(400, strokeY - 18, 70, 14), Qt::AlignCenter, Text(t.stroke));
    // The leader joins the machine box to the rail's middle height.
    Leader(p, QPointF(357, 321), QPointF(400, railY + 8));
    Box(p, t, 308, 321, 406, 345, t.machine);

    Box(p, t, 89, 26, 187, 49, t.order);
    SpeedBox(p, t, 433, 27, 512, 48);
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    // This must be set before the application object exists, so that no display is needed. A
    // QGuiApplication is still needed for fonts and text drawing.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: velmora-machinepictures <folder>\n";
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const struct {
        int id;
        bool flying;
        const Texts* texts;
    } pictures[] = {{205, true, &kChineseS}, {226, true, &kChineseT}, {274, true, &kEnglish},
                    {213, false, &kChineseS}, {227, false, &kChineseT}, {275, false, &kEnglish}};
    for (const auto& picture : pictures) {
        const QImage image = picture.flying ? FlyingShear(*picture.texts) : ChasingShear(*picture.texts);
        // Each picture is saved as <id>.png. The folder is not created. On the first failed save
        // the program returns 1, and the files written before it remain.
        const QString path = folder.filePath(QStringLiteral("%1.png").arg(picture.id));
        if (!image.save(path, "PNG")) {
            err << "cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
