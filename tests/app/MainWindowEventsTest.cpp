#include "MainWindowFixture.h"

#include "ControlColor.h"
#include "FilenameEdit.h"
#include "MaskEdit.h"
#include "TextCodec.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <vector>

namespace {

// Reads the selection rather than the current row, because Qt keeps the two apart: a list can have
// a current row with nothing selected. Returns -1 when nothing is selected.
int SelectedRow(const QListWidget& list)
{
    const auto selected = list.selectedItems();
    return selected.isEmpty() ? -1 : list.row(selected.first());
}

// The Base role is the colour an edit field paints behind its text, so this reads what the user
// sees as enabled or greyed.
QColor Background(const QWidget& field)
{
    return field.palette().color(QPalette::Base);
}

class MainWindowEventsTest : public MainWindowTest {
protected:
    // Checks the enabled state and the background of the three fields together, since a field that
    // is disabled but still looks editable is also a failure. A bound editor has the application's
    // Base colour, an unbound one its Button colour. For the file field the colour is read from
    // the inner line edit, which is the part that shows the text.
    void ExpectEditorBound(bool bound)
    {
        const QColor color = QApplication::palette().color(bound ? QPalette::Base : QPalette::Button);
        EXPECT_EQ(txtEvent()->isEnabled(), bound);
        EXPECT_EQ(txtDesc()->isEnabled(), bound);
        EXPECT_EQ(txtFile()->isEnabled(), bound);
        EXPECT_EQ(Background(*txtEvent()), color);
        EXPECT_EQ(Background(*txtDesc()), color);
        EXPECT_EQ(Background(*txtFile()->lineEdit()), color);
    }

    // Types into the event's time field on the events page, as a user would.
    void TypeEventTime(const char* keys)
    {
        QApplication::setActiveWindow(Form);
        ctrlPages()->setCurrentIndex(1);
        txtEvent()->setFocus();
        txtEvent()->selectAll();
        QTest::keyClicks(txtEvent(), keys);
    }
};

} // namespace

// The editor's binding: a fault here edits the wrong event, or lets the
// user type into fields that belong to no event.
TEST_F(MainWindowEventsTest, StartsUnboundWithoutEvents)
{
    Start();
    ExpectEditorBound(false);
    Form->mnuEventsPopup();
    EXPECT_TRUE(mnuAdd()->isEnabled());
    EXPECT_FALSE(mnuPlay()->isEnabled());
    EXPECT_FALSE(mnuDel()->isEnabled());
}

TEST_F(MainWindowEventsTest, AddOnAnEmptyListBindsTheNewEvent)
{
    Start();
    mnuAdd()->trigger();
    EXPECT_EQ(ListTexts(), QStringList{"00:00 - (новое событие)"});
    EXPECT_EQ(SelectedRow(*lstEvents()), 0);
    EXPECT_EQ(Form->CurEventIndex(), 0);
    EXPECT_EQ(Form->CurEvent(), Model().Events().IdAt(0));
    EXPECT_EQ(txtEvent()->text(), QStringLiteral("00:00"));
    EXPECT_EQ(txtDesc()->text(), QStringLiteral("(новое событие)"));
    EXPECT_EQ(txtFile()->text(), QString());
    ExpectEditorBound(true);
    Form->mnuEventsPopup();
    EXPECT_TRUE(mnuPlay()->isEnabled());
    EXPECT_TRUE(mnuDel()->isEnabled());
}

TEST_F(MainWindowEventsTest, AddTwiceGivesTwoItemsAndBindsTheFirst)
{
    Start();
    mnuAdd()->trigger();
    mnuAdd()->trigger();
    EXPECT_EQ(ListTexts(), QStringList({"00:00 - (новое событие)", "00:00 - (новое событие)"}));
    EXPECT_EQ(Form->CurEventIndex(), 0);
    EXPECT_EQ(SelectedRow(*lstEvents()), 0);
    EXPECT_EQ(Form->CurEvent(), Model().Events().IdAt(0));
    EXPECT_NE(Model().Events().IdAt(0), Model().Events().IdAt(1));
}

