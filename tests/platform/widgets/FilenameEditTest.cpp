#include "FilenameEdit.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QTreeView>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QTest>
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"

namespace {

// Runs the test body with a fresh folder as the current directory, holding
// voicelib/ with one sound file, and restores the directory afterwards.
class FilenameEditTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FFolder.isValid());
        FPrevious = QDir::currentPath();
        ASSERT_TRUE(QDir(FFolder.path()).mkpath(QStringLiteral("voicelib")));
        FSound = FFolder.filePath(QStringLiteral("voicelib/bell0.wav"));
        QFile file(FSound);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
        file.close();
        ASSERT_TRUE(QDir::setCurrent(FFolder.path()));
    }
    void TearDown() override { QDir::setCurrent(FPrevious); }

    QString folder() const { return QDir(FFolder.path()).canonicalPath(); }

    QTemporaryDir FFolder;
    QString FPrevious;
    QString FSound;
};

bool Drop(FilenameEdit& edit, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&edit, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&edit, &drop);
    return drop.isAccepted();
}

} // namespace

// Catches a dropped file arriving as a URL text or being refused, and a
// dropped web link being taken for a file.
TEST_F(FilenameEditTest, DroppedFileSetsTheLocalPath)
{
    FilenameEdit edit;
    edit.setText(QStringLiteral("old.wav"));
    EXPECT_FALSE(Drop(edit, {QUrl(QStringLiteral("https://example.org/a.wav"))}));
    EXPECT_EQ(edit.text(), QStringLiteral("old.wav"));

    EXPECT_TRUE(Drop(edit, {QUrl(QStringLiteral("https://example.org/a.wav")), QUrl::fromLocalFile(FSound)}));
    EXPECT_EQ(edit.text(), FSound);
    EXPECT_EQ(QDir::currentPath(), FFolder.path());
}

// Catches a dialog that filters, titles or completes names differently from
// the one the fields were designed with, or opens in the wrong folder.
TEST_F(FilenameEditTest, DialogIsTheSoundFileDialogInTheInitialFolder)
{
    FilenameEdit edit;
    edit.setInitialDir(QStringLiteral("voicelib"));
    auto dialog = edit.createDialog();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Файл для воспроизведения"));
    EXPECT_EQ(dialog->nameFilters(), QStringList({"Звуковые файлы WAVE (*.wav)", "Все файлы (*)"}));
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("wav"));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), folder() + QStringLiteral("/voicelib"));

    // A field that names a file opens the dialog on it.
    QDir(FFolder.path()).mkpath(QStringLiteral("mine"));
    edit.setText(FFolder.filePath(QStringLiteral("mine/alarm.wav")));
    dialog = edit.createDialog();
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), folder() + QStringLiteral("/mine"));
}

// Catches a filter for every file that leaves out a sound file without a dot
// in its name.
TEST_F(FilenameEditTest, TheDialogsEveryFileFilterShowsFilesWithoutADot)
{
    for (const QString& name : {QStringLiteral("voicelib/мелодия будильника"), QStringLiteral("voicelib/песня.mka")}) {
        QFile file(FFolder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    FilenameEdit edit;
    edit.setInitialDir(QStringLiteral("voicelib"));
    auto dialog = edit.createDialog();
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->selectNameFilter(dialog->nameFilters().last());
    dialog->show();
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) == 3; }))
        << view->model()->rowCount(view->rootIndex()) << " of the 3 files shown";
}

// Catches browsing changing the current directory, which every relative
// path of the program (settings file, voice library) resolves against.
TEST_F(FilenameEditTest, BrowsingSetsTheTextAndLeavesTheCurrentDirectory)
{
    FilenameEdit edit;
    edit.setInitialDir(QStringLiteral("voicelib"));
    // Types the file's name without its extension into the open dialog, as a
    // user would, and accepts: the default extension completes it.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, &edit, [] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name)
            name->setText(QStringLiteral("bell0"));
        QMetaObject::invokeMethod(dialog, name ? "accept" : "reject");
    });
    answer.start(20);
    edit.browse();
    EXPECT_EQ(QFileInfo(edit.text()).canonicalFilePath(), QFileInfo(FSound).canonicalFilePath());
    EXPECT_EQ(QDir::currentPath(), FFolder.path());
}

// Catches a file whose path holds the playlist separator "|" being taken in
// silently (it would be split and never play) or refused without a word.
TEST_F(FilenameEditTest, AFileWithTheSeparatorInItsPathIsRefusedWithAMessage)
{
    QDir(FFolder.path()).mkpath(QStringLiteral("a|b"));
    const QString piped = FFolder.filePath(QStringLiteral("a|b/bell.wav"));
    QFile(piped).open(QIODevice::WriteOnly);
    MessageBoxCatcher boxes;
    FilenameEdit edit;
    edit.setText(QStringLiteral("old.wav"));

    EXPECT_FALSE(Drop(edit, {QUrl::fromLocalFile(piped)}));
    EXPECT_EQ(edit.text(), QStringLiteral("old.wav"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.Boxes.size() == 1; }));
    EXPECT_EQ(boxes.Boxes[0].Icon, QMessageBox::Critical);
    EXPECT_EQ(boxes.Boxes[0].Text, FilenameEdit::separatorRefusal(piped));
    EXPECT_TRUE(boxes.Boxes[0].Text.contains(QStringLiteral("«|»")));

    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, &edit, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (name) {
            name->setText(piped);
            QMetaObject::invokeMethod(dialog, "accept");
        }
    });
    answer.start(20);
    edit.browse();
    answer.stop();
    EXPECT_EQ(edit.text(), QStringLiteral("old.wav"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.Boxes.size() == 2; }));
    EXPECT_EQ(QFileInfo(boxes.Boxes[1].Text.section('\n', 1, 1)).canonicalFilePath(), QFileInfo(piped).canonicalFilePath());
}
