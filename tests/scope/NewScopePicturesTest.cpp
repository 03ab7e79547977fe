// Draws the new oscilloscope's window for the documentation:
// VELMORA_WRITE_DOCS_PICTURES=1 writes docs/new-scope.png (English) and
// docs/new-scope-zh.png (Simplified Chinese) into the source tree.
#include "scope/NewScopeFrame.h"
#include "scope/NewScopeView.h"
#include "scope/VScope.h"
#include "tests/scope/SyntheticRecording.h"
#include "tests/support/LanguageScope.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedPrompts.h"

#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int kPictureWidth = 1280;
constexpr int kPictureHeight = 760;

TEST(NewScopePicturesTest, DocsPictures)
{
    if (qEnvironmentVariable("VELMORA_WRITE_DOCS_PICTURES") != QLatin1String("1"))
        GTEST_SKIP() << "set VELMORA_WRITE_DOCS_PICTURES=1 to write docs/new-scope*.png";
    const QString docs = qEnvironmentVariable("VELMORA_SOURCE_DIR") + QStringLiteral("/docs/");
    const struct {
        const char* language;
        const char* file;
    } pictures[] = {{"EnglishUS", "new-scope.png"}, {"ChineseS", "new-scope-zh.png"}};
    for (const auto& picture : pictures) {
        ProgramFolder folder;
        LanguageScope language(folder, QString::fromLatin1(picture.language));
        ScopedPrompts prompts;
        CNewScopeFrame frame;
        frame.resize(kPictureWidth, kPictureHeight);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        CNewScopeView& view = *frame.GetActiveView();
        ShowInView(view, SyntheticRecording::Make(4000, QString::fromLatin1(picture.language)));
        QCoreApplication::processEvents();
        EXPECT_TRUE(frame.grab().save(docs + QString::fromLatin1(picture.file))) << picture.file;
    }
}

}  // namespace
