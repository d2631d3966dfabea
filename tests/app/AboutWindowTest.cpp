#include "AboutUnit.h"
#include "DesktopServices.h"
#include "ShadowLabel.h"

#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"

namespace {

class RecordingDesktopServices : public DesktopServices {
public:
    void openUrl(const QString& target) override { opened << target; }
    QStringList opened;
};

class AboutWindowTest : public testing::Test {
protected:
    void SetUp() override { SetDesktopServices(&FServices); }
    void TearDown() override { SetDesktopServices(nullptr); }

    RecordingDesktopServices FServices;
};

QList<ShadowLabel*> Links(TfrmAbout& about)
{
    QList<ShadowLabel*> links;
    for (const char* name : {"lblCompanyWeb", "lblCompanyMail", "lblTeamWeb", "lblTeamMail"})
        links.append(Child<ShadowLabel>(about, name));
    return links;
}

} // namespace

// Catches a link opening another party's address, a mail link without its
// subject, or a caption that does not show the address behind it.
TEST_F(AboutWindowTest, EachLinkOpensItsOwnTarget)
{
    TfrmAbout about(nullptr);
    about.show();
    for (ShadowLabel* link : Links(about))
        QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, link->rect().center());
    EXPECT_EQ(FServices.opened, QStringList({
                                    TfrmAbout::CompanyWeb(),
                                    "mailto:" + TfrmAbout::CompanyMail() + "?subject=Horalia",
                                    TfrmAbout::ProjectWeb(),
                                    "mailto:" + TfrmAbout::ProjectMail() + "?subject=Horalia",
                                }));
    EXPECT_EQ(Child<ShadowLabel>(about, "lblCompanyWeb")->text(), TfrmAbout::CompanyWeb());
    EXPECT_EQ(Child<ShadowLabel>(about, "lblCompanyMail")->text(), "E-Mail: " + TfrmAbout::CompanyMail());
    EXPECT_EQ(Child<ShadowLabel>(about, "lblTeamWeb")->text(), TfrmAbout::ProjectWeb());
    EXPECT_EQ(Child<ShadowLabel>(about, "lblTeamMail")->text(), "E-mail: " + TfrmAbout::ProjectMail());
    EXPECT_EQ(Child<ShadowLabel>(about, "lblTeam")->text(), QStringLiteral("Horalia"));
}

// Catches hover shadows that stay behind when the mouse moves from one link
// straight onto the next, or land on the wrong label.
TEST_F(AboutWindowTest, HoverLeavesOnlyTheLinkUnderTheMouseShadowed)
{
    TfrmAbout about(nullptr);
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    for (ShadowLabel* link : Links(about))
        EXPECT_EQ(link->shadowSize(), 0);

    auto centreOf = [&about](QWidget* w) { return w->mapTo(&about, w->rect().center()); };
    ShadowLabel* const companyWeb = Child<ShadowLabel>(about, "lblCompanyWeb");
    ShadowLabel* const companyMail = Child<ShadowLabel>(about, "lblCompanyMail");
    QTest::mouseMove(&about, centreOf(companyWeb));
    QTest::qWait(20);
    EXPECT_EQ(companyWeb->shadowSize(), 1);
    QTest::mouseMove(&about, centreOf(companyMail));
    QTest::qWait(20);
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

// Catches a window that strays from its drawn size, caption or placement,
// and captions clipped by the font the desktop gives us.
TEST_F(AboutWindowTest, FormHasItsSizeCaptionPlaceAndUnclippedCaptions)
{
    QWidget main;
    main.setGeometry(300, 200, 379, 311);
    main.show();
    TfrmAbout about(&main);
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("О программе"));
    EXPECT_EQ(about.size(), QSize(428, 260));
    EXPECT_EQ(about.minimumSize(), about.maximumSize());
    const QPushButton* ok = Child<QPushButton>(about, "btnOK");
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(ok->geometry(), QRect(177, 224, 75, 25));
    EXPECT_LE((about.frameGeometry().center() - main.frameGeometry().center()).manhattanLength(), 4);

    for (QLabel* label : about.findChildren<QLabel*>()) {
        const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        EXPECT_LE(needed, label->height() + 1) << label->objectName().toStdString();
        if (!label->wordWrap()) {
            EXPECT_LE(label->sizeHint().width(), label->width()) << label->objectName().toStdString();
        }
    }
    EXPECT_LE(ok->fontMetrics().horizontalAdvance(ok->text()) + 8, ok->width());
}
