#include "AboutUnit.h"
#include "DesktopServices.h"
#include "ShadowLabel.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFile>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "TextFit.h"
#include "WidgetTestSupport.h"

namespace {

class RecordingDesktopServices : public DesktopServices {
public:
    void openUrl(const QString& target) override { opened << target; }
    QStringList opened;
};

void Touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile(path).open(QIODevice::WriteOnly);
}

// A program folder with its README and licence beside the executable.
class AboutWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetDesktopServices(&FServices);
        Touch(FFolder.filePath("README.md"));
        Touch(FFolder.filePath("LICENSE"));
    }
    void TearDown() override { SetDesktopServices(nullptr); }

    QString Folder() const { return FFolder.path(); }

    RecordingDesktopServices FServices;
    QTemporaryDir FFolder;
};

QList<ShadowLabel*> Links(TfrmAbout& about)
{
    QList<ShadowLabel*> links;
    for (const char* name : {"lblCompanyWeb", "lblCompanyMail", "lblTeamWeb", "lblTeamMail"})
        links.append(Child<ShadowLabel>(about, name));
    return links;
}

} // namespace

// Catches a link that opens another document than it names, a link offered
// to a document or an address that does not exist, and a window that does
// not say who made the program, its version or its licence.
TEST_F(AboutWindowTest, EachShownLinkOpensWhatItNames)
{
    TfrmAbout about(nullptr, Folder());
    about.show();
    for (ShadowLabel* link : Links(about)) {
        if (link->isVisible())
            QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, link->rect().center());
    }
    QStringList expected{QUrl::fromLocalFile(Folder() + "/README.md").toString(),
                         QUrl::fromLocalFile(Folder() + "/LICENSE").toString()};
    if (!TfrmAbout::ProjectWeb().isEmpty())
        expected << TfrmAbout::ProjectWeb();
    if (!TfrmAbout::ProjectMail().isEmpty())
        expected << "mailto:" + TfrmAbout::ProjectMail() + "?subject=Horalia";
    EXPECT_EQ(FServices.opened, expected);
    EXPECT_EQ(Child<ShadowLabel>(about, "lblTeamWeb")->isVisible(), !TfrmAbout::ProjectWeb().isEmpty());
    EXPECT_EQ(Child<ShadowLabel>(about, "lblTeamMail")->isVisible(), !TfrmAbout::ProjectMail().isEmpty());

    EXPECT_EQ(Child<ShadowLabel>(about, "lblTeam")->text(), QStringLiteral("Horalia"));
    const QString makers = Child<ShadowLabel>(about, "lblCompany")->text();
    EXPECT_TRUE(makers.contains(QStringLiteral("Разработчики Horalia"))) << makers.toStdString();
    EXPECT_TRUE(makers.contains(TfrmAbout::Version()) && !TfrmAbout::Version().isEmpty()) << makers.toStdString();
    EXPECT_TRUE(Child<ShadowLabel>(about, "lblCompanyMail")->text().contains(QStringLiteral("GPL 3 или новее")));

    QFile::remove(Folder() + "/LICENSE");
    TfrmAbout withoutLicence(nullptr, Folder());
    withoutLicence.show();
    EXPECT_TRUE(Child<ShadowLabel>(withoutLicence, "lblCompanyWeb")->isVisible());
    EXPECT_FALSE(Child<ShadowLabel>(withoutLicence, "lblCompanyMail")->isVisible());
}

