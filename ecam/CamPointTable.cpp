/*
 * Holds the point table's logic without any widget: cell texts, which cells are editable, the
 * numbers a cell accepts, and CommitCell, which checks a typed text and turns it into one
 * CCamCurve call. Each call identifies the point by its current master position. CommitCell reads
 * the cam's points afresh every time, so a row index refers to the cam's present order.
 */
#include "ecam/CamPointTable.h"

#include "ecam/engine/CamDriveTable.h"
#include "shell/core/LangText.h"
#include "shell/core/TextNumber.h"

namespace campoints {

QString LinearText()
{
    return GetLangString(QStringLiteral("IDS_CamPointTable_1"));
}

QString PolyText()
{
    return GetLangString(QStringLiteral("IDS_CamPointTable_2"));
}

QString CellText(const CamKeyPoint& point, int column)
{
    switch (column) {
    case kMaster: return QString::asprintf("%.3f", point.x);
    case kSlave: return QString::asprintf("%.3f", point.y);
    case kVelocity: return QString::asprintf("%.2f", point.slope);
    // Every type other than kCamLinear shows the Poly text.
    case kType: return point.type != kCamLinear ? PolyText() : LinearText();
    default: return QString();
    }
}

bool IsEditable(int row, int column, int rowCount)
{
    // This bounds check also protects the neighbour indexing in CellRange.
    if (row < 0 || row >= rowCount || column < 0 || column >= kColumnCount)
        return false;
    if (row == 0 && (column == kMaster || column == kSlave))
        return false;
    if (row == rowCount - 1 && (column == kMaster || column == kType))
        return false;
    return true;
}

bool CellRange(const std::vector<CamKeyPoint>& points, int row, int column, double* low, double* high)
{
    if (!IsEditable(row, column, int(points.size())))
        return false;
    switch (column) {
    // IsEditable has already excluded the first and last rows for this column, so rows row - 1 and
    // row + 1 both exist.
    case kMaster:
        *low = points[size_t(row - 1)].x;
        *high = points[size_t(row + 1)].x;
        return true;
    case kSlave: camtable::FieldRange(camtable::ConversionError::Field::Slave, low, high); return true;
    case kVelocity: camtable::FieldRange(camtable::ConversionError::Field::Velocity, low, high); return true;
    default: return false;
    }
}

Commit CommitCell(CCamCurve& cam, int row, int column, const QString& text)
{
    // The points are copied before the edits below change the cam.
    const std::vector<CamKeyPoint> points = cam.Points();
    const int count = int(points.size());
    if (!IsEditable(row, column, count))
        return Commit::NoEditor;
    const CamKeyPoint& p = points[size_t(row)];
    if (column == kType) {
        // Any text other than LinearText, including an empty one, makes the segment quintic.
        cam.SetType(p.x, text == LinearText() ? kCamLinear : kCamQuintic);
        return Commit::Applied;
    }
    double low = 0.0, high = 0.0, value = 0.0;
    // The return value is not checked: every number column that passes IsEditable gets both ends
    // set here.
    CellRange(points, row, column, &low, &high);
    const bool number = textnum::ParseDouble(text, &value);
    switch (column) {
    case kMaster:
        // The bounds are exclusive: with neighbours at 10 and 20, the value 10.5 passes while 10
        // and 20 are refused. The negated test also refuses NaN.
        if (!number || !(low < value && value < high))
            return Commit::Refused;
        return cam.MovePoint(p.x, value, p.y) ? Commit::Applied : Commit::Refused;
    case kSlave:
        if (!number || !(low <= value && value <= high))
            return Commit::OutOfRange;
        // The master position is passed twice, so the point moves only vertically.
        return cam.MovePoint(p.x, p.x, value) ? Commit::Applied : Commit::OutOfRange;
    case kVelocity:
        if (!number || !(low <= value && value <= high))
            return Commit::OutOfRange;
        return cam.SetSlope(p.x, value) ? Commit::Applied : Commit::OutOfRange;
    default: return Commit::NoEditor;
    }
}

}  // namespace campoints