TEST_F(MainWindowEventsTest, AddCommitsTheEditsFirstAndSortsTheNewItemIn)
{
    WriteIni({"[settings]", "[event1]", "time=9:00:00", "desc=Планёрка"});
    Start();
    txtEvent()->setText("23:10");
    txtDesc()->setText("Сон");
    mnuAdd()->trigger();
    EXPECT_EQ(ListTexts(), QStringList({"00:00 - (новое событие)", "23:10 - Сон"}));
    EXPECT_EQ(Form->CurEventIndex(), 0);
    EXPECT_EQ(Model().Events().At(1).Desc, QStringLiteral("Сон"));
}

TEST_F(MainWindowEventsTest, DeleteRemovesTheEventAndUnbindsTheEditor)
{
    WriteIni({"[settings]", "[event1]", "time=9:00:00", "desc=Планёрка", "file=a.wav",
              "[event2]", "time=13:00:00", "desc=Обед"});
    Start();
    mnuDel()->trigger();
    EXPECT_EQ(ListTexts(), QStringList{"13:00 - Обед"});
    EXPECT_EQ(SelectedRow(*lstEvents()), -1);
    EXPECT_EQ(Form->CurEvent(), Reminders::NoId);
    EXPECT_EQ(Form->CurEventIndex(), -1);
    // The fields keep the deleted event's text.
    EXPECT_EQ(txtDesc()->text(), QStringLiteral("Планёрка"));
    ExpectEditorBound(false);
    Form->mnuEventsPopup();
    EXPECT_TRUE(mnuAdd()->isEnabled());
    EXPECT_FALSE(mnuPlay()->isEnabled());
    EXPECT_FALSE(mnuDel()->isEnabled());

    // Nothing selected: Delete and Play do nothing; a commit has no event to write.
    mnuDel()->trigger();
    mnuPlay()->trigger();
    Form->lstEventsEnter();
    EXPECT_EQ(ListTexts(), QStringList{"13:00 - Обед"});
    EXPECT_TRUE(Sound.SettledPaths().isEmpty());
}

TEST_F(MainWindowEventsTest, ClickingAnItemBindsIt)
{
    WriteIni({"[settings]", "[event1]", "time=9:00:00", "desc=Планёрка",
              "[event2]", "time=13:00:00", "desc=Обед", "file=dinner.wav"});
    Start();
    lstEvents()->setCurrentRow(1);
    EXPECT_EQ(Form->CurEventIndex(), 1);
    EXPECT_EQ(Form->CurEvent(), Model().Events().IdAt(1));
    EXPECT_EQ(txtEvent()->text(), QStringLiteral("13:00"));
    EXPECT_EQ(txtDesc()->text(), QStringLiteral("Обед"));
    EXPECT_EQ(txtFile()->text(), QStringLiteral("dinner.wav"));
}

// Play: the event's stored sound, then the time; never the unsaved edits.
TEST_F(MainWindowEventsTest, PlayWithAndWithoutASoundFile)
{
    // ph0=2 puts the NOW phrase in the first slot, so the spoken time is a single file. The first
    // event then gives two sounds, ring.wav and NOW.WAV, and the second, which has no file, adds
    // one more for a total of three.
    WriteIni({"[settings]", "ph0=2", "[event1]", "time=9:00:00", "desc=a", "file=ring.wav",
              "[event2]", "time=10:00:00", "desc=b"});
    Touch("ring.wav");
    Touch("voicelib/now.wav");
    Start();
    txtFile()->setText("typed-but-not-committed.wav");
    mnuPlay()->trigger();
    ASSERT_TRUE(Sound.WaitForPlays(2));
    // Waiting for two plays shows that they arrived; the settled count then rules out an extra
    // one.
    EXPECT_EQ(Sound.SettledPaths().size(), 2);
    EXPECT_EQ(Sound.Paths().at(0), QStringLiteral("ring.wav"));
    EXPECT_TRUE(Sound.Paths().at(1).endsWith("NOW.WAV", Qt::CaseInsensitive));

    lstEvents()->setCurrentRow(1);
    mnuPlay()->trigger();
    ASSERT_TRUE(Sound.WaitForPlays(3));
    EXPECT_EQ(Sound.SettledPaths().size(), 3);
    EXPECT_TRUE(Sound.Paths().at(2).endsWith("NOW.WAV", Qt::CaseInsensitive));
}

