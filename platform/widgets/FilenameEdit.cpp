#include "FilenameEdit.h"

#include "Application.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <limits>

namespace {

// Web addresses among the URLs are skipped; the result is empty when no local file is there, which
// both drag handlers take as "not for us".
QString firstLocalFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    return {};
}

} // namespace

FilenameEdit::FilenameEdit(QWidget* parent)
    : QWidget(parent), FEdit(new QLineEdit(this)), FBrowse(new QToolButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FEdit);
    layout->addWidget(FBrowse);
    FBrowse->setText(QStringLiteral("..."));
    // Reached with Tab after the edit box: the dialog without a mouse.
    FBrowse->setFocusPolicy(Qt::TabFocus);
    FBrowse->setToolTip(dialogTitle());
    setFocusProxy(FEdit);
    // The edit box would take a dropped file as text; the field takes it as a name.
    FEdit->setAcceptDrops(false);
    // A line edit cuts its text at 32,767 characters; a saved path must come back whole.
    FEdit->setMaxLength(std::numeric_limits<int>::max());
    setAcceptDrops(true);
    connect(FBrowse, &QToolButton::clicked, this, &FilenameEdit::browse);
}

QString FilenameEdit::fieldName() const
{
    return FEdit->accessibleName();
}

void FilenameEdit::setFieldName(const QString& name)
{
    FEdit->setAccessibleName(name);
    // The name follows a verb in the button's label, so its first letter goes to lower case:
    // "Звук" gives "Выбрать звук". An empty name has no first letter to change.
    QString object = name;
    if (!object.isEmpty())
        object[0] = object[0].toLower();
    FBrowse->setAccessibleName(QStringLiteral("Выбрать ") + object);
}

QString FilenameEdit::text() const
{
    return FEdit->text();
}

void FilenameEdit::setText(const QString& text)
{
    FEdit->setText(text);
}

QString FilenameEdit::dialogTitle()
{
    return QStringLiteral("Файл для воспроизведения");
}

QString FilenameEdit::dialogFilter()
{
    // Every file, with a dot in its name or without.
    return QStringLiteral("Звуковые файлы WAVE (*.wav);;Все файлы (*)");
}

std::unique_ptr<QFileDialog> FilenameEdit::createDialog()
{
    auto dialog = std::make_unique<QFileDialog>(this, dialogTitle());
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(dialogFilter());
    dialog->setDefaultSuffix(QStringLiteral("wav"));
    const QFileInfo current(QDir::current(), text());
    if (!text().isEmpty() && current.absoluteDir().exists()) {
        dialog->setDirectory(current.absolutePath());
        dialog->selectFile(current.fileName());
    } else {
        dialog->setDirectory(QDir::current().absoluteFilePath(FInitialDir));
    }
    // Qt's own dialog (where the desktop offers none) gives its columns
    // widths fit for English: the size, the type and the date would be cut.
    if (auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    return dialog;
}

QString FilenameEdit::separatorRefusal(const QString& file)
{
    return QStringLiteral("Путь к звуковому файлу не должен содержать знак «|»:\n%1\n"
                          "Переименуйте файл или папку и выберите файл снова.")
        .arg(file);
}

bool FilenameEdit::takeChosenFile(const QString& file)
{
    // A refused file leaves the previous text in place. The message is tied to this field, so it
    // is dropped if the field is destroyed before the event loop shows it.
    if (!file.contains(QLatin1Char('|'))) {
        setText(file);
        return true;
    }
    // After the dialog or the drop has finished: a drag source waits for the
    // drop's answer, not for the user to read a message.
    QTimer::singleShot(0, this, [file] { Application::showException(separatorRefusal(file)); });
    return false;
}

void FilenameEdit::browse()
{
    const auto dialog = createDialog();
    // Cancelling the dialog changes nothing.
    if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
        takeChosenFile(dialog->selectedFiles().constFirst());
}

void FilenameEdit::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt delivers the drop only to a widget that accepted the drag on entry, so a drag without a
    // local file ends here. The '|' check waits for the drop.
    if (!firstLocalFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void FilenameEdit::dropEvent(QDropEvent* event)
{
    const QString file = firstLocalFile(event->mimeData());
    // For a refused path the proposed action is not accepted, so the drag source is not told that
    // the file was taken.
    if (!file.isEmpty() && takeChosenFile(file))
        event->acceptProposedAction();
}