// Catches documents looked for where neither a copy nor an install has them,
// or a copy's own README passed over for an install's.
TEST(AboutWindowDocuments, FoundBesideTheProgramOrInTheInstallsDocFolder)
{
    QTemporaryDir root;
    const QString program = root.filePath("prefix/lib/horalia");
    const QString installed = root.filePath("prefix/share/doc/horalia/README.md");
    QDir().mkpath(program);
    EXPECT_EQ(TfrmAbout::DocumentPath(program, "README.md"), QString()) << "none anywhere";
    Touch(installed);
    EXPECT_EQ(TfrmAbout::DocumentPath(program, "README.md"), installed);
    EXPECT_EQ(TfrmAbout::DocumentPath(program + "/", "README.md"), installed) << "a folder with its trailing /";
    Touch(program + "/README.md");
    EXPECT_EQ(TfrmAbout::DocumentPath(program, "README.md"), program + "/README.md");
    QDir().mkpath(program + "/LICENSE");
    EXPECT_EQ(TfrmAbout::DocumentPath(program, "LICENSE"), QString()) << "a folder is no document";
}

// Catches hover shadows that stay behind when the mouse moves from one link
// straight onto the next, or land on the wrong label.
TEST_F(AboutWindowTest, HoverLeavesOnlyTheLinkUnderTheMouseShadowed)
{
    TfrmAbout about(nullptr, Folder());
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    for (ShadowLabel* link : Links(about))
        EXPECT_EQ(link->shadowSize(), 0);

    auto centreOf = [&about](QWidget* w) { return w->mapTo(&about, w->rect().center()); };
    ShadowLabel* const companyWeb = Child<ShadowLabel>(about, "lblCompanyWeb");
    ShadowLabel* const companyMail = Child<ShadowLabel>(about, "lblCompanyMail");
    QTest::mouseMove(&about, centreOf(companyWeb));
    EXPECT_TRUE(QTest::qWaitFor([&] { return companyWeb->shadowSize() == 1; }));
    QTest::mouseMove(&about, centreOf(companyMail));
    EXPECT_TRUE(QTest::qWaitFor([&] { return companyMail->shadowSize() == 1 && companyWeb->shadowSize() == 0; }));
    for (ShadowLabel* link : Links(about))
        EXPECT_EQ(link->shadowSize(), link == companyMail ? 1 : 0) << link->objectName().toStdString();
    EXPECT_EQ(Child<ShadowLabel>(about, "lblTeam")->shadowSize(), 1) << "the title keeps its shadow";
}

// Catches Enter not closing the window, or closing it with another result.
TEST_F(AboutWindowTest, EnterClosesWithTheOkResult)
{
    TfrmAbout about(nullptr);
    QTimer::singleShot(50, &about, [&about] { QTest::keyClick(&about, Qt::Key_Return); });
    QTimer::singleShot(3000, &about, [&about] { about.reject(); });
    EXPECT_EQ(about.exec(), 1);
}

// Catches a window that strays from its drawn size, caption or placement.
TEST_F(AboutWindowTest, FormHasItsSizeCaptionAndPlace)
{
    QWidget main;
    main.setGeometry(300, 200, 379, 311);
    main.show();
    TfrmAbout about(&main, Folder());
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("О программе"));
    EXPECT_EQ(about.size(), QSize(428, 260));
    EXPECT_EQ(about.minimumSize(), about.maximumSize());
    const QPushButton* ok = Child<QPushButton>(about, "btnOK");
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(ok->geometry(), QRect(177, 224, 75, 25));
    EXPECT_LE((about.frameGeometry().center() - main.frameGeometry().center()).manhattanLength(), 4);
}

// Catches captions cut off or wrapped out of their room in one of the
// desktop fonts people have (run once more at 125 % scale).
TEST_F(AboutWindowTest, EveryTextFitsInEachDesktopFont)
{
    const QFont desktopFont = QApplication::font();
    for (const char* family : {"DejaVu Sans", "Noto Sans", "Liberation Sans"}) {
        SCOPED_TRACE(family);
        ASSERT_TRUE(QFontDatabase::hasFamily(QString::fromLatin1(family))) << "font not installed";
        QApplication::setFont(QFont(QString::fromLatin1(family), 8));
        TfrmAbout about(nullptr, Folder());
        about.show();
        for (const QString& clipped : ClippedTexts(about))
            ADD_FAILURE() << clipped.toStdString();
    }
    QApplication::setFont(desktopFont);
}