// Commits: a fault here loses edits, moves items, or keeps a fired event
// from ever firing again.
TEST_F(MainWindowEventsTest, ACommitRewritesTheItemInPlace)
{
    WriteIni({"[settings]", "[event1]", "time=9:00:00", "desc=Планёрка",
              "[event2]", "time=12:00:00", "desc=Обед"});
    Start();
    lstEvents()->setCurrentRow(1);
    txtEvent()->setText("08:00");
    txtDesc()->setText("Ранний обед - с супом");
    txtFile()->setText("soup.wav");
    Form->lstEventsEnter();
    EXPECT_EQ(ListTexts(), QStringList({"09:00 - Планёрка", "08:00 - Ранний обед - с супом"}));
    EXPECT_EQ(Form->CurEventIndex(), 1);
    EXPECT_EQ(SelectedRow(*lstEvents()), 1);
    const SEVENT& event = Model().Events().At(1);
    EXPECT_EQ(event.Time, DateTime::Date() + DateTime::EncodeTime(8, 0, 0));
    EXPECT_EQ(event.File, QStringLiteral("soup.wav"));
}

TEST_F(MainWindowEventsTest, APageChangeAndTheListsFocusCommit)
{
    WriteIni({"[settings]", "[event1]", "time=9:00:00", "desc=Планёрка"});
    Start();
    txtDesc()->setText("по странице");
    ctrlPages()->setCurrentIndex(1);
    EXPECT_EQ(Model().Events().At(0).Desc, QStringLiteral("по странице"));

    Form->activateWindow();
    QApplication::setActiveWindow(Form);
    txtDesc()->setFocus();
    txtDesc()->setText("по фокусу");
    lstEvents()->setFocus();
    EXPECT_EQ(Model().Events().At(0).Desc, QStringLiteral("по фокусу"));
}

// A time out of range is refused where it is typed, whatever the user does
// next: catches the click that unbinds the editor or binds another event
// and drops the edit without a word, the page that changes, and the OK,
// minimise, close box and «Выход» that hide the window or end the program
// and then fail to save. Escape abandons the time, and the action goes
// through.
TEST_F(MainWindowEventsTest, AnOutOfRangeTimeIsRefusedWhereItIsTyped)
{
    struct Case {
        const char* action;
        std::function<void()> run;
        bool ends = false; // the program, once it goes through
    };
    const std::vector<Case> cases = {
        {"Add", [this] { RunHandler([&] { Form->mnuAddClick(); }); }},
        {"a click on an empty part of the list",
         [this] {
             QTest::mouseClick(lstEvents()->viewport(), Qt::LeftButton, {},
                               QPoint(20, lstEvents()->viewport()->height() - 5));
         }},
        {"a click on the other item",
         [this] {
             QTest::mouseClick(lstEvents()->viewport(), Qt::LeftButton, {},
                               lstEvents()->visualItemRect(lstEvents()->item(1)).center());
         }},
        {"the next page", [this] { ctrlPages()->setCurrentIndex(2); }},
        {"OK", [this] { Control<QPushButton>("btnOK2")->click(); }},
        {"minimising", [this] { RunHandler([&] { Form->AppEventsMinimize(); }); }},
        {"the close box", [this] { Form->close(); }},
        {"«Выход»", [this] { Control<QPushButton>("btnExit2")->click(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        WriteIni({"[settings]", "[event1]", "time=9:00:00", "desc=Планёрка", "file=a.wav", "[event2]",
                  "time=13:00:00", "desc=Обед"});
        Start();
        Form->show();
        const SEVENT before = Model().Events().At(0);
        const QByteArray file = IniBytes();
        Boxes.Boxes.clear();
        TypeEventTime("2500");
        c.run();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Boxes.Boxes.empty(); }));
        QTest::qWait(50);
        ASSERT_EQ(Boxes.Boxes.size(), 1u);
        EXPECT_EQ(Boxes.Boxes[0].Text, MaskEdit::invalidInputMessage());
        EXPECT_EQ(Boxes.Boxes[0].Caption, QStringLiteral("Horalia"));
        EXPECT_TRUE(Form->isVisible());
        EXPECT_FALSE(Shell().TrayActive());
        EXPECT_FALSE(Shell().Exiting());
        EXPECT_EQ(ctrlPages()->currentIndex(), 1);
        EXPECT_EQ(SelectedRow(*lstEvents()), 0);
        ExpectEditorBound(true);
        EXPECT_EQ(txtEvent()->text(), QStringLiteral("25:00"));
        EXPECT_EQ(QApplication::focusWidget(), txtEvent());
        EXPECT_EQ(Model().Events().At(0).Time, before.Time);
        EXPECT_EQ(lstEvents()->count(), 2);
        EXPECT_EQ(IniBytes(), file);

        // Escape gives the time back; then the same action goes through.
        QTest::keyClick(txtEvent(), Qt::Key_Escape);
        EXPECT_EQ(txtEvent()->text(), QStringLiteral("09:00"));
        if (c.ends)
            EXPECT_EQ(RunUntilExit(c.run), 0);
        else
            c.run();
        QTest::qWait(50);
        EXPECT_EQ(Boxes.Boxes.size(), 1u) << "nothing more to refuse";
    }
}

