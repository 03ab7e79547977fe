// Values the drive never gave: the status panes and the word-order message
// say "----" rather than a 0 the drive never said.
#include "shell/app/CommandTable.h"
#include "shell/app/StatusPanes.h"
#include "tests/app/MainFrameFixture.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace {

TEST_F(MainFrameTest, PanesShowUnknownValuesBeforeTheDriveGaveThem)
{
    ASSERT_EQ(Sys().m_nFpgaVersion, CSysParam::kUnknownValue);
    const struct {
        int pane;
        const char* text;
    } rows[] = {
        {ID_INDICATOR_VERSION, "Function codes ----"},
        {ID_INDICATOR_FPGA, "FPGA ----"},
        {ID_INDICATOR_NONSTD, "Non-standard no. ----"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Frame().PaneText(row.pane), QString::fromLatin1(row.text)) << row.text;
}

TEST_F(MainFrameTest, PaneOfARegisterTheDriveRefusesStaysUnknown)
{
    Sim().SetRegister(0x0100, 6123);
    Sim().RemoveRegister(0x0101);  // the drive answers exception 2 for its FPGA version
    Sim().SetRegister32(0x0002, 0x1A2B, 0);
    Poll();
    EXPECT_EQ(Frame().PaneText(ID_INDICATOR_FPGA), QStringLiteral("FPGA ----"));
    EXPECT_EQ(Frame().PaneText(ID_INDICATOR_VERSION), QStringLiteral("Function codes V6123"));
    EXPECT_EQ(Frame().PaneText(ID_INDICATOR_NONSTD), QStringLiteral("Non-standard no. 1A2B"));

    // A value read once stays when a later read fails, as the drive last said it.
    Sim().SetRegister(0x0101, 0x0215);
    Poll();
    Sim().RemoveRegister(0x0101);
    Poll();
    EXPECT_EQ(Frame().PaneText(ID_INDICATOR_FPGA), QStringLiteral("FPGA 0215"));
}

TEST_F(MainFrameTest, ConnectNamesAWordOrderItCouldNotReadAsUnknown)
{
    Sys().m_SeriesPort.Close();
    Sys().m_pfnPortSearch = [](CSysParam&) {};  // found where the settings already point
    Sim().RemoveRegister(0x0C1A);
    m_prompts.Expect(Text("IDS_MainFrm_11"), prompt::IDYES);
    m_prompts.Expect(QStringLiteral("The drive is connected."), prompt::IDOK);
    m_prompts.Expect(Text("IDS_SysParam_38"), prompt::IDOK);
    RunCommandToItsEnd(ID_COM_CONNECT);
    EXPECT_EQ(Sys().m_bConnected, 1);
}

TEST_F(MainFrameTest, WordOrderTextNamesTheOrderReadOrSaysItIsUnknown)
{
    EXPECT_EQ(CSysParam::WordOrderText(true, 0), Text("IDS_SysParam_22"));
    EXPECT_EQ(CSysParam::WordOrderText(true, 1), Text("IDS_SysParam_23"));
    EXPECT_EQ(CSysParam::WordOrderText(true, 100), Text("IDS_SysParam_23"));  // any order but 0 is high word first
    EXPECT_EQ(CSysParam::WordOrderText(false, 0), Text("IDS_SysParam_38"));
    EXPECT_THAT(Text("IDS_SysParam_38").toStdString(), HasSubstr("----"));
}

}  // namespace
