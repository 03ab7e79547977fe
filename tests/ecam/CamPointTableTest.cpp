// The point table's rules: which cells open an editor, what a typed cell does
// to the cam, and the PUU checks of the designer's four edits.
#include "ecam/CamPointTable.h"
#include "ecam/PuuSettings.h"
#include "tests/support/LanguageScope.h"
#include "tests/support/ProgramFolder.h"

#include <gmock/gmock.h>

namespace {

using campoints::Commit;

CCamCurve ThreePointCam()
{
    CCamCurve cam;
    cam.SetPoints({{0, 0, 0, kCamQuintic}, {333.3333333, 50.123456, 0, kCamQuintic}, {1000, 0, 0, kCamQuintic}});
    return cam;
}

// The numbers as they stand; the type in the interface language.
TEST(CamPointTable, CellTexts)
{
    const CamKeyPoint p{12.34567, -3.5, -1.234, kCamLinear};
    EXPECT_EQ(campoints::CellText(p, campoints::kMaster), QStringLiteral("12.346"));
    EXPECT_EQ(campoints::CellText(p, campoints::kSlave), QStringLiteral("-3.500"));
    EXPECT_EQ(campoints::CellText(p, campoints::kVelocity), QStringLiteral("-1.23"));
    const ProgramFolder folder;
    const struct {
        const char* language;
        const char* linear;
        const char* poly;
    } languages[] = {{"EnglishUS", "Linear", "Poly"}, {"ChineseS", "线性", "多项式"}, {"ChineseT", "線性", "多項式"}};
    for (const auto& l : languages) {
        const LanguageScope scope(folder, QString::fromLatin1(l.language));
        EXPECT_EQ(campoints::CellText(p, campoints::kType), QString::fromUtf8(l.linear)) << l.language;
        EXPECT_EQ(campoints::CellText({0, 0, 0, 7}, campoints::kType), QString::fromUtf8(l.poly)) << l.language;
        // A choice of the drop-down, in that language, sets its type.
        CCamCurve cam = ThreePointCam();
        EXPECT_EQ(campoints::CommitCell(cam, 1, campoints::kType, campoints::LinearText()), Commit::Applied);
        EXPECT_EQ(cam.Points()[1].type, kCamLinear) << l.language;
    }
}

TEST(CamPointTable, EditableCells)
{
    // rows: first, inner, last of three; columns master, slave, velocity, type
    const bool expected[3][4] = {{false, false, true, true}, {true, true, true, true}, {false, true, true, false}};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(campoints::IsEditable(row, column, 3), expected[row][column]) << row << "," << column;
    EXPECT_FALSE(campoints::IsEditable(3, 2, 3));
    EXPECT_FALSE(campoints::IsEditable(0, 4, 3));
}

TEST(CamPointTable, MasterPositionOnlyStrictlyBetweenTheNeighbours)
{
    for (const char* text : {"0", "1000", "-5", "1200", "abc", "400.5x", "4OO", "", "nan", "1e400"}) {
        CCamCurve cam = ThreePointCam();
        const auto before = cam.Points();
        EXPECT_EQ(campoints::CommitCell(cam, 1, campoints::kMaster, QString::fromLatin1(text)), Commit::Refused) << text;
        EXPECT_EQ(cam.Points(), before) << text;
    }
    CCamCurve cam = ThreePointCam();
    EXPECT_EQ(campoints::CommitCell(cam, 1, campoints::kMaster, QStringLiteral("400.5")), Commit::Applied);
    EXPECT_EQ(cam.Points()[1].x, 400.5);
    EXPECT_EQ(cam.Points()[1].y, 50.123456);  // the slave position keeps its full precision
    double low = 0, high = 0;
    ASSERT_TRUE(campoints::CellRange(cam.Points(), 1, campoints::kMaster, &low, &high));
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 1000);
}

// Points a thousandth apart: the row's own point moves, not a neighbour that
// also lies within 0.001 of it.
TEST(CamPointTable, AMasterPositionMovesTheRowsOwnPoint)
{
    CCamCurve cam;
    cam.SetPoints({{0, 0, 0, kCamQuintic}, {1.000, 10, 0, kCamQuintic}, {1.001, 20, 0, kCamQuintic},
                   {1.003, 30, 0, kCamQuintic}, {5, 0, 0, kCamQuintic}});
    EXPECT_EQ(campoints::CommitCell(cam, 2, campoints::kMaster, QStringLiteral("1.002")), Commit::Applied);
    const auto p = cam.Points();
    EXPECT_EQ(p[1].x, 1.000);
    EXPECT_EQ(p[2].x, 1.002);
    EXPECT_EQ(p[2].y, 20);
}