// An exit that nobody can be asked about (a signal, the session's end, the
// tray's «Выход») with an out-of-range time in the editor: catches a save
// that fails and loses every setting for i The time is left out, the
// description typed with it is saved.
TEST_F(MainWindowEventsTest, AnExitFromOutsideSavesAllButARefusedTime)
{
    WriteIni({"[settings]", "[event1]", "time=9:00:00", "desc=Планёрка"});
    Start();
    Form->show();
    TypeEventTime("2500");
    txtDesc()->setText("Летучка");
    cboConstant()->setCurrentIndex(9);
    EXPECT_EQ(RunUntilExit([&] { Shell().mnuExitClick(); }), 0);
    EXPECT_EQ(IniValue("constant"), QStringLiteral("9"));
    const QByteArray bytes = IniBytes();
    EXPECT_TRUE(bytes.contains(TextCodec::ToCp1251("[event1]\r\ntime=9:00:00\r\ndesc=Летучка\r\n")))
        << bytes.toStdString();
    for (const auto& box : Boxes.Boxes)
        EXPECT_NE(box.Icon, QMessageBox::Question) << "no exit question";
}

TEST_F(MainWindowEventsTest, AHalfTypedTimeIsReportedOnceByTheFieldItself)
{
    WriteIni({"[settings]", "[event1]", "time=9:00:00", "desc=Планёрка"});
    Start();
    const TDateTime before = Model().Events().At(0).Time;
    TypeEventTime("1");
    ASSERT_FALSE(txtEvent()->hasAcceptableInput());
    lstEvents()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Boxes.Boxes.empty(); }));
    QTest::qWait(50);
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Text, MaskEdit::invalidInputMessage());
    EXPECT_EQ(Model().Events().At(0).Time, before);
    EXPECT_EQ(QApplication::focusWidget(), txtEvent());
}

TEST_F(MainWindowEventsTest, AnOutOfRangeTimeIsReportedOnceWhenTheFocusReturnsToTheList)
{
    WriteIni({"[settings]", "[event1]", "time=9:00:00", "desc=Планёрка"});
    Start();
    const TDateTime before = Model().Events().At(0).Time;
    TypeEventTime("2500");
    ASSERT_TRUE(txtEvent()->hasAcceptableInput());
    lstEvents()->setFocus();
    // The error box takes the activation from the window and gives it back:
    // neither is a move of the focus, and neither commits again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Boxes.Boxes.empty(); }));
    QTest::qWait(50);
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Text, MaskEdit::invalidInputMessage()) << "refused as it is left";
    EXPECT_EQ(Model().Events().At(0).Time, before);
}

// A save takes the editor's edits: catches a window that does not give the
// clock its commit.
TEST_F(MainWindowEventsTest, SaveWritesTheEventsInListOrder)
{
    // The ini lists 13:15 before 9:00, but the list sorts by time, so the 9:00 event is in row 0
    // and bound when the description is edited. Saving numbers the sections by row, which makes it
    // event1.
    WriteIni({"[settings]", "[event1]", "time=13:15:00", "desc=Обед", "file=dinner.wav",
              "[event2]", "time=9:00:00", "desc=Планёрка"});
    Start();
    txtDesc()->setText("Летучка");
    Button1()->click();
    const QByteArray bytes = IniBytes();
    const int events = bytes.indexOf("[event1]");
    ASSERT_GE(events, 0);
    // Compares exact bytes: Windows-1251 text, CRLF line ends, no leading zero on the hour, a
    // blank line after each section, and an empty file= line for an event without a sound.
    EXPECT_EQ(bytes.mid(events),
              TextCodec::ToCp1251("[event1]\r\ntime=9:00:00\r\ndesc=Летучка\r\nfile=\r\n\r\n"
                                  "[event2]\r\ntime=13:15:00\r\ndesc=Обед\r\nfile=dinner.wav\r\n\r\n"));
}
