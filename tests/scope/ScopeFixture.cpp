#include "tests/scope/ScopeFixture.h"

#include "shell/core/SysParam.h"

void ScopeDriveTest::SetUp()
{
    ASSERT_FALSE(ShippedParameters().isEmpty()) << "the shipped database did not load";
    DriveFixture::SetUp();
    std::string error;
    const QString table = qEnvironmentVariable("VELMORA_PROGRAM_DIR") + QStringLiteral("/data/parameters.tsv");
    ASSERT_TRUE(Sim().LoadParameterTable(table.toStdString(), &error)) << error;
    Sys().m_arrParams = ShippedParameters();
    Sys().m_bConnected = 1;
}