TEST(CamPointTable, SlaveVelocityAndTypeCells)
{
    const ProgramFolder folder;
    const LanguageScope english(folder, QStringLiteral("EnglishUS"));
    CCamCurve cam = ThreePointCam();
    EXPECT_EQ(campoints::CommitCell(cam, 1, campoints::kSlave, QStringLiteral("7.25")), Commit::Applied);
    EXPECT_EQ(cam.Points()[1].y, 7.25);
    EXPECT_EQ(cam.Points()[1].x, 333.3333333);  // not moved to the three decimals the table shows
    EXPECT_EQ(campoints::CommitCell(cam, 2, campoints::kVelocity, QStringLiteral("1.5")), Commit::Applied);
    EXPECT_EQ(cam.Points()[2].slope, 1.5);

    // "Linear" on a quintic point takes the slope of its line to the next point.
    EXPECT_EQ(campoints::CommitCell(cam, 1, campoints::kType, QStringLiteral("Linear")), Commit::Applied);
    EXPECT_EQ(cam.Points()[1].type, kCamLinear);
    EXPECT_DOUBLE_EQ(cam.Points()[1].slope, (0.0 - 7.25) / (1000 - 333.3333333));
    EXPECT_EQ(campoints::CommitCell(cam, 1, campoints::kType, QStringLiteral("Poly")), Commit::Applied);
    EXPECT_EQ(cam.Points()[1].type, kCamQuintic);

    EXPECT_EQ(campoints::CommitCell(cam, 0, campoints::kSlave, QStringLiteral("5")), Commit::NoEditor);
    EXPECT_EQ(campoints::CommitCell(cam, 2, campoints::kType, QStringLiteral("Linear")), Commit::NoEditor);
    EXPECT_EQ(cam.Points()[0].y, 0.0);
}

// A slave position or velocity takes only a text that is wholly one number
// within what the drive's cam table holds (32 bits of thousandths, 16 bits of
// hundredths); anything else changes nothing, never reads as 0 or as its
// leading number.
TEST(CamPointTable, SlaveAndVelocityOnlyWholeNumbersTheDriveHolds)
{
    const struct {
        int column;
        const char* text;
        Commit result;
    } rows[] = {
        {campoints::kSlave, "x", Commit::OutOfRange},
        {campoints::kSlave, "7.25mm", Commit::OutOfRange},
        {campoints::kSlave, "1e400", Commit::OutOfRange},
        {campoints::kSlave, "", Commit::OutOfRange},
        {campoints::kSlave, "2147483.647", Commit::Applied},
        {campoints::kSlave, "2147483.648", Commit::OutOfRange},
        {campoints::kSlave, "-2147483.648", Commit::Applied},
        {campoints::kVelocity, "5e-324", Commit::Applied},  // tiny, but a number
        {campoints::kVelocity, "327.67", Commit::Applied},
        {campoints::kVelocity, "327.68", Commit::OutOfRange},
        {campoints::kVelocity, "-327.68", Commit::Applied},
        {campoints::kVelocity, "1,5", Commit::OutOfRange},
    };
    for (const auto& row : rows) {
        CCamCurve cam = ThreePointCam();
        const auto before = cam.Points();
        EXPECT_EQ(campoints::CommitCell(cam, 1, row.column, QString::fromLatin1(row.text)), row.result) << row.text;
        if (row.result != Commit::Applied) {
            EXPECT_EQ(cam.Points(), before) << row.text;
        }
    }
}

puu::Texts Texts(const char* sp, const char* su, const char* mp, const char* mu)
{
    return {QString::fromLatin1(sp), QString::fromLatin1(su), QString::fromLatin1(mp), QString::fromLatin1(mu)};
}

TEST(PuuChecks, FirstRefusalNamesTheEditAndTheMessage)
{
    using F = puu::Field;
    const struct {
        puu::Texts texts;
        F field;
        int key;
    } rows[] = {
        {Texts("10000", "1", "131072", "10"), F::None, 0},
        {Texts("", "0", "", "10"), F::SlavePulses, 10},         // empties come before zeros
        {Texts("10000", "1", "", "10"), F::MasterPulses, 10},
        {Texts("10000", "0", "0", "10"), F::SlaveUnits, 11},
        {Texts("10000", "1", "131072", "abc"), F::MasterUnits, 11},
        {Texts("1073741825", "1", "131072", "10"), F::SlavePulses, 31},
        {Texts("1073741824", "30001", "131072", "10"), F::SlaveUnits, 32},
        {Texts("1073741824", "30000", "-5", "10"), F::MasterPulses, 33},  // unsigned: negative is too large
        {Texts("1", "1", "1", "30001"), F::MasterUnits, 34},
        {Texts("12abc", "1", "1", "1"), F::SlavePulses, 11},  // never its leading digits
        {Texts("10000", "1e3", "1", "1"), F::SlaveUnits, 11},
        {Texts("10000", "1", "1", "1O"), F::MasterUnits, 11},
        {Texts("99999999999", "1", "1", "1"), F::SlavePulses, 31},  // a number, beyond every range
        {Texts("10000", "1", "-99999999999", "1"), F::MasterPulses, 33},
    };
    for (const auto& row : rows) {
        puu::Values values;
        const puu::Check check = puu::CheckRanges(row.texts, &values);
        EXPECT_EQ(check.field, row.field) << qPrintable(row.texts.slavePulses) << " " << row.key;
        EXPECT_EQ(check.key, row.key);
    }
    puu::Values values;
    ASSERT_TRUE(puu::CheckRanges(Texts("1073741824", "30000", "1", "7"), &values).Ok());
    EXPECT_EQ(values.slavePulses, 1073741824u);
    EXPECT_EQ(values.slaveUnits, 30000u);
    EXPECT_EQ(values.masterPulses, 1u);
    EXPECT_EQ(values.masterUnits, 7u);
}

}  // namespace
